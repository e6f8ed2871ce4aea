/*
 * Builds the scripts that drive the window through batch firmware updates and through closes or
 * stops that arrive at different stages of one. Each scene is a name, a description and a string
 * of semicolon-separated steps; nothing is run here, the strings are only put together and
 * returned. Most scenes share one opening that selects a single camera and starts its batch, and
 * they differ in the row or progress state they wait for, the name of the picture and the way the
 * run ends. The two scenes that involve a second camera spell out their steps in full. Several
 * scenes reach their state only with the simulator configuration their description names.
 */
#include "multi_firmware_scenes.h"

namespace zv::tour {

namespace {

// The simulated USB camera alone chosen in the Labs tab and its batch started; the run is then ended
// while the row shows `until` (its status cell's text). The update starts only once every camera
// has been prepared, one after another: on a busy machine that takes a while.
QString batchOfTheUsbCamera(const QString& until, const QString& shot, const QString& end) {
    // The three arguments are step text, joined as they come. The fixed part already ends with a
    // semicolon, so `until` must begin with a complete step and needs no semicolon at its end,
    // since one is added before the shot. With `until` waiting for "Downloading firmware", `shot`
    // "multi-firmware-close-downloading" and `end` "quit", the tail reads
    // "click:multiFirmwareUpdateButton;until:...=Downloading
    // firmware;shot:multi-firmware-close-downloading;quit". `until` and `end` may each hold
    // several steps, which is how a scene answers a dialog before it quits; `shot` is a bare name,
    // because the step word is put in front of it here.
    return QStringLiteral(
               "tab:Labs (beta);until:multiFirmwareRowCheckbox:/dev/video0;"
               "until:multiFirmwareSelectionSummary=updatable;wait:500;"
               "scroll:multiFirmwareRowCheckbox:/dev/video0;click:multiFirmwareRowCheckbox:/dev/video0;"
               "until:multiFirmwareSelectionSummary=1 selected;scroll:multiFirmwareUpdateButton;"
               "usable:multiFirmwareUpdateButton;click:multiFirmwareUpdateButton;") +
           until + QStringLiteral(";shot:") + shot + QLatin1Char(';') + end;
}

// An unfinished step: it stops at the equals sign and the caller appends the text to wait for, so
// kRowStatus + "45%" waits on the status cell inside the row of the first simulated camera. The
// device path is fixed in both prefixes and must stay the one batchOfTheUsbCamera() clicks, or a
// scene would watch a row it never started. Both strings are constructed during static
// initialisation, so multiFirmwareScenes() must not be called from another file's static
// initialiser, where they may not exist yet.
const QString kRowStatus =
    QStringLiteral("until:multiFirmwareRow:/dev/video0[/dev/video0]>multiFirmwareRowStatus=");
// The row's flash figure, at least the one that follows.
const QString kRowFlashedAtLeast =
    QStringLiteral("percent:multiFirmwareRow:/dev/video0[/dev/video0]>multiFirmwareRowStatus=");

// The batch ended by `end` while its image downloads: the catalogue trickles the 4 KiB images in
// 64-byte pieces 470 ms apart (about half a minute), so that even on a busy machine the download is
// still under way when the end comes.
Scene batchEndedWhileDownloading(const QString& name, const QString& description, const QString& shot,
                                 const QString& end) {
    // The wait names no percentage, so the picture and the end can follow as soon as the row
    // reports the download, with most of the slowed transfer still ahead. Only `end` separates the
    // two callers' behaviour: "quit" for the close and "signal:TERM" for the signal.
    Scene scene{name, description,
                batchOfTheUsbCamera(kRowStatus + QStringLiteral("Downloading firmware"), shot, end)};
    // 4096 bytes in 64-byte pieces make 64 pieces, and 64 times 470 ms is about 30 s for one
    // image. A shorter delay or a smaller image shrinks the time in which the end can still hit
    // the download. The fault belongs to this scene alone; the scenes that end during the flash
    // leave it unset, because they have to get past the download first.
    scene.catalogueFaults = QStringLiteral(R"({"path": "/files/*", "trickle_ms": 470})");
    return scene;
}

}  // namespace

QList<Scene> multiFirmwareScenes() {
    // Waits are ordered so that a state left from an earlier stage can't be taken for the one
    // wanted. The first scene runs two batches and waits for "Updating" again after the second
    // click, so a "Completed" still on show from the first run doesn't count. The flash scenes
    // wait for the download's 100% before they look for 45%, which therefore belongs to the flash.
    // In the scene that keeps updating, the dialog's button is awaited before the shot, so the
    // picture shows the question, and its final quit comes only after "Completed", when no write
    // is left to ask about.
    return {
        {QStringLiteral("multi-firmware"),
         QStringLiteral(
             "Multi-Firmware Update in the Labs tab: two simulated USB cameras flashed for real from the "
             "catalogue (their versions change), then developer mode on: eight rows with the "
             "demonstration cameras, all selected and updated in test mode"),
         QStringLiteral(
             "tab:Labs (beta);until:multiFirmwareRowCheckbox:/dev/video6;"
             "until:multiFirmwareSelectionSummary=updatable;wait:500;shot:multi-firmware-ready;"
             "scroll:multiFirmwareRowCheckbox:/dev/video0;click:multiFirmwareRowCheckbox:/dev/video0;"
             "scroll:multiFirmwareRowCheckbox:/dev/video6;click:multiFirmwareRowCheckbox:/dev/video6;"
             "until:multiFirmwareSelectionSummary=2 "
             "selected;scroll:multiFirmwareUpdateButton;shot:multi-firmware-selected;"
             "usable:multiFirmwareUpdateButton;click:multiFirmwareUpdateButton;"
             "until:multiFirmwareProgressLabel=Updating;wait:700;"
             "shot:multi-firmware-running;"
             "wait:4000;shot:multi-firmware-running-later;"
             "wait:8000;until:multiFirmwareProgressLabel=Completed;wait:1500;scroll:"
             "multiFirmwareUpdateButton;"
             "shot:multi-firmware-completed;"
             "developer:on;until:multiFirmwareRow:developer://multi-firmware/fake-1;"
             "wait:2500;shot:multi-firmware-developer;"
             "scroll:multiFirmwareSelectAllCheckbox;click:multiFirmwareSelectAllCheckbox;wait:500;"
             "scroll:multiFirmwareUpdateButton;shot:multi-firmware-developer-selected;"
             "usable:multiFirmwareUpdateButton;click:multiFirmwareUpdateButton;"
             "until:multiFirmwareProgressLabel=Updating;wait:800;"
             "shot:multi-firmware-test-mode-running;"
             "until:multiFirmwareProgressLabel=Completed;wait:500;shot:multi-firmware-test-mode-completed")},
        batchEndedWhileDownloading(
            QStringLiteral("multi-firmware-close-download"),
            QStringLiteral(
                "a batch update of the simulated USB camera, the window closed with the title bar's "
                "close while its firmware downloads: no camera stays open and no download folder "
                "stays"),
            QStringLiteral("multi-firmware-close-downloading"), QStringLiteral("quit")),
        batchEndedWhileDownloading(
            QStringLiteral("multi-firmware-sigterm-download"),
            QStringLiteral("the same batch stopped by SIGTERM, as a service manager stops the program, while "
                           "its firmware downloads"),
            QStringLiteral("multi-firmware-sigterm-downloading"), QStringLiteral("signal:TERM")),
        {QStringLiteral("multi-firmware-close-flash"),
         QStringLiteral(
             "the same batch closed with the title bar's close while the camera is flashed (run with "
             "ZANTRISDK_SIM_CONFIG=.../stalled-flash.json, whose flash stops at 45 %): the camera is "
             "closed and released and the downloaded image's folder goes"),
         batchOfTheUsbCamera(kRowStatus + QStringLiteral("Downloading firmware 100%;") + kRowStatus +
                                 QStringLiteral("45%;wait:1000"),
                             QStringLiteral("multi-firmware-close-flashing"), QStringLiteral("quit"))},
        {QStringLiteral("multi-firmware-sigterm-flash"),
         QStringLiteral("the same batch stopped by SIGTERM while the camera is flashed (run with "
                        "ZANTRISDK_SIM_CONFIG=.../stalled-flash.json)"),
         batchOfTheUsbCamera(kRowStatus + QStringLiteral("Downloading firmware 100%;") + kRowStatus +
                                 QStringLiteral("45%;wait:1000"),
                             QStringLiteral("multi-firmware-sigterm-flashing"),
                             QStringLiteral("signal:TERM"))},
        {QStringLiteral("multi-firmware-close-asks"),
         QStringLiteral(
             "the title bar's close pressed while the simulated USB camera's batch flash writes its image "
             "(run with a flash that takes a few seconds, e.g. {\"faults\": {\"upgradeUSBFirmwareWith"
             "ProgramMode\": {\"completionDelayMs\": 6000}}}): the window asks first; \"Keep updating\" "
             "lets the flash and the rest of the batch end, and the close after it asks nothing"),
         batchOfTheUsbCamera(
             // The close comes while the image is being written: from the flash's first figure on,
             // whichever the row shows when the tour looks; the earlier, the more of the flash is left.
             kRowStatus + QStringLiteral("Downloading firmware 100%;") + kRowFlashedAtLeast +
                 QStringLiteral("1;click:window-close-button;until:closeDuringFlashKeepButton"),
             QStringLiteral("multi-firmware-close-asks"),
             QStringLiteral("click:closeDuringFlashKeepButton;wait:8000;"
                            "until:multiFirmwareProgressLabel=Completed;wait:500;"
                            "shot:multi-firmware-close-kept;quit"))},
        {QStringLiteral("multi-firmware-close-writes-end"),
         QStringLiteral(
             "the title bar's close pressed while the batch flashes two simulated USB cameras, of which "
             "HZB-AR0822-C takes longer (run with ZANTRISDK_SIM_CONFIG=.../two-uvc-flashes.json): the "
             "question names both, then only the camera still written, and when that write ends it goes "
             "and the close goes on without an answer"),
         QStringLiteral(
             "tab:Labs (beta);until:multiFirmwareRowCheckbox:/dev/video6;"
             "until:multiFirmwareSelectionSummary=updatable;wait:500;"
             "scroll:multiFirmwareRowCheckbox:/dev/video0;click:multiFirmwareRowCheckbox:/dev/video0;"
             "scroll:multiFirmwareRowCheckbox:/dev/video6;click:multiFirmwareRowCheckbox:/dev/video6;"
             "until:multiFirmwareSelectionSummary=2 selected;scroll:multiFirmwareUpdateButton;"
             "usable:multiFirmwareUpdateButton;click:multiFirmwareUpdateButton;") +
             kRowFlashedAtLeast +
             QStringLiteral("25;click:window-close-button;"
                            "until:closeDuringFlashTitle=Firmware updates in progress;"
                            "shot:multi-firmware-close-two-writes;"
                            "until:closeDuringFlashMessage=A firmware update is writing to HZB-AR0822-C.;"
                            "shot:multi-firmware-close-one-write-left;"
                            // Ends early: the close goes on once the last write ends.
                            "wait:60000")},
        {QStringLiteral("multi-firmware-reset-failed"),
         QStringLiteral("a batch update of the simulated USB camera whose USB bridge reset after the sensor "
                        "flash fails (run with ZANTRISDK_SIM_CONFIG=.../reset-uvc-fails.json): the row says "
                        "so in orange with the way out, the camera is read again, and the close leaves "
                        "nothing open"),
         batchOfTheUsbCamera(QStringLiteral("until:multiFirmwareProgressLabel=Updating;wait:8000;"
                                            "until:multiFirmwareProgressLabel=Completed;wait:1500;") +
                                 kRowStatus +
                                 QStringLiteral("Unplug the camera and plug it in again to start the new "
                                                "firmware, then select it again.;"
                                                "scroll:multiFirmwareUpdateButton"),
                             QStringLiteral("multi-firmware-reset-failed"), QStringLiteral("quit"))},
    };
}

}  // namespace zv::tour
