#pragma once

#include "app/qt/setup_app.h"
#include "tests/support/fakes.h"

#include <memory>

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

namespace zarpel::test_support {

// A launched SetupApp over stand-in services: the real file manager, a fake workspace, bundle
// and panel. The bundle points at the project's resources unless told otherwise.
struct AppHarness {
    FakeWorkspace workspace;
    FakeBundle bundle;
    FakeFolderPanel panel;
    SetupApp app;

    explicit AppHarness(std::optional<platform::Location> resources = projectResources());
    static platform::Location projectResources();

    QMainWindow* window() { return &app; }
    template <typename T> T* find(const char* name) { return app.findChild<T*>(name); }
    QLabel* status() { return find<QLabel>("status"); }
    QPushButton* installButton() { return find<QPushButton>("installButton"); }
    QPushButton* openButton() { return find<QPushButton>("openButton"); }
};

} // namespace zarpel::test_support
