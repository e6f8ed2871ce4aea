#include "file_tools_scenes.h"

#include "app_update_scenes.h"

namespace zv::tour {

// A new user opens the File panel, exports the application's logs as a ZIP into the proposed
// documents folder, sets the snapshot format to PNG in Options, which a second opening shows, and
// opens About, which checks for a newer version.
Scene fileToolsScene() {
    return {
        QStringLiteral("file-tools"),
        QStringLiteral(
            "the File panel of the Tools tab with its six actions; Export Log File lists app.log, "
            "refuses a name with a folder in it saying why, and writes the archive (checked to be a "
            "ZIP holding app.log); Options sets the saved image format to PNG, kept through a click "
            "outside the dialog, which the next opening shows; About runs the version check; a "
            "picture at each step"),
        QStringLiteral(
            "tab:Tools;until:optionsButton;scroll:open-media-directory;wait:1500;shot:file-tools-01-panel;"
            "scroll:exportLogsButton;click:exportLogsButton;until:exportLogFilesFound=Log Files Found: ;"
            "until:exportLogFilesBox=app.log;wait:300;shot:file-tools-02-export-dialog;"
            "type:exportLogFileNameField=old/logs;click:exportLogExportButton;"
            "until:exportLogError=Export failed: The file name cannot contain;wait:200;"
            "shot:file-tools-02b-name-refused;type:exportLogFileNameField=ZantriViewer_logs_tour;"
            "click:exportLogExportButton;until:snackbar-text=Successfully exported ;wait:200;"
            "shot:file-tools-03-exported;saved:logs;"
            "scroll:optionsButton;click:optionsButton;until:optionsImageFormatDropdown;wait:300;"
            "shot:file-tools-04-options;"
            "click:optionsImageFormatDropdown;until:themedDropdownItem_1=PNG;shot:file-tools-05-image-"
            "formats;"
            "click:themedDropdownItem_1;until:optionsImageFormatDropdown=PNG;"
            "click:navigator-route=-560,0;wait:300;until:optionsImageFormatDropdown=PNG;"
            "shot:file-tools-05b-options-after-click-outside;click:optionsOkButton;wait:500;"
            "click:optionsButton;until:optionsImageFormatDropdown=PNG;wait:300;shot:file-tools-06-options-"
            "png;"
            "click:optionsCloseButton;wait:300;") +
            aboutVersionSteps(QStringLiteral("file-tools-07"))};
}

}  // namespace zv::tour
