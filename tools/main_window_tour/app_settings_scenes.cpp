#include "app_settings_scenes.h"

namespace zv::tour {

// A new user goes through the title bar's settings menu: a theme, About and General, then the logo
// as own text and as own picture, and the shorter menu of the Simulation tab.
Scene appSettingsScene() {
    return {
        QStringLiteral("app-settings"),
        QStringLiteral("the App Settings menu: Color Theme to Dream Purple, About, General, Customize Logo "
                       "with the text ACME and then with a picked SVG (a sample copied into HOME), and the "
                       "menu of the Simulation tab with four entries; a picture at each step"),
        QStringLiteral(
            "fixture:tour-logo.svg;tab:Settings;wait:500;"
            "click:appSettingsButton;until:appSettingsMenu;wait:300;shot:app-settings-01-menu;"
            "click:appSettingsEntry_colorTheme;until:themeCard_dreamPurple;wait:300;"
            "shot:app-settings-02-theme-selector;"
            "click:themeCard_dreamPurple;wait:500;shot:app-settings-03-dream-purple;"
            "click:themeSelectorOkButton;wait:400;"
            "click:appSettingsButton;until:appSettingsEntry_about;click:appSettingsEntry_about;"
            "until:aboutVersionText=Version: ;wait:300;shot:app-settings-04-about;"
            "click:aboutCloseButton;wait:300;"
            "click:appSettingsButton;until:appSettingsEntry_general;click:appSettingsEntry_general;"
            "until:generalSettingsCheckbox;wait:300;shot:app-settings-05-general;"
            "click:generalSettingsCloseButton;wait:300;"
            "click:appSettingsButton;until:appSettingsEntry_customizeLogo;"
            "click:appSettingsEntry_customizeLogo;until:customizeLogoOkButton;wait:300;"
            "shot:app-settings-06-customize-logo;"
            "click:logoOption_customText;type:customLogoTextField=ACME;wait:300;"
            "shot:app-settings-07-custom-text;click:customizeLogoOkButton;wait:500;"
            "until:logoWidget;shot:app-settings-08-acme-logo;"
            "click:appSettingsButton;until:appSettingsEntry_customizeLogo;"
            "click:appSettingsEntry_customizeLogo;until:customizeLogoOkButton;"
            "click:logoOption_customSvg;click:fileSelectorBrowseButton;until:filePickerList;"
            "pick:filePickerList=tour-logo.svg;wait:300;shot:app-settings-09-pick-logo;"
            "click:filePickerActionButton;wait:500;shot:app-settings-10-custom-image;"
            "click:customizeLogoOkButton;wait:500;shot:app-settings-11-image-logo;"
            "tab:Simulation;wait:300;click:appSettingsButton;until:appSettingsMenu;wait:300;"
            "shot:app-settings-12-simulation-menu;click:appSettingsMenuOverlay;wait:300")};
}

}  // namespace zv::tour
