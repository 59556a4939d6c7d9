#include "flow/setup_app.h"
#include "settings.h"

void SetupApp::openPowerPoint()
{
    const auto application = services.workspace.urlForApplication(powerPointBundleIdentifier);
    if (!application) {
        return;
    }
    services.workspace.openApplication(*application);
}

void SetupApp::openHelp()
{
    services.workspace.openURL(settings::helpPageURL);
}
