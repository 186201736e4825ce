#pragma once

#include <string>
#include <string_view>

// Texts written into XML documents (hash lists, FCPXML, Word documents).
namespace DITKit {

/// What a document escapes beyond "&", "<" and ">", which are always escaped.
struct XMLEscapes {
    /// The double quote as "&quot;" (attribute values, and formats that ask for it).
    bool quote = false;
    /// A carriage return as "&#13;", which a parser would otherwise read as a line feed.
    bool carriageReturn = false;
    /// Characters XML cannot carry left out, for text that is only read
    /// (a document's prose), instead of the percent form that keeps names apart.
    bool leaveOutUncarriable = false;
};

/// True when XML 1.0 can carry `text`: well-formed UTF-8 of characters of
/// its Char production (no control characters other than tab, line feed and
/// carriage return; no U+FFFE or U+FFFF).
bool xmlCanCarry(std::string_view text);

/// `text` as XML character data, escaped as `escapes` asks. A text that XML
/// cannot carry (a file name may hold any byte) is written in percent form
/// instead, unless `escapes` leaves those characters out: each byte that XML cannot carry as "%"
/// and two upper-case hex digits, and each "%" of that text as "%25", so the document stays
/// well-formed and the name can still be told apart from every other. A text
/// XML can carry never changes form, so it reads the same in other tools.
std::string xmlEscaped(std::string_view text, XMLEscapes escapes);

} // namespace DITKit
