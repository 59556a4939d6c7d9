#pragma once

#include "engine/manifest_reader.h"
#include "engine/zarpel_setup.h"
#include "platform/bytes.h"
#include "platform/folder.h"
#include "platform/text.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zarpel::ZarpelSetup::detail {

// What the survey of the destination wants to know of an entry: which component's copy it is.
inline constexpr std::array<std::string_view, components.size()> componentIdentifiers{
    components[0].second, components[1].second};

// Reads a manifest's identifier from bytes that arrive in chunks, each read straight into the
// XML parser's own buffer (or, for a set decoded here, into a chunk of its own), so that a file
// of any size costs one chunk of memory (on the Mac, a decoded set costs the document, which the
// caller's bound limits). Private to the engine; behind manifestID() and the survey of the
// destination.
class ManifestParser final : public platform::ByteSink {
public:
    // The size of one chunk: larger than any real manifest, which is then read in one go.
    static constexpr std::size_t chunkSize = std::size_t{64} * 1024;
    // The most bytes of an entry the survey reads (the largest real manifest is 27 KB), and the
    // most text a document decoded here may give.
    static constexpr std::size_t sizeLimit = std::size_t{1024} * 1024;

    // With wanted identifiers, the parse stops as soon as the document's Ids can become none
    // of them (see ManifestReader::attach), and identifier() then throws as for an unreadable
    // document: to a caller that asks only "which of these?", both answer "none".
    explicit ManifestParser(std::span<const std::string_view> wanted = {});

    std::span<std::byte> buffer() override;
    // Parses the chunk; answers false (stop reading) once the document is known to be broken.
    bool received(std::size_t length, bool last) override;

    // Parses a whole document held in memory.
    void parseAll(const platform::Bytes& contents);

    // The identifier, trimmed and lower-cased. Throws SetupFailure when the document was not
    // parsed to its end without error, or no character of an Id was collected.
    std::string identifier() const;

    // True when the parse stopped early because the entry can be none of the wanted identifiers.
    bool unwanted() const { return reader_.unwanted; }

    // The bytes-to-characters table of a declared character set in expat's terms: for each first
    // byte, its character (>= 0), the length of the sequence it starts as -2, -3 or -4, or -1.
    // Empty when the set cannot be read so, and the document is decoded whole instead: a byte
    // below 0x80 that is another character than ASCII's or none alone (a set with shifts, as
    // ISO-2022-JP), or a first byte that starts sequences of different lengths (GB18030).
    using ByteTable = std::array<int, 256>;
    static std::shared_ptr<const ByteTable> byteTable(std::string_view name,
                                                      platform::text::Charset& charset);

    // The system's expat parser behind this one, for the tests that change its own settings.
    XML_ParserStruct* expatParser() { return parser_.get(); }

private:
    enum class Reading { undecided, expat, converted };

    bool choose(std::string_view start, bool last);
    bool parse(std::string_view text, bool last);
    bool decoded(std::string_view bytes, bool last);
    static int unknownEncoding(void* parser, const XML_Char* name, XML_Encoding* info);
    static int convert(void* parser, const char* bytes);

    // A parser done with is kept, one for each thread, for the next entry: the survey makes one
    // for each entry of a folder that may hold thousands, and making one costs more than
    // resetting one.
    struct ParserDeleter {
        void operator()(XML_ParserStruct* parser) const;
    };
    static XML_ParserStruct* makeParser();

    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser_;
    ManifestReader reader_;
    // The declared character set that expat does not know, once one is met.
    std::unique_ptr<platform::text::Charset> charset_;
    std::shared_ptr<const ByteTable> table_;
    Reading reading_ = Reading::undecided;
    // The document's first bytes, while they do not yet tell how to read it.
    std::string held_;
    // A set decoded here: its decoder, the bytes of its byte order mark, the raw chunk, the
    // text of the last one and the size of all.
    std::unique_ptr<platform::text::Decoder> decoder_;
    std::size_t skip_ = 0;
    platform::Bytes raw_;
    std::string text_;
    std::size_t decodedSize_ = 0;
    bool failed_ = false;
    bool finished_ = false;
    // Where the last buffer handed out begins.
    const char* room_ = nullptr;
    // Somewhere to put bytes that will not be parsed, once parsing has failed.
    std::array<std::byte, 1> discard_{};
};

} // namespace zarpel::ZarpelSetup::detail
