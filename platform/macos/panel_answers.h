#pragma once

#include "platform/location.h"

#include <memory>

namespace platform {

// The URLs that the folder panel answered, kept so that access is begun and ended on the very
// URL the panel gave (the one that carries the user's grant), not on one rebuilt from its path.
// Shared by the panel and the access grants; plain C++ outside, Foundation inside.
class PanelAnswers {
public:
    PanelAnswers();
    ~PanelAnswers();
    PanelAnswers(const PanelAnswers&) = delete;
    PanelAnswers& operator=(const PanelAnswers&) = delete;

    struct Store;
    Store& store() { return *store_; }

private:
    std::unique_ptr<Store> store_;
};

} // namespace platform
