#include "capture_scenes.h"

namespace zv::tour {

QList<Scene> captureScenes() {
    return {
        {QStringLiteral("snapshot"),
         QStringLiteral(
             "a snapshot of the streaming simulated USB camera into the media folder; the saved path is "
             "printed"),
         QStringLiteral("tab:Settings;select:/dev/video0;until:camera-preview-play-stop=Play;"
                        "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;"
                        "until:fpsDisplayText=FPS: ;capture:snapshot;shot:snapshot-streaming")},
        {QStringLiteral("capture"),
         QStringLiteral(
             "the Tools tab's capture and record buttons on the streaming simulated USB camera: a snapshot "
             "with its snack bar, a recording with its clock, then the saved recording's snack bar"),
         QStringLiteral("tab:Tools;select:/dev/video0;until:camera-preview-play-stop=Play;"
                        "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;"
                        "until:fpsDisplayText=FPS: ;wait:2500;click:capture-button;"
                        "until:snackbar-text=Snapshot saved successfully!;shot:capture-snapshot-saved;"
                        "wait:2500;click:recording-button;until:recording-timer=REC "
                        "00:00:0;wait:2000;shot:capture-recording;"
                        "click:recording-button;until:snackbar-text=Video recording saved successfully!;"
                        "shot:capture-recording-saved")},
    };
}

}  // namespace zv::tour
