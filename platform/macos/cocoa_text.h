#pragma once

#include "platform/location.h"
#include "platform/macos/strong.h"

#import <Foundation/Foundation.h>
#include <string>
#include <string_view>

// Conversions between the plain C++ types of the platform interfaces and Foundation's.
namespace zarpel::platform::cocoa {

// U+FEFF in UTF-8. Foundation takes a leading one for a byte order mark and drops it when it
// decodes text (Apple's from UTF-8 bytes, GNUstep's from UTF-8 bytes and UTF-16 units alike).
inline constexpr std::string_view byteOrderMark = "\xef\xbb\xbf";

// UTF-8 to Foundation by length, so that NULs stay; nil when it is not UTF-8. Leading U+FEFFs
// are decoded apart from the rest and put back as characters, which no decoding drops.
inline NSString* text(std::string_view value)
{
    std::size_t marks = 0;
    while (value.substr(marks * byteOrderMark.size()).starts_with(byteOrderMark)) {
        ++marks;
    }
    value.remove_prefix(marks * byteOrderMark.size());
    NSString* rest = autoreleased([[NSString alloc] initWithBytes:value.data()
                                                           length:value.size()
                                                         encoding:NSUTF8StringEncoding]);
    if (marks == 0 || rest == nil) {
        return rest;
    }
    NSMutableString* whole = [NSMutableString string];
    for (std::size_t i = 0; i < marks; ++i) {
        [whole appendFormat:@"%C", static_cast<unichar>(0xfeff)];
    }
    [whole appendString:rest];
    return whole;
}

// Foundation to UTF-8, every character: the bytes by their length, never up to a NUL.
inline std::string text(NSString* value)
{
    NSData* bytes = [value dataUsingEncoding:NSUTF8StringEncoding];
    return bytes != nil ? std::string(static_cast<const char*>(bytes.bytes), bytes.length)
                        : std::string();
}

inline NSURL* fileURL(const Location& location)
{
    return [NSURL fileURLWithPath:text(location.path()) isDirectory:location.isDirectory()];
}

} // namespace zarpel::platform::cocoa
