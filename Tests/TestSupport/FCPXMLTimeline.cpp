/*
 * Checks the timing of an FCPXML timeline and returns the faults as text, one per line; an empty
 * result means none were found. The document is first reduced to a flat list of start tags that
 * know their parents. One pass over the list collects the frame duration and the assets, and a
 * second uses them to check the clips, their audio and the sequence length. Times stay exact
 * fractions, so comparisons need no tolerance.
 */
#include "TestSupport/FCPXMLTimeline.h"

#include <map>
#include <optional>
#include <regex>
#include <vector>

namespace TestSupport {
namespace {

// Comparing fractions multiplies numerators by denominators, and those products can outgrow 64
// bits. `__extension__` keeps pedantic builds from warning about the non-standard type.
__extension__ using Wide = __int128;

/// A time in seconds as FCPXML writes it: "0s", "5s", "1001/30000s".
struct Time {
    Wide numerator = 0;
    Wide denominator = 1;

    // Cross-multiplying keeps the order only while denominators are positive. `parseTime` ensures
    // that: its pattern allows a sign on the numerator alone, and a zero denominator is refused.
    friend bool operator<(const Time& a, const Time& b) {
        return a.numerator * b.denominator < b.numerator * a.denominator;
    }
    // Fractions are never reduced, so equality goes by value: 2/50 equals 1/25 because 2 * 25 == 1
    // * 50.
    friend bool operator==(const Time& a, const Time& b) {
        return a.numerator * b.denominator == b.numerator * a.denominator;
    }
    friend Time operator+(const Time& a, const Time& b) {
        return {a.numerator * b.denominator + b.numerator * a.denominator,
                a.denominator * b.denominator};
    }
};

// The whole text must match, including the final "s". Without a slash the denominator is 1, so
// "5s" becomes 5/1.
std::optional<Time> parseTime(const std::string& text) {
    static const std::regex pattern(R"((-?\d+)(?:/(\d+))?s)");
    std::smatch parts;
    if (!std::regex_match(text, parts, pattern)) {
        return std::nullopt;
    }
    Time time{std::stoll(parts[1]), parts[2].matched ? std::stoll(parts[2]) : 1};
    if (time.denominator == 0) {
        return std::nullopt;
    }
    return time;
}

/// Whether `time` is a whole number of `frame`s.
bool onGrid(const Time& time, const Time& frame) {
    // Dividing the fractions gives a whole number when this remainder is zero. With a frame of
    // 1/25 s, 2/50 s gives 50 % 50 = 0 and is on the grid, while 1/50 s gives 25 % 50 = 25 and is
    // not. The frame must not be zero.
    return (time.numerator * frame.denominator) % (frame.numerator * time.denominator) == 0;
}

// The parent is an index because the list still grows while it is built, which would invalidate
// pointers into it.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    /// The enclosing element's position in the document's list.
    std::optional<std::size_t> parent;
};

/// The start tags of a document, each with its parent.
std::vector<Element> elementsOf(std::string_view document) {
    // The groups are the closing slash, the name, the attributes and the self-closing slash. A
    // name must start with a letter, so the XML declaration and the doctype are passed over.
    static const std::regex tag(R"(<(/?)([A-Za-z][\w.-]*)([^>]*?)(/?)>)");
    static const std::regex attribute(R"re(([\w:-]+)="([^"]*)")re");
    std::vector<Element> elements;
    std::vector<std::size_t> open;
    // The matches refer to this copy, so it must outlive the loop; the same holds for `attributes`
    // below.
    const std::string text(document);
    for (std::sregex_iterator it(text.begin(), text.end(), tag), end; it != end; ++it) {
        const auto& match = *it;
        if (match[1].length() > 0) {
            // A closing tag ends the innermost open element without comparing names, and is
            // ignored when nothing is open.
            if (!open.empty()) {
                open.pop_back();
            }
            continue;
        }
        Element element{match[2], {}, open.empty() ? std::nullopt : std::optional(open.back())};
        const std::string attributes = match[3];
        for (std::sregex_iterator a(attributes.begin(), attributes.end(), attribute), none;
             a != none; ++a) {
            element.attributes[(*a)[1]] = (*a)[2];
        }
        elements.push_back(std::move(element));
        // A self-closing element cannot have children and is not opened. Thus
        // `<spine><asset-clip><audio/></asset-clip></spine>` gives the parents none, 0 and 1.
        if (match[4].length() == 0) {
            open.push_back(elements.size() - 1);
        }
    }
    return elements;
}

} // namespace

std::string fcpxmlTimelineErrors(std::string_view document) {
    std::string errors;
    const auto fault = [&errors](const std::string& line) {
        errors += line + "\n";
    };
    const auto elements = elementsOf(document);

    std::optional<Time> frame;
    // Points into `elements`, which must not change from here on. If an id occurs twice, the last
    // asset counts.
    std::map<std::string, const Element*> assets;
    for (const auto& element : elements) {
        if (element.name == "format") {
            frame = parseTime(element.attributes.at("frameDuration"));
        } else if (element.name == "asset") {
            assets[element.attributes.at("id")] = &element;
        }
    }
    // A zero or negative frame is refused here because `onGrid` divides by it, and no later check
    // makes sense without a grid.
    if (!frame || !(Time{0, 1} < *frame)) {
        fault("no usable frameDuration");
        return errors;
    }
    // A time on the grid; a fault names the element and the attribute.
    const auto time = [&](const Element& element, const char* name) -> std::optional<Time> {
        const auto found = element.attributes.find(name);
        const auto parsed =
            found == element.attributes.end() ? std::nullopt : parseTime(found->second);
        if (!parsed) {
            fault(element.name + " has no time " + name);
        } else if (!onGrid(*parsed, *frame)) {
            // An off-grid time is reported but still returned, so the checks on position and
            // length go on.
            fault(element.name + " " + name + "=\"" + found->second + "\" is off the frame grid");
        }
        return parsed;
    };
    // Gives the length of the asset an element refers to. Only the presence of `kind` matters, not
    // its value; without a result the caller skips its length check.
    const auto assetDuration = [&](const Element& element,
                                   const char* kind) -> std::optional<Time> {
        const auto asset = assets.find(element.attributes.at("ref"));
        if (asset == assets.end() || asset->second->attributes.count(kind) == 0) {
            fault(element.name + " refers to no asset with " + kind);
            return std::nullopt;
        }
        return parseTime(asset->second->attributes.at("duration"));
    };

    Time spineEnd{0, 1};
    std::optional<Time> sequence;
    // Keyed by the clip's index in `elements`, which is what an audio element holds as its parent.
    // A clip's tag comes before its children, so its entry is there in time.
    std::map<std::size_t, Time> clipDurations;
    for (std::size_t index = 0; index < elements.size(); ++index) {
        const auto& element = elements[index];
        const auto name = element.attributes.find("name");
        const std::string what =
            element.name + (name == element.attributes.end() ? "" : " " + name->second);
        if (element.name == "sequence") {
            sequence = time(element, "duration");
        } else if (element.name == "asset-clip") {
            const auto offset = time(element, "offset");
            const auto duration = time(element, "duration");
            if (!offset || !duration) {
                continue;
            }
            // Catches gaps and overlaps alike; the first clip must start at zero.
            if (!(*offset == spineEnd)) {
                fault(what + " does not start where the clip before it ends");
            }
            if (const auto whole = assetDuration(element, "hasVideo");
                whole && *whole < *duration) {
                fault(what + " runs past its asset");
            }
            // Counting from the clip's own offset keeps one misplaced clip from faulting all that
            // follow. Clips at 0 s for 2 s, 3 s for 1 s and 4 s for 1 s give a single fault, for
            // the second.
            spineEnd = *offset + *duration;
            clipDurations[index] = *duration;
        } else if (element.name == "audio") {
            const auto offset = time(element, "offset");
            const auto start = time(element, "start");
            const auto duration = time(element, "duration");
            if (!offset || !start || !duration) {
                continue;
            }
            if (!(Time{0, 1} < *duration) || *offset < Time{0, 1} || *start < Time{0, 1}) {
                fault("audio " + element.attributes.at("ref") + " has a negative or empty time");
            }
            const auto clip =
                element.parent ? clipDurations.find(*element.parent) : clipDurations.end();
            if (clip == clipDurations.end()) {
                fault("audio outside a clip");
            } else if (clip->second < *offset + *duration) {
                fault("audio under " + elements[*element.parent].attributes.at("name") +
                      " runs past the clip's end");
            }
            // `start` is the position within the audio file, whereas `offset` counts from the
            // start of the clip, so each is checked against its own limit. In a 4 s clip, audio at
            // offset 3 s lasting 2 s ends at 5 s and is a fault, however long its file is.
            if (const auto whole = assetDuration(element, "hasAudio");
                whole && *whole < *start + *duration) {
                fault("audio " + element.attributes.at("ref") + " runs past its file's end");
            }
        }
    }
    // This has to wait for the end of the loop, since the sequence's tag comes before the clips it
    // encloses.
    if (sequence && !(*sequence == spineEnd)) {
        fault("the sequence's duration is not the sum of its clips'");
    }
    return errors;
}

} // namespace TestSupport
