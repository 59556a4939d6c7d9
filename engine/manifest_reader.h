#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

    // The most text that expanding entities may yield in one parse, in bytes, counting each
    // reference expanded as one more, whatever the system's expat allows. Every reference in a
    // document holds a '&' byte and yields at most what the costliest entity declared does, so
    // that cost times the '&' bytes after the first declaration bounds all expansions: past the
    // budget the parse stops as failed, at the declaration or before the chunk that would pass
    // it, so nothing is expanded beyond it.
    static constexpr std::size_t entityBudget = std::size_t{4} * 1024 * 1024;

    // Registers the handlers (element start, character data, element end, entity declaration)
    // on parser.
    // With wanted identifiers (lower-case ASCII, without white space), the parse stops as soon
    // as the text collected, past its leading white space, can become none of them followed
    // only by white space: the answer "none of these" is then known whatever follows.
    void attach(XML_Parser parser, std::span<const std::string_view> wanted = {});

    // Told by the parser before each chunk it parses, so that the '&' bytes are counted once an
    // entity is declared. False when the entities declared could yield more than the budget:
    // the chunk must not be parsed.
    bool parsing(std::string_view chunk);

private:
    // An internal general entity as declared: the bytes of its text outside references, the
    // entities it names, and the cost of its whole expansion.
    struct Entity {
        std::size_t text = 0;
        std::vector<std::string> references;
        std::size_t cost = 0;
    };

    static void elementStarted(void* reader, const XML_Char* name, const XML_Char** attributes);
    static void foundCharacters(void* reader, const XML_Char* text, int length);
    static void elementEnded(void* reader, const XML_Char* name);

    static void entityDeclared(void* reader, const XML_Char* name, int isParameterEntity,
                               const XML_Char* value, int length, const XML_Char* base,
                               const XML_Char* systemID, const XML_Char* publicID,
                               const XML_Char* notation);

    // Follows the text appended to id from `checked` on; sets unwanted when it is decided.
    void follow();
    // Finds the cost of every entity's expansion again, once one more is declared.
    void costEntities();
    // Whether the expansions that the '&' bytes counted can stay within the budget.
    bool withinBudget() const;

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

    std::map<std::string, Entity, std::less<>> entities_;
    // The chunk being parsed, and the '&' bytes from the end of the first declaration on.
    std::string_view chunk_;
    // Where the chunk begins in the document as expat reads it, and what has been parsed.
    std::size_t chunkOffset_ = 0;
    std::size_t parsed_ = 0;
    std::size_t ampersands_ = 0;
    std::size_t costliest_ = 0;
    // What finding the costs took, counted against the budget too.
    std::size_t work_ = 0;
};

} // namespace zarpel::ZarpelSetup::detail
