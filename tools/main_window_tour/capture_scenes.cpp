/*
 * Builds the tour scenes that take snapshots and recordings from the simulated USB camera at
 * /dev/video0. A scene is three strings: its name, a description, and its script of
 * semicolon-separated steps. Each script selects the camera and waits for the play button to read
 * Play before clicking it, so the scenes do not rely on one another's stream. The two scenes that
 * end the program in the middle of a recording share one script, built by recordingEndedBy; the
 * others are written out in full.
 */
#include "capture_scenes.h"

namespace zv::tour {

namespace {

// A recording of the streaming simulated USB camera, two seconds in when `end` ends the program.
QString recordingEndedBy(const QString& shot, const QString& end) {
    // The steps wait for the recording button to become usable, because Play has only just been
    // clicked. The awaited timer text stops one digit short, so that it fits a clock reading
    // 00:00:03 as well as 00:00:00. The shot comes before `end`, since nothing can be captured
    // once the program is gone. With "recording-before-close" and "quit" the script finishes
    // "shot:recording-before-close;quit". Both arguments are joined in as they are, so a semicolon
    // in a shot name would split the step.
    return QStringLiteral(
               "tab:Tools;select:/dev/video0;until:camera-preview-play-stop=Play;"
               "click:camera-preview-play-stop;usable:recording-button;click:recording-button;"
               "until:recording-timer=REC 00:00:0;wait:2000;shot:") +
           shot + QLatin1Char(';') + end;
}

}  // namespace

// Each call builds a fresh list, the two recordings cut short first, then the ordinary captures
// and the failing ones. Shot names differ between the scenes, so that one scene's pictures can be
// told from another's.
QList<Scene> captureScenes() {
    // Faults are set up just before the action they are meant to hit. In recording-faults the
    // encoder is slowed before Play and put back to 0 before the second recording, so that the
    // loss there comes from the deleted folder alone. That scene does not wait for the FPS text,
    // because Record has to be pressed at once. The 2500 ms waits after a snack bar let it go
    // before the next click. The snapshot scene runs on the Settings tab and uses
    // capture:snapshot, not the capture button.
    return {
        {QStringLiteral("recording-close"),
         QStringLiteral(
             "a recording of the streaming simulated USB camera ended by the window's close: its file is "
             "finished and plays, app.log says how the recording ended, and the close logs no error"),
         recordingEndedBy(QStringLiteral("recording-before-close"), QStringLiteral("quit"))},
        {QStringLiteral("recording-sigterm"),
         QStringLiteral("the same recording ended by SIGTERM, as a service manager stops the program"),
         recordingEndedBy(QStringLiteral("recording-before-sigterm"), QStringLiteral("signal:TERM"))},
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
                        "click:recording-button;until:snackbar-text=Video recording saved;"
                        "shot:capture-recording-saved")},
        {QStringLiteral("recording-faults"),
         QStringLiteral(
             "recordings of the streaming simulated USB camera when things go wrong: Record pressed at once "
             "after Play, a slow encoder whose missing frames are named beside the saved file, and the "
             "media folder deleted while a recording runs"),
         QStringLiteral("tab:Tools;select:/dev/video0;until:camera-preview-play-stop=Play;"
                        "recording:slow-encoder=2000;click:camera-preview-play-stop;usable:recording-button;"
                        "click:recording-button;until:recording-timer=REC 00:00:0;shot:recording-at-once;"
                        "wait:3000;click:recording-button;until:snackbar-text=frames could not be recorded;"
                        "saved:recording;shot:recording-slow-encoder;recording:slow-encoder=0;wait:2500;"
                        "click:recording-button;until:recording-timer=REC 00:00:0;recording:delete-folder;"
                        "wait:1500;click:recording-button;until:snackbar-text=The recording was lost;"
                        "shot:recording-lost")},
        {QStringLiteral("snapshot-lost"),
         QStringLiteral(
             "a snapshot of the streaming simulated USB camera whose folder is deleted while it is saved: "
             "the red snack bar says it was lost and why; the next snapshot makes the folder again and is "
             "saved"),
         QStringLiteral("tab:Tools;select:/dev/video0;until:camera-preview-play-stop=Play;"
                        "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;"
                        "until:fpsDisplayText=FPS: ;wait:2500;snapshot:delete-folder;click:capture-button;"
                        "until:snackbar-text=The snapshot was lost;shot:snapshot-lost;wait:2500;"
                        "click:capture-button;until:snackbar-text=Snapshot saved successfully!;"
                        "saved:snapshot;shot:snapshot-saved-again")},
    };
}

}  // namespace zv::tour
