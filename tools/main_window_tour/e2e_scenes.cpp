/*
 * Builds one long scene that walks through the tool in a single run, with a USB camera, an IMU
 * camera and a Bralix camera in turn. The script is joined from literals and from chooseCamera,
 * which writes the steps that pick a camera from the Camera Information list. What one part
 * changes stays for the next: developer mode, once switched on, is never switched off, and the
 * panels folded at the start stay so until they are toggled again.
 */
#include "e2e_scenes.h"

namespace zv::tour {

namespace {

// Opens Camera Information's camera list and chooses the row that shows `text` at `index` (the
// simulated cameras' discovery order).
QString chooseCamera(int index, const QString& text) {
    // Rows are numbered from 0, so index 4 gives themedDropdownItem_4.
    const QString row = QStringLiteral("themedDropdownItem_%1").arg(index);
    return QStringLiteral(
               "click:cameraInformationDropdown;until:%1=%2;scroll:%1;click:%1;until:"
               "cameraInformationDetails;")
        .arg(row, text);
}

}  // namespace

// The shots are numbered 01 to 15 in the order they are taken, so a step added in the middle with
// its own shot means renumbering those after it.
QList<Scene> endToEndScenes() {
    // The cameraFormat panel is toggled twice: folded before the USB camera plays, then opened
    // again for the Bralix camera, where the codec dropdown must appear. Zoom is switched on
    // before the wheel and drag steps, which need a zoomed picture to pan. No step quits: the
    // script ends with the Bralix picture playing, so that the window closes on a live stream.
    return {
        {QStringLiteral("e2e"),
         QStringLiteral(
             "the whole tool as a new user tries it: the USB camera chosen in Camera Information, "
             "played, its brightness changed, a snapshot and a 2 s recording (both files checked), "
             "grid and zoom in developer mode with the zoomed picture panned, the IMU camera with its "
             "3D view, the Bralix camera playing its RTSP picture with boxes, its codec changed, the "
             "AI Model dialog, the Simulation tab and back; then the window closes and nothing may "
             "be left open"),
         // Snack bars cover the row under the picture for about 2 s after a start; the waits let them go.
         QStringLiteral("tab:Settings;") + chooseCamera(0, QStringLiteral("/dev/video0")) +
             QStringLiteral(
                 "until:camera-preview-play-stop=Play;wait:300;shot:e2e-01-usb-chosen;"
                 "click:workspace-panel-toggle:ospProfile;click:workspace-panel-toggle:localProfile;"
                 "click:workspace-panel-toggle:cameraFormat;"
                 "click:camera-preview-play-stop;until:fpsDisplayText=FPS: ;wait:2000;"
                 "shot:e2e-02-playing;"
                 "until:enabled_property_section;scroll:propertyControl[Brightness];"
                 "type:propertyControl[Brightness]>valueField=6;key:Return;wait:1000;"
                 "until:propertyControl[Brightness]>valueField=6;shot:e2e-03-brightness;"
                 "tab:Tools;until:fpsDisplayText=FPS: ;click:capture-button;"
                 "until:snackbar-text=Snapshot saved successfully!;saved:snapshot;shot:e2e-04-snapshot;"
                 "wait:2500;click:recording-button;until:recording-timer=REC 00:00:0;wait:2000;"
                 "shot:e2e-05-recording;click:recording-button;"
                 "until:snackbar-text=Video recording saved;saved:recording;"
                 "shot:e2e-06-recorded;"
                 "tab:Settings;developer:on;until:fpsDisplayText=FPS: ;wait:4500;click:grid-toggle;"
                 "click:grid-type-ruleOfThirds;click:zoom-toggle;wait:800;shot:e2e-07-grid-zoom;"
                 "wheel:camera-preview-viewport=3;wait:300;drag:camera-preview-viewport=-160,-90;wait:500;"
                 "shot:e2e-08-panned;") +
             chooseCamera(4, QStringLiteral("/dev/video8")) +
             QStringLiteral(
                 "until:camera-preview-play-stop=Play;click:camera-preview-play-stop;"
                 "until:fpsDisplayText=FPS: ;wait:3000;click:imu-toggle;until:imu-preview-/dev/video8;"
                 "wait:1500;shot:e2e-09-imu;") +
             chooseCamera(6, QStringLiteral("127.0.0.2")) +
             QStringLiteral(
                 "until:workspace-panel-header:cameraFormat=Encoder Config;"
                 "until:camera-preview-play-stop=Play;click:camera-preview-play-stop;"
                 "until:bralix-rtsp-playing;wait:3000;shot:e2e-10-bralix;"
                 "click:workspace-panel-toggle:cameraFormat;until:bralixEncoderCodecDropdown;"
                 "scroll:workspace-panel-header:cameraFormat;click:bralixEncoderCodecDropdown;wait:400;"
                 "shot:e2e-11-codecs;click:themedDropdownItem_1;wait:3000;until:bralix-rtsp-playing;"
                 "wait:1500;shot:e2e-12-codec-changed;"
                 "click:bralixAiModelButton;until:bralixModelDropdown;wait:800;shot:e2e-13-ai-model;"
                 "click:bralixAiModelDialogCloseButton;wait:300;"
                 "tab:Simulation;wait:1000;shot:e2e-14-simulation;"
                 "tab:Settings;until:bralix-rtsp-playing;hover:camera-preview-viewport;"
                 "until:camera-preview-play-stop=Stop;wait:1500;shot:e2e-15-back")},
    };
}

}  // namespace zv::tour
