#include "engine/manifest_reader.h"

#include <string_view>

namespace zarpel::ZarpelSetup::detail {
namespace {

// Names arrive as written, prefix included: the parser is made without namespace processing.
bool isIdElement(const XML_Char* name)
{
    return std::string_view(name) == "Id";
}

// The ASCII members of the white space that the identifier is trimmed of (U+0009 to U+000D and
// the space). Every other member is beyond ASCII.
bool isASCIIWhiteSpace(unsigned char c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

} // namespace

void ManifestReader::attach(XML_Parser parser, std::span<const std::string_view> wanted)
{
    parser_ = parser;
    wanted_ = wanted;
    // More wanted identifiers than bits: no early answer.
    possible_ = wanted.size() < 32 ? (1u << wanted.size()) - 1 : 0;
    undecidable_ = wanted.empty() || wanted.size() >= 32;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, elementStarted, elementEnded);
    XML_SetCharacterDataHandler(parser, foundCharacters);
}

void ManifestReader::elementStarted(void* reader, const XML_Char* name, const XML_Char**)
{
    if (isIdElement(name)) {
        static_cast<ManifestReader*>(reader)->readingID = true;
    }
}

void ManifestReader::foundCharacters(void* reader, const XML_Char* text, int length)
{
    auto* self = static_cast<ManifestReader*>(reader);
    if (!self->readingID) {
        return;
    }
    const auto size = static_cast<std::size_t>(length);
    if (self->id.size() + size > idLimit) {
        XML_StopParser(self->parser_, XML_FALSE);
        return;
    }
    self->id.append(text, size);
    if (!self->undecidable_) {
        self->follow();
        if (self->unwanted) {
            XML_StopParser(self->parser_, XML_FALSE);
        }
    }
}

// Only ASCII is judged: an ASCII character lower-cases to ASCII whatever surrounds it (the one
// mapping that depends on its context, the final sigma, is Greek), so the identifier's start is
// known. The first byte beyond ASCII, white space or not, leaves the answer to the full parse.
void ManifestReader::follow()
{
    for (; checked_ < id.size(); ++checked_) {
        const auto c = static_cast<unsigned char>(id[checked_]);
        if (c >= 0x80) {
            undecidable_ = true;
            return;
        }
        if (isASCIIWhiteSpace(c)) {
            // Leading white space is trimmed; after the identifier's start, the identifier
            // must be complete, and only white space may follow.
            trailing_ = matched_ > 0;
        } else {
            const char lower =
                c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
            for (std::size_t i = 0; i < wanted_.size(); ++i) {
                const std::string_view candidate = wanted_[i];
                if (trailing_ || matched_ >= candidate.size() || candidate[matched_] != lower) {
                    possible_ &= ~(1u << i);
                }
            }
            ++matched_;
        }
        if (trailing_) {
            for (std::size_t i = 0; i < wanted_.size(); ++i) {
                if (wanted_[i].size() != matched_) {
                    possible_ &= ~(1u << i);
                }
            }
        }
        if (possible_ == 0) {
            unwanted = true;
            return;
        }
    }
}

void ManifestReader::elementEnded(void* reader, const XML_Char* name)
{
    if (isIdElement(name)) {
        static_cast<ManifestReader*>(reader)->readingID = false;
    }
}

} // namespace zarpel::ZarpelSetup::detail
