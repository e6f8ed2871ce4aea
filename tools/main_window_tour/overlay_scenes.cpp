/*
 * Scripts one scene that switches the preview's overlays on one after another, so that later
 * pictures show them together. The camera must be streaming first, and the popover is photographed
 * before its layer is clicked and the picture is taken again. Zoom comes last, which keeps it out
 * of the first two pictures.
 */
#include "overlay_scenes.h"

namespace zv::tour {

QList<Scene> overlayScenes() {
    return {
        {QStringLiteral("overlays"),
         QStringLiteral(
             "the simulated USB camera streaming in developer mode: the grid, focus assist and zoom "
             "buttons under the picture, rule-of-thirds lines and the focus score over it, the grid "
             "type selector; the focus assist popover open; then zoom on with its bar and navigator"),
         QStringLiteral("tab:Settings;developer:on;select:/dev/video0;until:camera-preview-play-stop=Play;"
                        "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;wait:5000;"
                        "click:grid-toggle;click:grid-type-ruleOfThirds;"
                        "click:focus-assist-button;until:FocusAssistPopover;click:focus-assist-switch-track;"
                        "wait:1200;shot:overlays-popover;"
                        "click:focus-assist-popover-layer;wait:1500;shot:overlays;"
                        "click:zoom-toggle;wait:800;shot:overlays-zoom")},
    };
}

}  // namespace zv::tour
