#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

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
    // True once the text collected can no longer become one of the wanted identifiers; the
    // parse was stopped there.
    bool unwanted = false;

    // Registers the three handlers (element start, character data, element end) on parser.
    // With wanted identifiers (lower-case ASCII, without white space), the parse stops as soon
    // as the text collected, past its leading white space, can become none of them followed
    // only by white space: the answer "none of these" is then known whatever follows.
    void attach(XML_Parser parser, std::span<const std::string_view> wanted = {});

private:
    static void elementStarted(void* reader, const XML_Char* name, const XML_Char** attributes);
    static void foundCharacters(void* reader, const XML_Char* text, int length);
    static void elementEnded(void* reader, const XML_Char* name);

    // Follows the text appended to id from `checked` on; sets unwanted when it is decided.
    void follow();

    XML_Parser parser_ = nullptr;
    std::span<const std::string_view> wanted_;
    // How far into id the prospect has been followed.
    std::size_t checked_ = 0;
    // Characters of the identifier seen so far, past the leading white space.
    std::size_t matched_ = 0;
    // One bit for each wanted identifier that the text can still become.
    unsigned possible_ = 0;
    // White space seen after the identifier's first character: only more of it may follow.
    bool trailing_ = false;
    // A character whose case mapping is not plain ASCII: no early answer, parse to the end.
    bool undecidable_ = false;
};

} // namespace zarpel::ZarpelSetup::detail
