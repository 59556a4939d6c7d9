#pragma once

#include "flow/setup_app.h"
#include "platform/posix_file_manager.h"
#include "tests/support/fakes.h"

#include <memory>

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

namespace testing_support {

// A launched SetupApp over stand-in services: the real file manager, a fake workspace, bundle,
// access grants and panel. The bundle points at the project's resources unless told otherwise.
struct AppHarness {
    FakeWorkspace workspace;
    FakeBundle bundle;
    RecordingAccessGrants access;
    FakeOpenPanel::Script panel;
    SetupApp app;

    explicit AppHarness(std::optional<platform::Location> resources = projectResources());
    static platform::Location projectResources();

    QMainWindow* window() const { return app.mainWindow(); }
    template <typename T> T* find(const char* name) const { return window()->findChild<T*>(name); }
    QLabel* status() const { return find<QLabel>("status"); }
    QPushButton* installButton() const { return find<QPushButton>("installButton"); }
    QPushButton* openButton() const { return find<QPushButton>("openButton"); }
};

} // namespace testing_support
