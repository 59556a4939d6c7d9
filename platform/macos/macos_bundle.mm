#include "platform/macos/macos_bundle.h"

#include "platform/macos/cocoa_text.h"

#import <Foundation/Foundation.h>

namespace zarpel::platform {

std::optional<Location> MacMainBundle::resourceFolder()
{
    @autoreleasepool {
        NSURL* folder = [[NSBundle mainBundle] resourceURL];
        if (folder == nil || !folder.isFileURL) {
            return std::nullopt;
        }
        return Location::directory(cocoa::text(folder.path));
    }
}

} // namespace zarpel::platform
