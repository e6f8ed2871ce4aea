#include "stored_file_scenes.h"

namespace zv::tour {

namespace {

const char kStoredFilesOpenLogo[] =
    "click:appSettingsButton;until:appSettingsEntry_customizeLogo;"
    "click:appSettingsEntry_customizeLogo;until:customizeLogoOkButton;wait:300;"
    "click:logoOption_customSvg;click:fileSelectorBrowseButton;until:filePickerList;"
    "pick:filePickerList=tour-logo.svg;click:filePickerActionButton;wait:500;";

}  // namespace

QList<Scene> storedFileScenes() {
    // A named pipe where QSettings would look for the organisation's settings, put there before the
    // start, and one made at the settings' lock while the window runs: the window starts, the theme
    // changes at once, and the warning says the settings are not saved and why.
    Scene lock{
        QStringLiteral("settings-lock-not-regular"),
        QStringLiteral("a named pipe at ~/.config/ZantriViewer.ini before the start and at the settings' "
                       "lock file while the window runs: the start goes on, Dream Purple applies, and the "
                       "warning says the settings cannot be saved, naming the lock and what it is"),
        QStringLiteral(
            "tab:Settings;wait:500;shot:settings-lock-01-started;"
            "swap:fifo=.config/ZantriViewer/ZantriViewer.ini.lock;"
            "click:appSettingsButton;until:appSettingsEntry_colorTheme;click:appSettingsEntry_colorTheme;"
            "until:themeCard_dreamPurple;wait:300;click:themeCard_dreamPurple;wait:300;"
            "click:themeSelectorOkButton;until:snackbar-text=Cannot save the settings to ;wait:500;"
            "shot:settings-lock-02-not-saved")};
    lock.beforeStart = QStringLiteral("swap:fifo=.config/ZantriViewer.ini");

    // What an earlier version's lock left when its program died: a stale settings lock, a stale helper
    // beside it and a named pipe one helper deeper. The window starts, and a theme change applies and
    // is saved (the settings file's lines go to standard output). Then the settings file is turned into
    // a named pipe while the window runs: the next theme change applies all the same, and the warning
    // says once that the run keeps its changes in memory.
    Scene staleChain{
        QStringLiteral("settings-stale-lock-chain"),
        QStringLiteral(
            "an earlier version's stale settings lock and its stale helper, with a named pipe one "
            "helper deeper, put there before the start: the start goes on and Dream Purple applies "
            "and is saved; the settings file then made a named pipe: Mountain Green applies, and "
            "the warning says once that the run keeps its changes in memory"),
        QStringLiteral(
            "tab:Settings;wait:500;shot:stale-lock-01-started;"
            "click:appSettingsButton;until:appSettingsEntry_colorTheme;click:appSettingsEntry_colorTheme;"
            "until:themeCard_dreamPurple;wait:300;click:themeCard_dreamPurple;wait:300;"
            "click:themeSelectorOkButton;wait:500;saved:settings;shot:stale-lock-02-saved;"
            "swap:fifo=.config/ZantriViewer/ZantriViewer.ini;"
            "click:appSettingsButton;until:appSettingsEntry_colorTheme;click:appSettingsEntry_colorTheme;"
            "until:themeCard_mountainGreen;wait:300;click:themeCard_mountainGreen;wait:300;"
            "click:themeSelectorOkButton;until:snackbar-text=This run keeps its changes in memory;wait:500;"
            "shot:stale-lock-03-kept-in-memory")};
    staleChain.beforeStart = QStringLiteral(
        "swap:stale-lock=.config/ZantriViewer/ZantriViewer.ini.lock;"
        "swap:stale-lock=.config/ZantriViewer/ZantriViewer.ini.lock.rmlock;"
        "swap:fifo=.config/ZantriViewer/ZantriViewer.ini.lock.rmlock.rmlock");

    // Links that lead round in a loop where the profiles and the first rotated log are kept, with an
    // app.log due for rotation: the warning says the rotation is refused and why, the USB camera's
    // profile panel says why no profiles are read, and both links stay as they are.
    Scene loops{
        QStringLiteral("stored-files-link-loops"),
        QStringLiteral("symbolic-link loops at profiles.json and app.log.1 and an app.log over its rotation "
                       "size, put there before the start: the warning saying the rotation is refused and "
                       "why, the USB camera chosen and its profile panel naming the loop"),
        QStringLiteral(
            "until:snackbar-text=Log rotation refused: ;wait:500;shot:link-loops-01-rotation-refused;"
            "tab:Settings;select:/dev/video0;until:snackbar-text=Failed to read profiles: ;"
            "until:osProfileDropdown=Error: ;wait:500;shot:link-loops-02-profiles-refused")};
    loops.beforeStart = QStringLiteral(
        "swap:oversized=.local/share/ZantriViewer/linux/logs/app.log;"
        "swap:loop=.local/share/ZantriViewer/linux/logs/app.log.1;"
        "swap:loop=.local/share/ZantriViewer/linux/profiles.json");

    // A saved logo file swapped for a named pipe shows what it is in the header of the camera
    // selection, and a named pipe among the logs is named by the export, which writes the others.
    Scene logoAndLogs{
        QStringLiteral("logo-and-logs-not-regular"),
        QStringLiteral("an own SVG logo saved, then swapped for a named pipe: the camera selection's logo "
                       "names what it is; Export Log File with a named pipe at app.log.2: the dialog and "
                       "the success message naming it as left out"),
        QStringLiteral("fixture:tour-logo.svg;until:camera-selection-grid;wait:300;key:Escape;wait:300;") +
            QString::fromLatin1(kStoredFilesOpenLogo) +
            QStringLiteral("click:customizeLogoOkButton;wait:500;swap:fifo=tour-logo.svg;"
                           "show:camera-selection;until:camera-selection-grid;until:svgErrorMessage;wait:500;"
                           "shot:logo-logs-01-logo-is-a-pipe;key:Escape;wait:300;"
                           "tab:Tools;until:optionsButton;scroll:exportLogsButton;click:exportLogsButton;"
                           "until:exportLogLeftOut=app.log.2 (a named pipe (FIFO));wait:300;"
                           "shot:logo-logs-02-export-dialog;click:exportLogExportButton;"
                           "until:snackbar-text=Left out, as they are no regular files: app.log.2;wait:200;"
                           "shot:logo-logs-03-exported;saved:logs")};
    logoAndLogs.beforeStart = QStringLiteral("swap:fifo=.local/share/ZantriViewer/linux/logs/app.log.2");
    logoAndLogs.startupCameraDialog = true;
    return {lock, staleChain, loops, logoAndLogs};
}

}  // namespace zv::tour
