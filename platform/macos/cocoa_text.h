#pragma once

#include "platform/location.h"
#include "platform/macos/strong.h"

#import <Foundation/Foundation.h>
#include <string>
#include <string_view>

// Conversions between the plain C++ types of the platform interfaces and Foundation's.
namespace zarpel::platform::cocoa {

inline NSString* text(std::string_view value)
{
    return autoreleased([[NSString alloc] initWithBytes:value.data()
                                                 length:value.size()
                                               encoding:NSUTF8StringEncoding]);
}

inline std::string text(NSString* value)
{
    const char* bytes = value.UTF8String;
    return bytes != nullptr ? std::string(bytes) : std::string();
}

inline NSURL* fileURL(const Location& location)
{
    return [NSURL fileURLWithPath:text(location.path()) isDirectory:location.isDirectory()];
}

} // namespace zarpel::platform::cocoa
