#include "platform/macos/cocoa_text.h"
#include "platform/text.h"

#import <Foundation/Foundation.h>
#include <stdexcept>

namespace zarpel::platform::text {
namespace {

NSString* fromUTF8(std::string_view text)
{
    NSString* string = cocoa::text(text);
    if (string == nil) {
        throw std::invalid_argument("The text is not UTF-8.");
    }
    return string;
}

} // namespace

std::string trimmingWhiteSpace(std::string_view text)
{
    @autoreleasepool {
        return cocoa::text([fromUTF8(text)
            stringByTrimmingCharactersInSet:[NSCharacterSet whitespaceAndNewlineCharacterSet]]);
    }
}

// lowercaseString is Foundation's canonical mapping, documented as independent of the locale.
std::string lowercased(std::string_view text)
{
    @autoreleasepool {
        return cocoa::text([fromUTF8(text) lowercaseString]);
    }
}

} // namespace zarpel::platform::text
