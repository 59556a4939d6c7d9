#include "engine/manifest_parser.h"
#include "engine/setup_failure.h"
#include "engine/zarpel_setup.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <random>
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
        // Such a byte alone is no character in a set with shifts (ISO-2022-JP's escape, HZ's
        // tilde, UTF-7's plus): what follows depends on what came before, which no table says.
        if (byte < 0x80 && character < 0) {
            return nullptr;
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

// The names expat reads itself, in any letter case.
bool knownToExpat(std::string_view name)
{
    constexpr std::array<std::string_view, 6> known{"UTF-8",    "UTF-16",     "UTF-16BE",
                                                    "UTF-16LE", "ISO-8859-1", "US-ASCII"};
    return std::ranges::any_of(known, [&](std::string_view each) {
        return each.size() == name.size() &&
               std::equal(each.begin(), each.end(), name.begin(), [](char a, char b) {
                   return a == (b >= 'a' && b <= 'z' ? static_cast<char>(b - 'a' + 'A') : b);
               });
    });
}

// The characters an XML declaration is written in, from EBCDIC's bytes, the same in each of its
// code pages; 0 for any other byte.
char fromEBCDIC(unsigned char byte)
{
    static const std::array<char, 256> table = [] {
        std::array<char, 256> ascii{};
        const auto letters = [&](unsigned char from, char first, int count) {
            for (int i = 0; i < count; ++i) {
                ascii[static_cast<std::size_t>(from) + static_cast<std::size_t>(i)] =
                    static_cast<char>(first + i);
            }
        };
        letters(0x81, 'a', 9);
        letters(0x91, 'j', 9);
        letters(0xA2, 's', 8);
        letters(0xC1, 'A', 9);
        letters(0xD1, 'J', 9);
        letters(0xE2, 'S', 8);
        letters(0xF0, '0', 10);
        for (const auto& [byte, c] :
             std::initializer_list<std::pair<unsigned char, char>>{{0x40, ' '},
                                                                   {0x05, '\t'},
                                                                   {0x0D, '\r'},
                                                                   {0x15, '\n'},
                                                                   {0x25, '\n'},
                                                                   {0x4C, '<'},
                                                                   {0x6F, '?'},
                                                                   {0x6E, '>'},
                                                                   {0x7E, '='},
                                                                   {0x7F, '"'},
                                                                   {0x7D, '\''},
                                                                   {0x60, '-'},
                                                                   {0x6D, '_'},
                                                                   {0x4B, '.'},
                                                                   {0x7A, ':'}}) {
            ascii[byte] = c;
        }
        return ascii;
    }();
    return table[byte];
}

bool isXMLSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The name in an XML declaration's encoding="..." (or '...'), or none. `declaration` runs from
// "<?xml" to "?>".
std::string_view declaredName(std::string_view declaration)
{
    for (std::size_t at = declaration.find("encoding"); at != std::string_view::npos;
         at = declaration.find("encoding", at + 1)) {
        std::size_t next = at + 8;
        while (next < declaration.size() && isXMLSpace(declaration[next])) {
            ++next;
        }
        if (next >= declaration.size() || declaration[next] != '=') {
            continue;
        }
        ++next;
        while (next < declaration.size() && isXMLSpace(declaration[next])) {
            ++next;
        }
        if (next >= declaration.size() || (declaration[next] != '"' && declaration[next] != '\'')) {
            continue;
        }
        const std::size_t end = declaration.find(declaration[next], next + 1);
        if (end == std::string_view::npos) {
            return {};
        }
        return declaration.substr(next + 1, end - next - 1);
    }
    return {};
}

// The longest beginning of a document looked at for its declaration.
constexpr std::size_t declarationLimit = 1024;

} // namespace

namespace detail {

namespace {

struct FreedParser {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

thread_local std::unique_ptr<XML_ParserStruct, FreedParser> spareParser;

// The salt of expat's hash tables (which keeps a document from choosing names that collide),
// drawn once for the process: without one, expat draws its own from the system for every parser
// and every reset, one system call for each entry of the survey.
unsigned long hashSalt()
{
    static const unsigned long salt = [] {
        std::random_device random;
        unsigned long drawn = 0;
        while (drawn == 0) { // expat takes 0 for "none set"
            drawn = static_cast<unsigned long>((std::uint64_t{random()} << 32U) | random());
        }
        return drawn;
    }();
    return salt;
}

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
    XML_SetHashSalt(parser_.get(), hashSalt());
    XML_SetUnknownEncodingHandler(parser_.get(), unknownEncoding, this);
    reader_.attach(parser_.get(), wanted);
}

// Expat reads UTF-8, UTF-16, ISO-8859-1 and US-ASCII itself, and a set that a table of first
// bytes can say through unknownEncoding. Any other set that the system can convert is decoded
// here, and expat reads the UTF-8: UTF-32 and EBCDIC, told by their first bytes (expat would
// take them for broken UTF-16 or UTF-8 before it read their declaration; GB18030 by its byte
// order mark likewise), and a declared set
// that no table can say (GB18030, ISO-2022-JP). Answers false while the bytes so far cannot
// tell.
bool ManifestParser::choose(std::string_view start, bool last)
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(start[i]); };
    const auto converting = [&](std::string_view name, std::size_t skip) {
        decoder_ = platform::text::decoderNamed(name);
        // Told the bytes are UTF-8, expat reads no declared name (nor any table) from them.
        if (decoder_ && XML_SetEncoding(parser_.get(), "UTF-8") == XML_STATUS_OK) {
            skip_ = skip;
            reading_ = Reading::converted;
        }
        return true;
    };
    const bool more = !last && start.size() < declarationLimit;
    reading_ = Reading::expat;
    if (start.size() < 4) {
        if (more) {
            reading_ = Reading::undecided;
        }
        return !more;
    }
    const std::uint32_t first = (std::uint32_t{at(0)} << 24) | (std::uint32_t{at(1)} << 16) |
                                (std::uint32_t{at(2)} << 8) | at(3);
    try {
        switch (first) {
        case 0x0000FEFF:
            return converting("UTF-32BE", 4);
        case 0xFFFE0000:
            return converting("UTF-32LE", 4);
        case 0x0000003C:
            return converting("UTF-32BE", 0);
        case 0x3C000000:
            return converting("UTF-32LE", 0);
        case 0x84319533:
            // GB18030's own byte order mark (U+FEFF in its four bytes).
            return converting("GB18030", 4);
        case 0x4C6FA794: {
            // "<?xm" in EBCDIC: its declaration names the code page.
            std::string declaration;
            for (std::size_t i = 0; i < start.size() && i < declarationLimit; ++i) {
                declaration += fromEBCDIC(at(i));
                if (declaration.ends_with("?>")) {
                    const std::string_view name = declaredName(declaration);
                    return name.empty() || converting(name, 0);
                }
            }
            reading_ = more ? Reading::undecided : Reading::expat;
            return !more;
        }
        default:
            break;
        }
        if (!start.starts_with("<?xml")) {
            if (more && std::string_view("<?xml").starts_with(start)) {
                reading_ = Reading::undecided;
                return false;
            }
            return true;
        }
        const std::size_t end = start.substr(0, declarationLimit).find("?>");
        if (end == std::string_view::npos) {
            reading_ = more ? Reading::undecided : Reading::expat;
            return !more;
        }
        const std::string name(declaredName(start.substr(0, end + 2)));
        if (name.empty() || knownToExpat(name)) {
            return true;
        }
        charset_ = platform::text::charsetNamed(name);
        if (charset_) {
            table_ = byteTable(name, *charset_);
            if (!table_) {
                converting(name, 0);
            }
        }
    } catch (const std::exception&) {
        // The system's converter failed (out of memory): expat's own reading fails in turn.
        reading_ = Reading::expat;
        decoder_.reset();
    }
    return true;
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
        // The set the declaration names was opened when the document's start was looked at.
        if (!self->table_) {
            self->charset_ = platform::text::charsetNamed(name);
            if (!self->charset_) {
                return XML_STATUS_ERROR;
            }
            self->table_ = byteTable(name, *self->charset_);
        }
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
    if (reading_ == Reading::converted && !failed_) {
        raw_.resize(chunkSize);
        room_ = reinterpret_cast<const char*>(raw_.data());
        return raw_;
    }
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
    if (failed_) {
        return false;
    }
    std::string_view chunk(room_, length);
    if (reading_ == Reading::undecided) {
        // Until the start tells how to read, the bytes are held here, unparsed.
        const bool held = !held_.empty();
        if (held) {
            held_.append(chunk);
        }
        const std::string_view start = held ? std::string_view(held_) : chunk;
        if (!choose(start, last)) {
            if (!held) {
                held_.assign(chunk);
            }
            return true;
        }
        if (reading_ == Reading::converted) {
            return decoded(start.substr(std::min(skip_, start.size())), last);
        }
        if (held) {
            const bool parsed = parse(start, last);
            held_.clear();
            return parsed;
        }
    } else if (reading_ == Reading::converted) {
        return decoded(chunk, last);
    }
    if (!reader_.parsing(chunk)) {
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
    choose({data, left}, true);
    if (reading_ == Reading::converted) {
        const std::size_t skip = std::min(skip_, left);
        decoded({data + skip, left - skip}, true);
        return;
    }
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

bool ManifestParser::parse(std::string_view text, bool last)
{
    if (!reader_.parsing(text) ||
        XML_Parse(parser_.get(), text.data(), static_cast<int>(text.size()),
                  last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
        failed_ = true;
        return false;
    }
    finished_ = last;
    return true;
}

// The text is bounded as the bytes are: no more of it than an entry may have bytes.
bool ManifestParser::decoded(std::string_view bytes, bool last)
{
    text_.clear();
    try {
        if (!decoder_->decode({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()},
                              last, text_)) {
            failed_ = true;
            return false;
        }
    } catch (const std::exception&) {
        failed_ = true;
        return false;
    }
    decodedSize_ += text_.size();
    if (decodedSize_ > sizeLimit) {
        failed_ = true;
        return false;
    }
    return parse(text_, last);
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
