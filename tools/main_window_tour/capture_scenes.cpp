#include "capture_scenes.h"

namespace zv::tour {

QList<Scene> captureScenes() {
    return {
        {QStringLiteral("snapshot"),
         QStringLiteral("a snapshot of the streaming simulated USB camera into the media folder; the saved path is "
                        "printed"),
         QStringLiteral("tab:Settings;select:/dev/video0;until:camera-preview-play-stop=Play;"
                        "click:camera-preview-play-stop;until:camera-preview-play-stop=Stop;"
                        "until:fpsDisplayText=FPS: ;capture:snapshot;shot:snapshot-streaming")},
    };
}

}  // namespace zv::tour
