#include "engine/manifest_parser.h"
#include "engine/setup_failure.h"
#include "engine/zarpel_setup.h"

#include <climits>
#include <memory>

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace ZarpelSetup {
namespace {

constexpr std::string_view unreadableManifest =
    "An add-in setup file could not be read. Please download Zarpel setup again.";

// White space and line breaks: Unicode general category Z, U+0009, U+000A to U+000D, U+0085.
bool isWhiteSpaceOrNewline(UChar32 c)
{
    if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85) {
        return true;
    }
    const auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string_view trimmed(std::string_view text)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        if (!isWhiteSpaceOrNewline(c)) {
            break;
        }
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(s, start, previous, c);
        if (!isWhiteSpaceOrNewline(c)) {
            break;
        }
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// Unicode default case mapping: the root locale, so the result never depends on the user's.
std::string lowercased(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    icu::StringByteSink<std::string> sink(&result);
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToLower("", 0,
                              icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                              sink, nullptr, status);
    if (U_FAILURE(status)) {
        throw SetupFailure(std::string(unreadableManifest));
    }
    return result;
}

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
    return lowercased(trimmed(reader_.id));
}

} // namespace detail

std::string manifestID(const platform::Bytes& contents)
{
    detail::ManifestParser parser;
    parser.parseAll(contents);
    return parser.identifier();
}

} // namespace ZarpelSetup
