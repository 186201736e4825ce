#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DITKit {

/// A compiled regular expression over UTF-8 text (ICU syntax: non-capturing
/// groups, word boundaries, lazy repetition, Unicode classes for \s and \d).
class Regex {
public:
    struct Options {
        bool caseInsensitive = false;
        /// "." also matches line breaks.
        bool dotMatchesLineBreaks = false;
    };

    /// One match: group 0 is the whole match; a group that took no part is absent.
    using Match = std::vector<std::optional<std::string>>;

    /// Absent when the pattern does not compile.
    static std::optional<Regex> compile(std::string_view pattern, Options options);

    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    ~Regex();

    /// The leftmost match in `text`, or absent.
    std::optional<Match> firstMatch(std::string_view text) const;

    /// Every non-overlapping match, from the start of `text`.
    std::vector<Match> allMatches(std::string_view text) const;

private:
    struct Compiled;
    explicit Regex(std::unique_ptr<Compiled> compiled);
    std::unique_ptr<Compiled> compiled_;
};

} // namespace DITKit
