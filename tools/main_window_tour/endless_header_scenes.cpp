#include "endless_header_scenes.h"

namespace zv::tour {

namespace {

// The second camera answers its first stream start with a header that never ends (one endless line)
// and every RTSP request with header lines that never end: the start fails at once, the next start
// goes through and the picture fails with the RTSP header's reason; the first camera then plays.
Scene bralixEndlessHeaderScene() {
    Scene scene{
        QStringLiteral("bralix-endless-header"),
        QStringLiteral("a Bralix camera whose answers' headers never end: its stream start fails at once, "
                       "the next start goes through and its RTSP picture fails with the header's "
                       "reason; the other camera still plays"),
        QStringLiteral(
            "tab:Settings;select:127.0.0.3;until:camera-preview-play-stop=Play;"
            "click:camera-preview-play-stop;until:camera-preview-error=Failed to start Bralix stream;"
            "shot:bralix-endless-header-start;"
            "click:camera-preview-play-stop;until:bralix-rtsp-error-text=larger than 64 KiB;"
            "wait:500;shot:bralix-endless-header-rtsp;"
            "select:127.0.0.2;until:camera-preview-play-stop=Play;click:camera-preview-play-stop;"
            "hover:camera-preview-viewport=Stop;until:bralix-rtsp-playing;wait:2000;"
            "shot:bralix-endless-header-other-camera")};
    scene.bralixScenario =
        QStringLiteral(R"({"cameras": [{}, {"rtspEndlessHead": "lines",)"
                       R"( "faults": {"POST /stream/start": {"endlessHead": "line", "times": 1}}}]})");
    return scene;
}

// The catalogue answers the camera's first version list with a header that never ends.
Scene firmwareEndlessHeaderScene() {
    Scene scene{
        QStringLiteral("firmware-endless-header"),
        QStringLiteral("the firmware catalogue answers the version list with a header that never ends: "
                       "the list says why at once; asked again, it lists the versions"),
        QStringLiteral("tab:Tools;select:/dev/video0;until:firmwareRowVersion_uvc=2.1.4;"
                       "click:firmwareRowUpdateButton_uvc;until:firmwareListError=larger than 64 KiB;"
                       "shot:firmware-endless-header;click:firmwareListDialogCloseButton;"
                       "click:firmwareRowUpdateButton_uvc;until:firmwareReleaseNotes=Initial public release.;"
                       "shot:firmware-endless-header-asked-again;click:firmwareListDialogCloseButton")};
    scene.catalogueFaults =
        QStringLiteral(R"({"path": "/api/v1/products/*/uvc/versions", "endless_head": "lines", "count": 1})");
    return scene;
}

}  // namespace

QList<Scene> endlessHeaderScenes() { return {bralixEndlessHeaderScene(), firmwareEndlessHeaderScene()}; }

}  // namespace zv::tour
