#pragma once

#include <cstdint>

namespace brenlo_app {

/// Which run of one of a view model's actions is the current one, so that a
/// result that comes back late is taken only by the run it belongs to: a
/// scan of a folder chosen before, or a report of a result cleared since,
/// never lands on what the page shows now. Used on the GUI thread alone; the
/// background work only carries its token.
class CurrentRun {
public:
    /// One run, as its background work carries it back.
    class Token {
    public:
        friend bool operator==(Token, Token) = default;

    private:
        friend class CurrentRun;
        explicit Token(std::uint64_t number) : number_(number) {}
        std::uint64_t number_;
    };

    /// A new run begins: the token of every run before it is stale from now on.
    Token begin() { return Token(++number_); }
    /// The run under way, for work that belongs to it (the report of the result shown).
    Token token() const { return Token(number_); }
    /// Whether `token`'s run is still the current one.
    bool isCurrent(Token token) const { return token.number_ == number_; }

private:
    std::uint64_t number_ = 0;
};

} // namespace brenlo_app
