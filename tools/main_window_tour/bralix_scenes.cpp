#include "bralix_scenes.h"

namespace zv::tour {

namespace {

// The first camera answers no RTSP request for minutes (a camera that sets its stream up slowly, or a
// silent peer): the preview's picture waits on its open while the window closes. The close must end
// that open at once: the tour fails when an RTSP worker is left after it.
Scene bralixCloseWhileOpeningScene() {
    Scene scene{QStringLiteral("bralix-close-while-opening"),
                QStringLiteral("a Bralix camera whose RTSP server stays silent: the preview waits on the "
                               "picture's open, then the window closes; no RTSP worker may be left"),
                QStringLiteral("tab:Settings;select:127.0.0.2;until:camera-preview-play-stop=Play;"
                               "click:camera-preview-play-stop;until:bralix-rtsp-starting;wait:1500;"
                               "shot:bralix-close-while-opening;quit")};
    scene.bralixScenario =
        QStringLiteral(R"({"cameras": [{"rtspDescribeDelayMs": 600000, "running": true}, {}]})");
    return scene;
}

}  // namespace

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
        bralixCloseWhileOpeningScene(),
    };
}

}  // namespace zv::tour
