#pragma once

#include <cstddef>
#include <string>

#include <expat.h>

namespace zarpel::ZarpelSetup::detail {

// The XML event handler behind manifestID(): collects the character data of every element
// named exactly "Id". Private to the engine.
class ManifestReader {
public:
    // The most identifier text collected; more stops the parse as failed. A real identifier is
    // 36 characters, so only a hostile document comes near it.
    static constexpr std::size_t idLimit = std::size_t{64} * 1024;

    // All character data collected so far; never cleared during a parse.
    std::string id;
    // True while the parser is inside an "Id" element.
    bool readingID = false;

    // Registers the three handlers (element start, character data, element end) on parser.
    void attach(XML_Parser parser);

private:
    static void elementStarted(void* reader, const XML_Char* name, const XML_Char** attributes);
    static void foundCharacters(void* reader, const XML_Char* text, int length);
    static void elementEnded(void* reader, const XML_Char* name);

    XML_Parser parser_ = nullptr;
};

} // namespace zarpel::ZarpelSetup::detail
