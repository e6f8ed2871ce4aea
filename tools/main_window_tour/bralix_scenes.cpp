#include "bralix_scenes.h"

namespace zv::tour {

QList<Scene> bralixScenes() {
    return {
        {QStringLiteral("bralix"),
         QStringLiteral(
             "the first simulated Bralix camera in the preview: play, its RTSP picture decoded into the "
             "preview (the camera draws the boxes of its detections), then stop"),
         QStringLiteral("tab:Settings;select:127.0.0.2;until:camera-preview-play-stop=Play;"
                        "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;"
                        "until:bralix-rtsp-playing;wait:3000;shot:bralix-playing;"
                        "hover:camera-preview-viewport=Stop;click:camera-preview-play-stop;until:camera-"
                        "preview-play-stop=Play;wait:500;"
                        "shot:bralix-stopped")},
    };
}

}  // namespace zv::tour
