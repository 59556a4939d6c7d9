#include "platform/macos/macos_access_grants.h"

#include "platform/macos/macos_open_panel_cocoa.h"

#import <Foundation/Foundation.h>

namespace platform {
namespace {

NSURL* grantedURL(const Location& location)
{
    const auto* grant = dynamic_cast<const PanelGrant*>(location.grant());
    return grant != nullptr ? grant->url.get() : nil;
}

} // namespace

bool SecurityScopedAccessGrants::startAccessingSecurityScopedResource(const Location& location)
{
    NSURL* url = grantedURL(location);
    return url != nil && [url startAccessingSecurityScopedResource];
}

void SecurityScopedAccessGrants::stopAccessingSecurityScopedResource(const Location& location)
{
    [grantedURL(location) stopAccessingSecurityScopedResource];
}

} // namespace platform
