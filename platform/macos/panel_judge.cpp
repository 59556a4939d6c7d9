#include "platform/macos/panel_judge.h"

namespace zarpel::platform {

bool PanelJudge::accepts(const std::string& path) noexcept
{
    refusal_.clear();
    if (failure_) {
        return false;
    }
    try {
        auto refused = question_.validate(Location::directory(path));
        if (!refused) {
            return true;
        }
        refusal_ = std::move(*refused);
    } catch (...) {
        failure_ = std::current_exception();
    }
    return false;
}

} // namespace zarpel::platform
