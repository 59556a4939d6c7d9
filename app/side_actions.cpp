#include "app/setup_app.h"
#include "settings.h"

void SetupApp::openPowerPoint()
{
    const auto application = services_.workspace.urlForApplication(powerPointBundleIdentifier);
    if (!application) {
        return;
    }
    services_.workspace.openApplication(*application);
}

void SetupApp::openHelp()
{
    services_.workspace.openURL(settings::helpPageURL);
}
