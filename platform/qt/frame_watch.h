#pragma once

#include <functional>

class QObject;

namespace zarpel::platform {

// Qt learns of the frame a window manager draws from a property that the manager sets, which no
// event of the window's need follow. So besides the events that come with the framing, a window
// looks for it: `look` is called every 100 ms, while `owner` lives, until it answers true, for
// ten seconds at most.
void lookForFrame(QObject* owner, std::function<bool()> look);

} // namespace zarpel::platform
