#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

// The text operations the manifest identifier needs, over UTF-8, and the character sets that a
// document may declare. ICU implements them on Linux (platform/icu/), the Mac's own on macOS
// (platform/macos/), each with the system's own Unicode tables and converters. Text that is not
// UTF-8 throws std::invalid_argument.
namespace zarpel::platform::text {

// Removes from both ends every white-space and line-break character: Unicode general
// category Z, U+0009 to U+000D and U+0085.
std::string trimmingWhiteSpace(std::string_view text);

// The Unicode default (full) lower-case mapping, the same whatever the user's language:
// "İ" becomes "i" followed by U+0307, and a final capital sigma the final small sigma.
std::string lowercased(std::string_view text);

// A character set that a document declares by name, as the system's converters read it.
class Charset {
public:
    virtual ~Charset() = default;
    // The one Unicode character that `bytes` stand for, or -1 when they are not exactly one
    // character's whole sequence (incomplete, invalid, or more than one character). Each call
    // stands alone: no state is carried from one to the next.
    virtual int character(std::span<const unsigned char> bytes) = 0;
};

// The character set of that name (as the Internet's registry names it, or an alias the system
// knows), or nullptr when the system's converters know none.
std::unique_ptr<Charset> charsetNamed(std::string_view name);

// A whole document in a declared character set, read as UTF-8 one chunk after another: for the
// sets that cannot be read one character's sequence at a time (shifts, four-byte units, a set
// whose XML characters are not ASCII's bytes).
class Decoder {
public:
    virtual ~Decoder() = default;
    // Appends to `utf8` the text of `bytes`, the document's next bytes; `last` says that they
    // end it. A sequence cut at a chunk's end is finished by the next chunk; the text may arrive
    // only with the last. Answers false, nothing substituted, on bytes that are not whole, valid
    // sequences of the set; the decoder is done with then.
    virtual bool decode(std::span<const unsigned char> bytes, bool last, std::string& utf8) = 0;
};

// The decoder for the character set of that name, or nullptr when the system's converters know
// none.
std::unique_ptr<Decoder> decoderNamed(std::string_view name);

} // namespace zarpel::platform::text
