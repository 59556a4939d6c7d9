#include "platform/macos/macos_access_grants.h"

#include "platform/macos/cocoa_text.h"
#include "platform/macos/panel_answers_store.h"

#import <Foundation/Foundation.h>

namespace platform {
namespace {

// The panel's own URL for the location, or, for one the panel never answered, a file URL.
NSURL* urlFor(PanelAnswers& answers, const Location& location)
{
    NSURL* answered =
        [answers.store().urls objectForKey:cocoa::text(location.standardized().path())];
    return answered != nil ? answered : cocoa::fileURL(location);
}

} // namespace

bool SecurityScopedAccessGrants::startAccessingSecurityScopedResource(const Location& location)
{
    @autoreleasepool {
        return [urlFor(*answers_, location) startAccessingSecurityScopedResource];
    }
}

void SecurityScopedAccessGrants::stopAccessingSecurityScopedResource(const Location& location)
{
    @autoreleasepool {
        [urlFor(*answers_, location) stopAccessingSecurityScopedResource];
    }
}

PanelAnswers::PanelAnswers()
    : store_(std::make_unique<Store>())
{
}

PanelAnswers::~PanelAnswers() = default;

} // namespace platform
