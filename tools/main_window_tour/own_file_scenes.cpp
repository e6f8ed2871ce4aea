#include "own_file_scenes.h"

namespace zv::tour {

QList<Scene> ownFileScenes() {
    // Another program (or a slip of the user) left named pipes where the log and the profiles are
    // kept, a pipe and a folder in place of the owner locks of two download folders an earlier run
    // left: the window starts all the same, its warning names the log file and why, the USB camera
    // can be chosen and its profile panel says why no profiles are read. The leftover download
    // folders are gone when the tour ends (checked after the close).
    Scene notRegular{
        QStringLiteral("own-files-not-regular"),
        QStringLiteral("named pipes at app.log and profiles.json and a pipe and a folder as two leftover "
                       "download folders' owner locks, put there before the start: the start goes on, the "
                       "warning naming the log file and why, the USB camera chosen and its profile panel "
                       "saying why its profiles are not read; the leftover folders gone after the close"),
        QStringLiteral(
            "until:snackbar-text=Cannot write the log file ;wait:500;shot:own-files-01-log-warning;"
            "tab:Settings;select:/dev/video0;until:snackbar-text=Failed to read profiles: ;"
            "until:osProfileDropdown=Error: ;wait:500;shot:own-files-02-profiles-refused")};
    notRegular.beforeStart = QStringLiteral(
        "swap:fifo=.local/share/ZantriViewer/linux/logs/app.log;"
        "swap:fifo=.local/share/ZantriViewer/linux/profiles.json;"
        "swap:fifo=.local/share/ZantriViewer/firmware/.update-Left01/.owner.lock;"
        "swap:folder=.local/share/ZantriViewer/firmware/.firmware-download-Left02/.owner.lock");

    // A download folder an earlier version left when its program died: a stale owner lock, and a named
    // pipe at the helper file that version's lock made beside it. The start never looks at the helper:
    // the folder goes, told once in the log, and the window starts.
    Scene leftover{
        QStringLiteral("leftover-download-lock-helper"),
        QStringLiteral(
            "a leftover download folder with an earlier version's stale owner lock and a named pipe "
            "at the lock's helper, put there before the start: the window starts, and the folder is "
            "gone (told once in the log)"),
        QStringLiteral("tab:Tools;select:/dev/video0;until:firmwareRowVersion_uvc=2.1.4;wait:500;"
                       "shot:leftover-lock-01-started")};
    leftover.beforeStart = QStringLiteral(
        "swap:stale-lock=.local/share/ZantriViewer/firmware/.update-Left03/.owner.lock;"
        "swap:fifo=.local/share/ZantriViewer/firmware/.update-Left03/.owner.lock.rmlock");

    // Files the user picked that turned into something else before they were used: a logo file and a
    // profile file swapped for named pipes between the pick and OK, and the media folder turned into a
    // link that leads round in a loop before a snapshot. Each is refused at once, saying what it is.
    Scene swapped{
        QStringLiteral("picked-files-swapped"),
        QStringLiteral("a picked logo and a picked profile file swapped for named pipes before OK, and the "
                       "media folder made a symbolic-link loop before a snapshot: each refused at once, "
                       "naming what it is"),
        QStringLiteral(
            "fixture:tour-logo.svg;fixture:tour-profile.json;tab:Settings;"
            "click:appSettingsButton;until:appSettingsEntry_customizeLogo;"
            "click:appSettingsEntry_customizeLogo;until:customizeLogoOkButton;wait:300;"
            "click:logoOption_customSvg;click:fileSelectorBrowseButton;until:filePickerList;"
            "pick:filePickerList=tour-logo.svg;click:filePickerActionButton;wait:500;"
            "swap:fifo=tour-logo.svg;click:customizeLogoOkButton;"
            "until:customizeLogoError=it is a named pipe (FIFO), not a regular file;wait:300;"
            "shot:picked-files-01-logo;key:Escape;wait:300;"
            "select:/dev/video0;tab:Tools;until:importProfileButton;scroll:importProfileButton;"
            "click:importProfileButton;until:filePickerList;pick:filePickerList=tour-profile.json;"
            "swap:fifo=tour-profile.json;click:filePickerActionButton;"
            "until:snackbar-text=it is a named pipe (FIFO), not a regular file;wait:300;"
            "shot:picked-files-02-profile;"
            "swap:loop=Pictures;until:camera-preview-play-stop=Play;click:camera-preview-play-stop;"
            "hover:camera-preview-viewport=Stop;until:fpsDisplayText=FPS: ;click:capture-button;"
            "until:snackbar-text=Too many levels of symbolic "
            "links;wait:300;shot:picked-files-03-media-folder")};
    return {notRegular, leftover, swapped};
}

}  // namespace zv::tour
