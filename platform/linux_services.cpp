#include "platform/linux_services.h"

#include "platform/qt_open_panel.h"

namespace platform {

Services LinuxServices::services()
{
    return Services{workspace_, mainBundle_, defaultFileManager(), accessGrants_,
                    [] { return std::make_unique<QtOpenPanel>(); }};
}

} // namespace platform
