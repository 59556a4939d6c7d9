#include "engine/manifest_reader.h"

#include <string_view>

namespace zarpel::ZarpelSetup::detail {
namespace {

// Names arrive as written, prefix included: the parser is made without namespace processing.
bool isIdElement(const XML_Char* name)
{
    return std::string_view(name) == "Id";
}

} // namespace

void ManifestReader::attach(XML_Parser parser)
{
    parser_ = parser;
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
}

void ManifestReader::elementEnded(void* reader, const XML_Char* name)
{
    if (isIdElement(name)) {
        static_cast<ManifestReader*>(reader)->readingID = false;
    }
}

} // namespace zarpel::ZarpelSetup::detail
