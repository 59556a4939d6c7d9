// The declared character sets over CoreFoundation's converters (macOS offers no public ICU).
// Plain C++ against CoreFoundation's C interface.
#include "platform/text.h"

#include <CoreFoundation/CoreFoundation.h>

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

} // namespace

// CoreFoundation takes the registry's names and their aliases, in any letter case.
std::unique_ptr<Charset> charsetNamed(std::string_view name)
{
    CFStringRef cfName =
        CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(name.data()),
                                static_cast<CFIndex>(name.size()), kCFStringEncodingASCII, false);
    if (cfName == nullptr) {
        return nullptr;
    }
    const CFStringEncoding encoding = CFStringConvertIANACharSetNameToEncoding(cfName);
    CFRelease(cfName);
    if (encoding == kCFStringEncodingInvalidId || !CFStringIsEncodingAvailable(encoding)) {
        return nullptr;
    }
    return std::make_unique<CoreFoundationCharset>(encoding);
}

} // namespace zarpel::platform::text
