/*
 * Runs ICU regular expressions over UTF-8 strings. compile builds the pattern once, and firstMatch
 * and allMatches pass it to the shared matches helper, which converts the text to ICU's UTF-16 and
 * each group back. ICU reports errors through a status code: a bad pattern gives no Regex, and a
 * failed search ends with the matches found so far.
 */
#include "DITKit/Support/Regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace DITKit {

// Defined here to keep ICU types out of the header.
struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(std::unique_ptr<Compiled> compiled) : compiled_(std::move(compiled)) {}
// The special members are defaulted here because unique_ptr needs the complete Compiled to delete
// it. A moved-from Regex holds no pattern and must not be matched.
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

std::optional<Regex> Regex::compile(std::string_view pattern, Options options) {
    uint32_t flags = 0;
    if (options.caseInsensitive) {
        flags |= UREGEX_CASE_INSENSITIVE;
    }
    if (options.dotMatchesLineBreaks) {
        flags |= UREGEX_DOTALL;
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    const auto source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(source, flags, parseError, status));
    if (U_FAILURE(status) || !compiled) {
        return std::nullopt;
    }
    return Regex(std::make_unique<Compiled>(Compiled{std::move(compiled)}));
}

namespace {

std::vector<Regex::Match> matches(const icu::RegexPattern& pattern, std::string_view text,
                                  bool firstOnly) {
    std::vector<Regex::Match> found;
    UErrorCode status = U_ZERO_ERROR;
    const auto subject = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The matcher refers to `subject` without copying it, so `subject` must outlive the matcher.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(subject, status));
    if (U_FAILURE(status) || !matcher) {
        return found;
    }
    while (matcher->find(status) && U_SUCCESS(status)) {
        Regex::Match match;
        // groupCount leaves out group 0, hence the "<=". For (a)|(b) on "b" the match is "b",
        // absent, "b".
        for (int32_t group = 0; group <= matcher->groupCount(); ++group) {
            // A start of -1 marks a group that took no part, unlike one that matched an empty
            // text.
            if (matcher->start(group, status) < 0) {
                match.emplace_back();
                continue;
            }
            std::string piece;
            matcher->group(group, status).toUTF8String(piece);
            match.emplace_back(std::move(piece));
        }
        found.push_back(std::move(match));
        if (firstOnly) {
            break;
        }
    }
    return found;
}

} // namespace

std::optional<Regex::Match> Regex::firstMatch(std::string_view text) const {
    auto found = matches(*compiled_->pattern, text, true);
    if (found.empty()) {
        return std::nullopt;
    }
    return std::move(found.front());
}

std::vector<Regex::Match> Regex::allMatches(std::string_view text) const {
    return matches(*compiled_->pattern, text, false);
}

} // namespace DITKit
