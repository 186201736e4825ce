#include "DITKit/Vision/SlateParser.h"

#include "DITKit/Support/Regex.h"
#include "DITKit/Support/Unicode.h"

#include <map>

namespace DITKit {
namespace {

// \s also matches the line feeds between the lines, so a value may stand on
// the line after its label; the name classes hold no line feed, so they stop
// at the end of a line.
//
// Where a pattern expects a digit (the number of a roll, a scene or a take)
// it also takes O, o, I and l, which text recognition gives for 0 and 1, as
// long as one true digit is among them; `numberAsMeant` then reads them as
// digits there, and only there: letters where a letter is expected stay.
constexpr std::string_view rollPattern =
    R"((?:CAM(?:ERA)?\s*)?ROLL\.?\s*[:#]?\s*([A-Z]{0,4}(?=[0-9OoIl]{0,3}[0-9])[0-9OoIl]{1,4}[A-Z]?))";
constexpr std::string_view scenePattern =
    R"((?:\bSCENE\b|\bSCN\b|\bSC\b)\.?\s*[:#]?\s*((?=[0-9OoIl]*[0-9])[0-9OoIl]+[A-Z]?))";
constexpr std::string_view takePattern =
    R"((?:\bTAKE\b|\bTK\b)\.?\s*[:#]?\s*((?=[0-9OoIl]*[0-9])[0-9OoIl]+[A-Z]?))";
constexpr std::string_view directorPattern =
    R"((?:\bDIRECTOR\b|\bDIR\b)\.?\s*[:#]?\s*([A-Za-z][A-Za-z .'\-]{1,40}))";
constexpr std::string_view cameraPattern =
    R"((?:\bCAMERA\b|\bD\.?P\.?\b|\bCINEMATOGRAPHER\b)\.?\s*[:#]?\s*([A-Za-z][A-Za-z .'\-]{1,40}))";
constexpr std::string_view productionPattern =
    R"((?:\bPRODUCTION\b|\bPROD\b|\bTITLE\b|\bSHOW\b)\.?\s*[:#]?\s*([A-Za-z0-9][A-Za-z0-9 .'\-]{1,40}))";
constexpr std::string_view fpsPattern = R"((\d{2}(?:\.\d{1,3})?)\s*(?:FPS|P\b))";
constexpr std::string_view fpsLabelPattern =
    R"((?:\bFPS\b|\bFRAME\s*RATE\b)\.?\s*[:#]?\s*(\d{2}(?:\.\d{1,3})?))";
constexpr std::string_view datePattern =
    R"((?:\bDATE\b)\.?\s*[:#]?\s*([0-9A-Za-z][0-9A-Za-z .,/\-]{4,20}))";
constexpr std::string_view bareDatePattern = R"(\b(\d{1,4}[-/.]\d{1,2}[-/.]\d{1,4})\b)";
constexpr std::string_view sceneAndTakePattern =
    R"((?:SCENE\s*/\s*TAKE|SC\s*/\s*TK)\D{0,4}?((?=[0-9OoIl]*[0-9])[0-9OoIl]+[A-Z]?)\s*[/\-]\s*((?=[0-9OoIl]*[0-9])[0-9OoIl]+))";

bool readsAsDigit(char character) {
    return (character >= '0' && character <= '9') || character == 'O' || character == 'o' ||
           character == 'I' || character == 'l';
}

/// A roll, scene or take as the slate means it: letters (a roll's), the
/// number, then maybe one letter. In the number O and o are 0, I and l are
/// 1. A last O or I is taken as a digit, as scene letters skip I and O.
std::string numberAsMeant(std::string token) {
    auto end = token.size();
    if (end > 0 && !readsAsDigit(token[end - 1])) {
        --end; // the letter after the number
    }
    // The number starts after the last letter that cannot be a digit.
    auto start = end;
    while (start > 0 && readsAsDigit(token[start - 1])) {
        --start;
    }
    for (auto i = start; i < end; ++i) {
        if (token[i] == 'O' || token[i] == 'o') {
            token[i] = '0';
        } else if (token[i] == 'I' || token[i] == 'l') {
            token[i] = '1';
        }
    }
    return token;
}

/// Every pattern, compiled once: a compiled pattern may make matchers on
/// several threads at once.
const Regex* compiled(std::string_view pattern) {
    // Built on first use, by one thread while others wait, and only read afterwards. A new pattern
    // must join this list, or the lookup finds nothing and its field stays absent without an
    // error.
    static const auto patterns = [] {
        std::map<std::string_view, std::optional<Regex>> all;
        for (auto text : {rollPattern, scenePattern, takePattern, directorPattern, cameraPattern,
                          productionPattern, fpsPattern, fpsLabelPattern, datePattern,
                          bareDatePattern, sceneAndTakePattern}) {
            // Ignoring case also widens the [A-Z] classes, so "sc 12a" gives "12a", in the case it
            // was read. A pattern that does not compile is kept as an absent entry and matches
            // nothing.
            all.emplace(text, Regex::compile(text, {.caseInsensitive = true}));
        }
        return all;
    }();
    const auto found = patterns.find(pattern);
    return found != patterns.end() && found->second ? &*found->second : nullptr;
}

} // namespace

std::optional<std::vector<std::string>> SlateParser::group(std::string_view pattern,
                                                           std::string_view text, int groups) {
    const auto* regex = compiled(pattern);
    if (regex == nullptr) {
        return std::nullopt;
    }
    const auto match = regex->firstMatch(text);
    // Entry 0 is the whole match, so the groups number one less than the size.
    if (!match || static_cast<int>(match->size()) - 1 < groups) {
        return std::nullopt;
    }
    std::vector<std::string> values;
    for (int i = 1; i <= groups; ++i) {
        const auto& value = (*match)[static_cast<std::size_t>(i)];
        // All or nothing: one group that took no part in the match drops the others too.
        if (!value) {
            return std::nullopt;
        }
        values.emplace_back(trimmedBlanks(*value));
    }
    return values;
}

SlateInfo SlateParser::parse(const std::vector<std::string>& lines) {
    SlateInfo slate;
    std::string text;
    for (const auto& line : lines) {
        const auto cleaned = trimmedBlanks(line);
        if (cleaned.empty()) {
            continue;
        }
        slate.rawLines.emplace_back(cleaned);
        if (!text.empty()) {
            text += '\n';
        }
        text += cleaned;
    }

    const auto first =
        [&](std::initializer_list<std::string_view> patterns) -> std::optional<std::string> {
        for (auto pattern : patterns) {
            if (auto values = group(pattern, text, 1)) {
                return values->front();
            }
        }
        return std::nullopt;
    };
    const auto number = [](std::optional<std::string> token) -> std::optional<std::string> {
        if (!token) {
            return std::nullopt;
        }
        return numberAsMeant(std::move(*token));
    };
    slate.roll = number(first({rollPattern}));
    slate.scene = number(first({scenePattern}));
    slate.take = number(first({takePattern}));
    slate.director = first({directorPattern});
    slate.camera = first({cameraPattern});
    slate.production = first({productionPattern});
    slate.fps = first({fpsPattern, fpsLabelPattern});
    slate.date = first({datePattern, bareDatePattern});

    if (!slate.scene || !slate.take) {
        if (auto both = group(sceneAndTakePattern, text, 2)) {
            if (!slate.scene) {
                slate.scene = numberAsMeant((*both)[0]);
            }
            if (!slate.take) {
                slate.take = numberAsMeant((*both)[1]);
            }
        }
    }
    return slate;
}

} // namespace DITKit
