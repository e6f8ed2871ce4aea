/*
 * Scripts one scene that takes two cameras in turn through the same four profile actions. The
 * scene starts each camera's preview and waits for a sign that it is playing, then appends the
 * shared round, which works on whichever camera is selected at that point. The prefix given to
 * each round keeps the pictures of the two cameras apart.
 */
#include "osp_profile_scenes.h"

namespace zv::tour {

namespace {

// Save, reset, activate and "Copy to Local" on the camera already streaming in the preview.
QString ospProfileRound(const QString& prefix) {
    // arg() replaces every %1, so "osp-usb" yields osp-usb-saved, osp-usb-reset, osp-usb-activated
    // and osp-usb-copied. Each click is followed by a wait for its own success message, which
    // keeps one action from starting before the last has reported. The closing semicolon lets
    // another step follow directly.
    return QStringLiteral(
               "click:ospProfileSaveButton;until:snackbar-text=OSP profile saved successfully;"
               "shot:%1-saved;"
               "click:ospProfileResetButton;until:snackbar-text=OSP profile reset to defaults successfully;"
               "shot:%1-reset;"
               "click:ospProfileActivateButton;until:snackbar-text=OSP profile activated successfully;"
               "hover:camera-preview-viewport=Stop;shot:%1-activated;"
               "click:ospProfileCopyToLocalButton;until:snackbar-text=Profile added successfully;"
               "wait:800;shot:%1-copied;")
        .arg(prefix);
}

}  // namespace

QList<Scene> ospProfileScenes() {
    return {
        {QStringLiteral("osp-profile"),
         QStringLiteral(
             "OSP Profile Settings of the streaming USB camera and then of the first Bralix camera: "
             "the buttons before streaming, Save, Reset, Activate, then Copy to Local, after which the "
             "Local Profile Settings drop-down shows the copy as the default profile"),
         QStringLiteral("tab:Settings;select:/dev/video0;until:camera-preview-play-stop=Play;wait:800;"
                        "shot:osp-usb-stopped;"
                        "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;"
                        "until:fpsDisplayText=FPS: ;wait:500;") +
             ospProfileRound(QStringLiteral("osp-usb")) +
             // The copy's snack bar still covers the row under the picture for a while.
             QStringLiteral("select:127.0.0.2;until:camera-preview-play-stop=Play;wait:2500;"
                            "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;"
                            "until:bralix-rtsp-playing;wait:1000;") +
             ospProfileRound(QStringLiteral("osp-bralix"))},
    };
}

}  // namespace zv::tour
