#pragma once

#include <cstdint>

namespace zarpel {

// The outcome of an installation: how many manifest files the call created, and how many of the
// add-in's manifests were found already installed and left in place.
struct SetupResult {
    std::int64_t installed = 0;
    std::int64_t preserved = 0;

    bool operator==(const SetupResult&) const = default;
};

} // namespace zarpel
