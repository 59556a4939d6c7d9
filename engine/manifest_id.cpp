#include "engine/manifest_parser.h"
#include "engine/setup_failure.h"
#include "engine/zarpel_setup.h"
#include "platform/text.h"

#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace zarpel::ZarpelSetup {
namespace {

constexpr std::string_view unreadableManifest =
    "An add-in setup file could not be read. Please download Zarpel setup again.";

// The few characters that expat lets a character set place elsewhere than ASCII does.
bool mayDifferFromASCII(int byte)
{
    return std::string_view("$@\\^`{}~").find(static_cast<char>(byte)) != std::string_view::npos;
}

// The ASCII characters that XML 1.0 allows in a document.
bool usedByXML(int byte)
{
    return byte == 0x09 || byte == 0x0A || byte == 0x0D || (byte >= 0x20 && byte < 0x7F);
}

// The length of the sequences that `first` starts, or 0 when it starts none, or -1 when it
// starts sequences of different lengths. Every pair is tried; every triple when no pair is a
// character; and after each pair that is not one, that pair twice, which is how GB18030's
// four-byte sequences begin and end.
int sequenceLength(platform::text::Charset& charset, unsigned char first)
{
    std::array<unsigned char, 4> bytes{first};
    int length = 0;
    const auto found = [&](int size) {
        if (length != 0 && length != size) {
            return false;
        }
        length = size;
        return true;
    };
    std::array<bool, 256> pair{};
    for (int second = 0; second < 256; ++second) {
        bytes[1] = static_cast<unsigned char>(second);
        pair[second] = charset.character({bytes.data(), 2}) >= 0;
        if (pair[second]) {
            found(2);
        }
    }
    for (int second = 0; second < 256; ++second) {
        if (pair[second]) {
            continue;
        }
        bytes[1] = static_cast<unsigned char>(second);
        for (int third = 0; length != 2 && third < 256; ++third) {
            bytes[2] = static_cast<unsigned char>(third);
            if (charset.character({bytes.data(), 3}) >= 0 && !found(3)) {
                return -1;
            }
        }
        bytes[2] = first;
        bytes[3] = bytes[1];
        if (charset.character({bytes.data(), 4}) >= 0 && !found(4)) {
            return -1;
        }
    }
    return length;
}

std::shared_ptr<const detail::ManifestParser::ByteTable> tableOf(platform::text::Charset& charset)
{
    auto table = std::make_shared<detail::ManifestParser::ByteTable>();
    for (int byte = 0; byte < 256; ++byte) {
        const auto first = static_cast<unsigned char>(byte);
        const int character = charset.character({&first, 1});
        // XML's own characters must be ASCII's bytes; the controls it forbids may map as the
        // set says (IBM's Shift_JIS swaps a few), but never start a sequence.
        if (byte < 0x80 && usedByXML(byte) && character != byte &&
            !(character >= 0 && mayDifferFromASCII(byte))) {
            return nullptr;
        }
        if (byte < 0x80 && character < 0) {
            (*table)[first] = -1;
            continue;
        }
        if (character >= 0) {
            (*table)[first] = character;
            continue;
        }
        const int length = sequenceLength(charset, first);
        if (length < 0) {
            return nullptr;
        }
        (*table)[first] = length == 0 ? -1 : -length;
    }
    return table;
}

} // namespace

namespace detail {

namespace {

struct FreedParser {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

thread_local std::unique_ptr<XML_ParserStruct, FreedParser> spareParser;

} // namespace

void ManifestParser::ParserDeleter::operator()(XML_ParserStruct* parser) const
{
    if (spareParser) {
        XML_ParserFree(parser);
    } else {
        spareParser.reset(parser);
    }
}

// A reset parser is as a new one, its handlers cleared (but the one for unknown encodings, which
// is set again).
XML_ParserStruct* ManifestParser::makeParser()
{
    if (XML_ParserStruct* spare = spareParser.release()) {
        if (XML_ParserReset(spare, nullptr) == XML_TRUE) {
            return spare;
        }
        XML_ParserFree(spare);
    }
    return XML_ParserCreate(nullptr);
}

ManifestParser::ManifestParser(std::span<const std::string_view> wanted)
    : parser_(makeParser())
{
    if (!parser_) {
        failed_ = true;
        return;
    }
    // No namespace processing: names arrive as written. No external entity handler is set, so
    // expat loads nothing outside these bytes; its amplification limits stay at their defaults.
    XML_SetParamEntityParsing(parser_.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetUnknownEncodingHandler(parser_.get(), unknownEncoding, this);
    reader_.attach(parser_.get(), wanted);
}

// Building a table tries every sequence of up to three bytes: it is made once for each name a
// run meets, and a few dozen are kept.
std::shared_ptr<const ManifestParser::ByteTable>
ManifestParser::byteTable(std::string_view name, platform::text::Charset& charset)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const ByteTable>, std::less<>> tables;
    {
        const std::lock_guard lock(mutex);
        if (const auto found = tables.find(name); found != tables.end()) {
            return found->second;
        }
    }
    auto table = tableOf(charset);
    const std::lock_guard lock(mutex);
    if (tables.size() >= 64) {
        tables.erase(tables.begin());
    }
    tables.emplace(std::string(name), table);
    return table;
}

// Expat knows UTF-8, UTF-16, ISO-8859-1 and US-ASCII; any other declared name comes here and is
// read with the system's converter, one character's sequence at a time.
int ManifestParser::unknownEncoding(void* data, const XML_Char* name, XML_Encoding* info)
{
    auto* self = static_cast<ManifestParser*>(data);
    try {
        self->charset_ = platform::text::charsetNamed(name);
        if (!self->charset_) {
            return XML_STATUS_ERROR;
        }
        self->table_ = byteTable(name, *self->charset_);
    } catch (const std::exception&) {
        return XML_STATUS_ERROR;
    }
    if (!self->table_) {
        return XML_STATUS_ERROR;
    }
    std::copy(self->table_->begin(), self->table_->end(), info->map);
    info->data = self;
    info->convert = convert;
    info->release = nullptr;
    return XML_STATUS_OK;
}

int ManifestParser::convert(void* data, const char* bytes)
{
    auto* self = static_cast<ManifestParser*>(data);
    const auto* first = reinterpret_cast<const unsigned char*>(bytes);
    const int length = -(*self->table_)[*first];
    return self->charset_->character({first, static_cast<std::size_t>(length)});
}

std::span<std::byte> ManifestParser::buffer()
{
    void* room = failed_ ? nullptr : XML_GetBuffer(parser_.get(), static_cast<int>(chunkSize));
    if (room == nullptr) {
        failed_ = true;
        return discard_;
    }
    room_ = static_cast<const char*>(room);
    return {static_cast<std::byte*>(room), chunkSize};
}

bool ManifestParser::received(std::size_t length, bool last)
{
    if (failed_ || !reader_.parsing({room_, length})) {
        failed_ = true;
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
        if (!reader_.parsing({data, static_cast<std::size_t>(INT_MAX)}) ||
            XML_Parse(parser_.get(), data, INT_MAX, XML_FALSE) != XML_STATUS_OK) {
            failed_ = true;
            return;
        }
        data += INT_MAX;
        left -= static_cast<std::size_t>(INT_MAX);
    }
    failed_ = !reader_.parsing({data, left}) ||
              XML_Parse(parser_.get(), data, static_cast<int>(left), XML_TRUE) != XML_STATUS_OK;
    finished_ = !failed_;
}

std::string ManifestParser::identifier() const
{
    if (failed_ || !finished_ || reader_.unwanted || reader_.id.empty()) {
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
