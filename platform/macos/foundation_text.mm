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

// The run of U+FEFF that begins `text`. Neither Foundation can be trusted to keep it when it
// decodes, so both operations keep it here, outside Foundation: it is not white space, and
// lower-casing leaves it as it is.
std::string_view leadingMarks(std::string_view text)
{
    std::size_t size = 0;
    while (text.substr(size).starts_with(cocoa::byteOrderMark)) {
        size += cocoa::byteOrderMark.size();
    }
    return text.substr(0, size);
}

NSCharacterSet* whiteSpace()
{
    return [NSCharacterSet whitespaceAndNewlineCharacterSet];
}

// `string` without the white space at its end.
NSString* trimmingEnd(NSString* string)
{
    const NSRange last = [string rangeOfCharacterFromSet:[whiteSpace() invertedSet]
                                                 options:NSBackwardsSearch];
    return last.location == NSNotFound ? @"" : [string substringToIndex:NSMaxRange(last)];
}

} // namespace

std::string trimmingWhiteSpace(std::string_view text)
{
    @autoreleasepool {
        const std::string_view marks = leadingMarks(text);
        NSString* rest = fromUTF8(text.substr(marks.size()));
        if (marks.empty()) {
            return cocoa::text([rest stringByTrimmingCharactersInSet:whiteSpace()]);
        }
        // The marks begin the text, so white space after them is inside it.
        return std::string(marks) + cocoa::text(trimmingEnd(rest));
    }
}

// lowercaseString is Foundation's canonical mapping, documented as independent of the locale.
std::string lowercased(std::string_view text)
{
    @autoreleasepool {
        const std::string_view marks = leadingMarks(text);
        return std::string(marks) +
               cocoa::text([fromUTF8(text.substr(marks.size())) lowercaseString]);
    }
}

} // namespace zarpel::platform::text
