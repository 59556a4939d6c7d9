// The declared character sets over CoreFoundation's converters (macOS offers no public ICU).
// Plain C++ against CoreFoundation's C interface.
#include "platform/text.h"

#include <CoreFoundation/CoreFoundation.h>
#include <string>
#include <vector>

namespace zarpel::platform::text {
namespace {

class CoreFoundationCharset final : public Charset {
public:
    explicit CoreFoundationCharset(CFStringEncoding encoding)
        : encoding_(encoding)
    {
    }

    // CoreFoundation makes no string of bytes that are not whole, valid sequences of the
    // encoding; a string of one UTF-16 unit, or of a surrogate pair, is one character.
    int character(std::span<const unsigned char> bytes) override
    {
        CFStringRef string =
            CFStringCreateWithBytes(kCFAllocatorDefault, bytes.data(),
                                    static_cast<CFIndex>(bytes.size()), encoding_, false);
        if (string == nullptr) {
            return -1;
        }
        int result = -1;
        const CFIndex length = CFStringGetLength(string);
        if (length == 1) {
            const UniChar unit = CFStringGetCharacterAtIndex(string, 0);
            result = unit >= 0xD800 && unit <= 0xDFFF ? -1 : unit;
        } else if (length == 2) {
            const UniChar high = CFStringGetCharacterAtIndex(string, 0);
            const UniChar low = CFStringGetCharacterAtIndex(string, 1);
            if (high >= 0xD800 && high <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF) {
                result = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        CFRelease(string);
        return result;
    }

private:
    CFStringEncoding encoding_;
};

// CoreFoundation converts a whole string at once: the chunks are kept until the last, and the
// document (bounded by the caller) is converted then.
class CoreFoundationDecoder final : public Decoder {
public:
    explicit CoreFoundationDecoder(CFStringEncoding encoding)
        : encoding_(encoding)
    {
    }

    bool decode(std::span<const unsigned char> bytes, bool last, std::string& utf8) override
    {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        if (!last) {
            return true;
        }
        CFStringRef string =
            CFStringCreateWithBytes(kCFAllocatorDefault, bytes_.data(),
                                    static_cast<CFIndex>(bytes_.size()), encoding_, false);
        bytes_.clear();
        if (string == nullptr) {
            return false;
        }
        const CFRange all = CFRangeMake(0, CFStringGetLength(string));
        // No loss byte: the conversion stops at the first character UTF-8 cannot hold (an
        // unpaired surrogate), and answers how many characters it converted.
        CFIndex size = 0;
        bool whole = CFStringGetBytes(string, all, kCFStringEncodingUTF8, 0, false, nullptr, 0,
                                      &size) == all.length;
        if (whole) {
            const std::size_t at = utf8.size();
            utf8.resize(at + static_cast<std::size_t>(size));
            whole = CFStringGetBytes(string, all, kCFStringEncodingUTF8, 0, false,
                                     reinterpret_cast<UInt8*>(utf8.data() + at), size,
                                     &size) == all.length;
            utf8.resize(at + static_cast<std::size_t>(size));
        }
        CFRelease(string);
        return whole;
    }

private:
    CFStringEncoding encoding_;
    std::vector<UInt8> bytes_;
};

// CoreFoundation takes the registry's names and their aliases, in any letter case; none when it
// knows no such encoding or cannot convert it here.
CFStringEncoding encodingNamed(std::string_view name)
{
    CFStringRef cfName =
        CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(name.data()),
                                static_cast<CFIndex>(name.size()), kCFStringEncodingASCII, false);
    if (cfName == nullptr) {
        return kCFStringEncodingInvalidId;
    }
    const CFStringEncoding encoding = CFStringConvertIANACharSetNameToEncoding(cfName);
    CFRelease(cfName);
    if (encoding == kCFStringEncodingInvalidId || !CFStringIsEncodingAvailable(encoding)) {
        return kCFStringEncodingInvalidId;
    }
    return encoding;
}

} // namespace

std::unique_ptr<Charset> charsetNamed(std::string_view name)
{
    const CFStringEncoding encoding = encodingNamed(name);
    if (encoding == kCFStringEncodingInvalidId) {
        return nullptr;
    }
    return std::make_unique<CoreFoundationCharset>(encoding);
}

std::unique_ptr<Decoder> decoderNamed(std::string_view name)
{
    const CFStringEncoding encoding = encodingNamed(name);
    if (encoding == kCFStringEncodingInvalidId) {
        return nullptr;
    }
    return std::make_unique<CoreFoundationDecoder>(encoding);
}

} // namespace zarpel::platform::text
