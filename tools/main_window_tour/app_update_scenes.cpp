#include "app_update_scenes.h"

namespace zv::tour {

QString aboutVersionSteps(const QString& shotPrefix) {
    return QStringLiteral(
               "tab:Settings;wait:500;"
               "click:appSettingsButton;until:appSettingsEntry_about;click:appSettingsEntry_about;"
               "until:aboutVersionText=Version: ;wait:300;shot:%1-about;"
               "answered:version-check;wait:300;shot:%1-answered;"
               "click:aboutCloseButton;wait:300")
        .arg(shotPrefix);
}

// A new user opens About, which starts the version check against the catalogue peer's version
// document; the tour waits for the answer and finds its line in app.log.
Scene aboutVersionScene() {
    return {
        QStringLiteral("about-version"),
        QStringLiteral("About from the App Settings menu, which runs the version check; the answer waited "
                       "for and its comparison line found in app.log; a picture before and after"),
        aboutVersionSteps(QStringLiteral("about-version-01"))};
}

}  // namespace zv::tour
