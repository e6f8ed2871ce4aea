/*
 * Builds a single scene out of three strings: a name, a description and a script whose steps are
 * parted by semicolons. The order in the script matters: the preview plays before the panel is
 * used, and each choice is followed by an "until" that waits for the information field to show the
 * new value.
 */
#include "streaming_format_scenes.h"

namespace zv::tour {

QList<Scene> streamingFormatScenes() {
    // Dropdown entries are picked by position: item 0 must be 1280 x 720 and item 1 YUY2, or the
    // "until" after the click waits for a text that does not come.
    return {
        {QStringLiteral("streaming-format"),
         QStringLiteral(
             "the Streaming Format panel of the streaming USB camera: its resolutions open, 1280 x 720 "
             "chosen, then YUY2 (the preview restarts each time), and the Logger with the changes"),
         QStringLiteral(
             "tab:Settings;select:/dev/video0;"
             "until:workspace-panel-header:cameraFormat=Streaming Format;"
             "until:camera-preview-play-stop=Play;click:camera-preview-play-stop;"
             "hover:camera-preview-viewport=Stop;scroll:workspace-panel-header:cameraFormat;wait:1000;shot:"
             "streaming-format-panel;"
             "click:streamingFormatResolutionDropdown;wait:400;shot:streaming-format-resolutions;"
             "click:themedDropdownItem_0;until:cameraInformationField:Resolution=1280 x 720;"
             "hover:camera-preview-viewport=Stop;"
             "click:streamingFormatFormatDropdown;wait:400;click:themedDropdownItem_1;"
             "until:cameraInformationField:Format=YUY2;hover:camera-preview-viewport=Stop;wait:1000;"
             "shot:streaming-format-yuy2;"
             "tab:Tools;until:activityLogEntrySource=Local "
             "Camera;scroll:workspace-panel-header:logger;wait:400;"
             "shot:streaming-format-logger")},
    };
}

}  // namespace zv::tour
