#pragma once

#include "platform/macos/panel_answers.h"

#import <Foundation/Foundation.h>

namespace platform {

struct PanelAnswers::Store {
    // Standardized path -> the panel's NSURL.
    NSMutableDictionary* urls = [NSMutableDictionary dictionary];
};

} // namespace platform
