#include "app_settings_scenes.h"

namespace zv::tour {

namespace {

// Opens the Customize Logo dialog from the settings menu.
const char kOpenCustomizeLogo[] =
    "click:appSettingsButton;until:appSettingsEntry_customizeLogo;"
    "click:appSettingsEntry_customizeLogo;until:customizeLogoOkButton;wait:300;";

// Picks a file of the home folder for the custom image card (the card chosen first).
QString pickLogoFile(const QString& name) {
    return QStringLiteral(
               "click:logoOption_customSvg;click:fileSelectorBrowseButton;until:filePickerList;"
               "pick:filePickerList=%1;click:filePickerActionButton;wait:500;")
        .arg(name);
}

}  // namespace

// A new user goes through the title bar's settings menu: a theme, About (whose version check
// fails first and finds a newer version when run again) and General, each left open by a stray
// click beside it and closed with Escape, then the logo as own text (typed straight into its
// field), a broken and a good own picture, and Options from the Tools tab, the same way.
Scene appSettingsScene() {
    Scene scene{
        QStringLiteral("app-settings"),
        QStringLiteral(
            "the App Settings menu: Color Theme to Dream Purple; About with a failed version check "
            "and, run again, a newer version, kept open by a click outside it, closed with Escape "
            "and its close button; General kept open by a click outside it, closed with Escape; "
            "Customize Logo with the text ACME typed into its field, a malformed SVG and then a good "
            "one picked (the message goes), reopened clean; Options kept open by a click outside it, "
            "closed with Escape; the menu of the Simulation tab with four entries; a picture at "
            "each step"),
        QStringLiteral(
            "fixture:tour-logo.svg;fixture:tour-broken-logo.svg;tab:Settings;wait:500;"
            "click:appSettingsButton;until:appSettingsMenu;wait:300;shot:app-settings-01-menu;"
            "click:appSettingsEntry_colorTheme;until:themeCard_dreamPurple;wait:300;"
            "shot:app-settings-02-theme-selector;"
            "click:themeCard_dreamPurple;wait:500;shot:app-settings-03-dream-purple;"
            "click:themeSelectorOkButton;wait:400;"
            "click:appSettingsButton;until:appSettingsEntry_about;click:appSettingsEntry_about;"
            "until:aboutVersionText=Version: ;until:aboutUpdateText=Could not check;wait:300;"
            "shot:app-settings-04-about-check-failed;click:navigator-route=-560,0;wait:300;"
            "until:aboutVersionText=Version: ;key:Escape;wait:300;"
            "refresh:version-check;"
            "click:appSettingsButton;until:appSettingsEntry_about;click:appSettingsEntry_about;"
            "until:aboutUpdateText=A newer version is available;wait:300;"
            "shot:app-settings-05-about-newer-version;click:aboutCloseButton;wait:300;"
            "click:appSettingsButton;until:appSettingsEntry_general;click:appSettingsEntry_general;"
            "until:generalSettingsCheckbox;wait:300;shot:app-settings-06-general;"
            "click:navigator-route=-560,0;wait:300;until:generalSettingsCheckbox;"
            "shot:app-settings-06b-general-after-click-outside;key:Escape;wait:300;") +
            QString::fromLatin1(kOpenCustomizeLogo) +
            QStringLiteral("shot:app-settings-07-customize-logo;"
                           "type:customLogoTextField=ACME;wait:300;"
                           "shot:app-settings-08-custom-text;click:customizeLogoOkButton;wait:500;"
                           "until:logoWidget;shot:app-settings-09-acme-logo;") +
            QString::fromLatin1(kOpenCustomizeLogo) + pickLogoFile(QStringLiteral("tour-broken-logo.svg")) +
            QStringLiteral("until:customizeLogoError=SVG file cannot be read;"
                           "shot:app-settings-10-malformed-svg;") +
            pickLogoFile(QStringLiteral("tour-logo.svg")) +
            QStringLiteral("shot:app-settings-11-good-svg-after-malformed;key:Escape;wait:300;") +
            QString::fromLatin1(kOpenCustomizeLogo) + QStringLiteral("shot:app-settings-12-reopened-clean;") +
            pickLogoFile(QStringLiteral("tour-logo.svg")) +
            QStringLiteral("click:customizeLogoOkButton;wait:500;shot:app-settings-13-image-logo;"
                           "tab:Tools;until:optionsButton;scroll:optionsButton;click:optionsButton;"
                           "until:optionsImageFormatDropdown;wait:300;shot:app-settings-14-options;"
                           "click:navigator-route=-560,0;wait:300;until:optionsImageFormatDropdown;"
                           "key:Escape;wait:300;shot:app-settings-15-options-closed;"
                           "tab:Simulation;wait:300;click:appSettingsButton;until:appSettingsMenu;wait:300;"
                           "shot:app-settings-16-simulation-menu;click:appSettingsMenuOverlay;wait:300")};
    // The version document fails three times (the check's three attempts), then answers.
    scene.catalogueFaults =
        QStringLiteral(R"({"path": "/.zantriviewer/.version_info.json", "status": 503, "count": 3})");
    return scene;
}

// The first screen as a new user meets it: the start-up camera selection with the default logo,
// then, after an own SVG logo was saved, shown again with that logo; "Don't show again" ticked
// beside the logo; the run ends through quit with the dialog still open.
Scene startupDialogScene() {
    Scene scene{
        QStringLiteral("startup-dialog"),
        QStringLiteral("the start-up Camera Selection dialog with the default logo, a camera's whole name "
                       "under the pointer, closed with Escape; an own "
                       "SVG logo saved through Customize Logo; the dialog shown again with that logo and "
                       "\"Don't show again\" ticked beside it; quit with the dialog open"),
        QStringLiteral("fixture:tour-logo.svg;until:camera-selection-grid;wait:500;"
                       "shot:startup-dialog-01-default-logo;hover:camera-selection-button;"
                       "until:customHoverTooltipBubble;shot:startup-dialog-01b-whole-name;"
                       "key:Escape;wait:300;") +
            QString::fromLatin1(kOpenCustomizeLogo) + pickLogoFile(QStringLiteral("tour-logo.svg")) +
            QStringLiteral("click:customizeLogoOkButton;wait:500;"
                           "show:camera-selection;until:camera-selection-grid;wait:500;"
                           "shot:startup-dialog-02-custom-logo;"
                           "click:camera-selection-dont-show-label;wait:300;"
                           "shot:startup-dialog-03-dont-show-ticked;quit")};
    scene.startupCameraDialog = true;
    return scene;
}

// A settings file the user may not read (its permissions were changed by hand or by another
// program): the window starts with the default theme, not the file's Dream Purple, and its warning
// says that the file cannot be read, why, and that the defaults are in use.
Scene unreadableSettingsScene() {
    Scene scene{
        QStringLiteral("unreadable-settings"),
        QStringLiteral("a settings file that cannot be read: the warning naming the file, the reason "
                       "and the default settings, over the window in its default theme; the theme "
                       "selector then"),
        QStringLiteral("until:snackbar-text=Settings file ;wait:500;shot:unreadable-settings-01-warning;"
                       "click:appSettingsButton;until:appSettingsEntry_colorTheme;"
                       "click:appSettingsEntry_colorTheme;until:themeCard_dreamPurple;wait:300;"
                       "shot:unreadable-settings-02-theme-selector;key:Escape;wait:300")};
    scene.unreadableSettingsFile = true;
    return scene;
}

}  // namespace zv::tour
