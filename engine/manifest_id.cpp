#include "engine/manifest_parser.h"
#include "engine/setup_failure.h"
#include "engine/zarpel_setup.h"
#include "platform/text.h"

#include <climits>
#include <memory>
#include <stdexcept>

namespace zarpel::ZarpelSetup {
namespace {

constexpr std::string_view unreadableManifest =
    "An add-in setup file could not be read. Please download Zarpel setup again.";

} // namespace

namespace detail {

ManifestParser::ManifestParser()
    : parser_(XML_ParserCreate(nullptr))
{
    if (!parser_) {
        failed_ = true;
        return;
    }
    // No namespace processing: names arrive as written. No external entity handler is set, so
    // expat loads nothing outside these bytes; its amplification limits stay at their defaults.
    XML_SetParamEntityParsing(parser_.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    reader_.attach(parser_.get());
}

std::span<std::byte> ManifestParser::buffer()
{
    void* room = failed_ ? nullptr : XML_GetBuffer(parser_.get(), static_cast<int>(chunkSize));
    if (room == nullptr) {
        failed_ = true;
        return discard_;
    }
    return {static_cast<std::byte*>(room), chunkSize};
}

bool ManifestParser::received(std::size_t length, bool last)
{
    if (failed_) {
        return false;
    }
    // Told that a chunk is the last, expat parses it to its end at once; a chunk not known to be
    // the last costs it noticeably more.
    if (XML_ParseBuffer(parser_.get(), static_cast<int>(length), last ? XML_TRUE : XML_FALSE) !=
        XML_STATUS_OK) {
        failed_ = true;
        return false;
    }
    finished_ = last;
    return true;
}

void ManifestParser::parseAll(const platform::Bytes& contents)
{
    if (failed_) {
        return;
    }
    const auto* data = reinterpret_cast<const char*>(contents.data());
    std::size_t left = contents.size();
    // XML_Parse takes an int length; larger buffers go in pieces.
    while (left > static_cast<std::size_t>(INT_MAX)) {
        if (XML_Parse(parser_.get(), data, INT_MAX, XML_FALSE) != XML_STATUS_OK) {
            failed_ = true;
            return;
        }
        data += INT_MAX;
        left -= static_cast<std::size_t>(INT_MAX);
    }
    failed_ = XML_Parse(parser_.get(), data, static_cast<int>(left), XML_TRUE) != XML_STATUS_OK;
    finished_ = !failed_;
}

std::string ManifestParser::identifier() const
{
    if (failed_ || !finished_ || reader_.id.empty()) {
        throw SetupFailure(std::string(unreadableManifest));
    }
    // Expat hands over UTF-8 only; text the system's text layer refuses is unreadable all the same.
    try {
        return platform::text::lowercased(platform::text::trimmingWhiteSpace(reader_.id));
    } catch (const std::invalid_argument&) {
        throw SetupFailure(std::string(unreadableManifest));
    }
}

} // namespace detail

std::string manifestID(const platform::Bytes& contents)
{
    detail::ManifestParser parser;
    parser.parseAll(contents);
    return parser.identifier();
}

} // namespace zarpel::ZarpelSetup
