#pragma once

#include "engine/manifest_reader.h"
#include "platform/bytes.h"
#include "platform/folder.h"

#include <array>
#include <memory>
#include <string>

namespace zarpel::ZarpelSetup::detail {

// Reads a manifest's identifier from bytes that arrive in chunks, each read straight into the
// XML parser's own buffer, so that a file of any size costs one chunk of memory. Private to the
// engine; behind manifestID() and the survey of the destination.
class ManifestParser final : public platform::ByteSink {
public:
    // The size of one chunk: larger than any real manifest, which is then read in one go.
    static constexpr std::size_t chunkSize = std::size_t{64} * 1024;

    ManifestParser();

    std::span<std::byte> buffer() override;
    // Parses the chunk; answers false (stop reading) once the document is known to be broken.
    bool received(std::size_t length, bool last) override;

    // Parses a whole document held in memory.
    void parseAll(const platform::Bytes& contents);

    // The identifier, trimmed and lower-cased. Throws SetupFailure when the document was not
    // parsed to its end without error, or no character of an Id was collected.
    std::string identifier() const;

private:
    struct ParserDeleter {
        void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
    };

    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser_;
    ManifestReader reader_;
    bool failed_ = false;
    bool finished_ = false;
    // Somewhere to put bytes that will not be parsed, once parsing has failed.
    std::array<std::byte, 1> discard_{};
};

} // namespace zarpel::ZarpelSetup::detail
