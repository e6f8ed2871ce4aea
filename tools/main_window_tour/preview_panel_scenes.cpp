/*
 * Scripts one scene that follows the preview from stopped to live to zoomed and back to stopped,
 * crossing from one tab to the other on the way.
 */
#include "preview_panel_scenes.h"

namespace zv::tour {

QList<Scene> previewPanelScenes() {
    // The 3500 ms wait outlasts the 3 s after which the stop button hides, so the next picture
    // shows it gone. The wheel comes before the drag because panning needs an enlarged picture.
    // Grid and zoom are clicked a second time to switch them off before the Tools tab, where a new
    // hover brings the stop button back for the last click.
    return {
        {QStringLiteral("preview-panel"),
         QStringLiteral(
             "the preview panel with the simulated USB camera in developer mode: the play button over "
             "the stopped picture, the stop button after a pointer move over the live picture and "
             "gone 3 s later, grid and zoom on, three wheel notches zooming in and a drag panning the "
             "zoomed picture (bar and navigator follow), then the Tools tab's row and a stop there"),
         QStringLiteral(
             "tab:Settings;developer:on;select:/dev/video0;until:camera-preview-play-stop=Play;"
             "wait:300;shot:preview-panel-stopped;"
             "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;until:fpsDisplayText=FPS: ;"
             "wait:300;shot:preview-panel-stop-button;wait:3500;shot:preview-panel-controls-hidden;"
             "click:grid-toggle;click:grid-type-ruleOfThirds;click:zoom-toggle;wait:800;"
             "wheel:CameraTextureWidget=3;wait:600;shot:preview-panel-zoomed;"
             "drag:CameraTextureWidget=-200,-100;wait:600;shot:preview-panel-panned;"
             "click:zoom-toggle;click:grid-toggle;tab:Tools;hover:camera-preview-viewport=Stop;wait:300;"
             "shot:preview-panel-tools;click:camera-preview-play-stop;until:camera-preview-play-stop=Play;"
             "wait:500;shot:preview-panel-tools-stopped")},
    };
}

}  // namespace zv::tour
