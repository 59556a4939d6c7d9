#include "platform/text.h"

#include <array>
#include <stdexcept>

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace zarpel::platform::text {
namespace {

bool isWhiteSpaceOrNewline(UChar32 c)
{
    if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85) {
        return true;
    }
    const auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

[[noreturn]] void notUTF8()
{
    throw std::invalid_argument("The text is not UTF-8.");
}

void checkUTF8(std::string_view text)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        UChar32 c;
        U8_NEXT(s, at, length, c);
        if (c < 0) {
            notUTF8();
        }
    }
}

} // namespace

std::string trimmingWhiteSpace(std::string_view text)
{
    checkUTF8(text);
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
    return std::string(
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

// The root locale ("") gives the default mapping, whatever ICU's default locale is.
std::string lowercased(std::string_view text)
{
    checkUTF8(text);
    std::string result;
    result.reserve(text.size());
    icu::StringByteSink<std::string> sink(&result);
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToLower("", 0,
                              icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                              sink, nullptr, status);
    if (status == U_MEMORY_ALLOCATION_ERROR) {
        throw std::bad_alloc();
    }
    if (U_FAILURE(status)) {
        notUTF8();
    }
    return result;
}

namespace {

class ICUCharset final : public Charset {
public:
    explicit ICUCharset(UConverter* converter)
        : converter_(converter)
    {
    }
    ~ICUCharset() override { ucnv_close(converter_); }
    ICUCharset(const ICUCharset&) = delete;
    ICUCharset& operator=(const ICUCharset&) = delete;

    int character(std::span<const unsigned char> bytes) override
    {
        ucnv_resetToUnicode(converter_);
        UChar units[4];
        UChar* target = units;
        const auto* source = reinterpret_cast<const char*>(bytes.data());
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(converter_, &target, units + 4, &source, source + bytes.size(), nullptr,
                       true, &status);
        const auto length = static_cast<int32_t>(target - units);
        if (U_FAILURE(status) || length == 0) {
            return -1;
        }
        int32_t at = 0;
        UChar32 c;
        U16_NEXT(units, at, length, c);
        return at == length && !U_IS_SURROGATE(c) ? static_cast<int>(c) : -1;
    }

private:
    UConverter* converter_;
};

// Converts through UTF-16 in a pivot of its own, kept from chunk to chunk with the converters'
// state, as ucnv_convertEx does.
class ICUDecoder final : public Decoder {
public:
    ICUDecoder(UConverter* from, UConverter* utf8)
        : from_(from)
        , utf8_(utf8)
    {
    }
    ~ICUDecoder() override
    {
        ucnv_close(from_);
        ucnv_close(utf8_);
    }
    ICUDecoder(const ICUDecoder&) = delete;
    ICUDecoder& operator=(const ICUDecoder&) = delete;

    bool decode(std::span<const unsigned char> bytes, bool last, std::string& utf8) override
    {
        const auto* source = reinterpret_cast<const char*>(bytes.data());
        const char* end = source + bytes.size();
        for (;;) {
            std::array<char, 4096> chunk{};
            char* target = chunk.data();
            UErrorCode status = U_ZERO_ERROR;
            ucnv_convertEx(utf8_, from_, &target, chunk.data() + chunk.size(), &source, end,
                           pivot_.data(), &pivotSource_, &pivotTarget_,
                           pivot_.data() + pivot_.size(), false, last ? 1 : 0, &status);
            utf8.append(chunk.data(), static_cast<std::size_t>(target - chunk.data()));
            if (status == U_BUFFER_OVERFLOW_ERROR) {
                continue;
            }
            if (status == U_MEMORY_ALLOCATION_ERROR) {
                throw std::bad_alloc();
            }
            return U_SUCCESS(status);
        }
    }

private:
    UConverter* from_;
    UConverter* utf8_;
    std::array<UChar, 1024> pivot_{};
    UChar* pivotSource_ = pivot_.data();
    UChar* pivotTarget_ = pivot_.data();
};

// A converter that stops at the first byte or character it cannot convert, or nullptr.
UConverter* stoppingConverter(std::string_view name)
{
    // An empty name would open ICU's default converter.
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        return nullptr;
    }
    const std::string terminated(name);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(terminated.c_str(), &status);
    if (U_FAILURE(status) || converter == nullptr) {
        return nullptr;
    }
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFallback(converter, false);
    if (U_FAILURE(status)) {
        ucnv_close(converter);
        return nullptr;
    }
    return converter;
}

} // namespace

// ICU's converters take the registry's names and their aliases, in any letter case. Nothing is
// substituted: a byte with no mapping is an error, as is a sequence cut short.
std::unique_ptr<Charset> charsetNamed(std::string_view name)
{
    UConverter* converter = stoppingConverter(name);
    return converter == nullptr ? nullptr : std::make_unique<ICUCharset>(converter);
}

std::unique_ptr<Decoder> decoderNamed(std::string_view name)
{
    UConverter* from = stoppingConverter(name);
    if (from == nullptr) {
        return nullptr;
    }
    UConverter* utf8 = stoppingConverter("UTF-8");
    if (utf8 == nullptr) {
        ucnv_close(from);
        return nullptr;
    }
    return std::make_unique<ICUDecoder>(from, utf8);
}

} // namespace zarpel::platform::text
