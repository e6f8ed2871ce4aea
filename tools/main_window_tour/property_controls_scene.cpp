/*
 * Describes one scene that shows the USB camera's controls in the ISP view and then in the UVC
 * view.
 */
#include "property_controls_scene.h"

namespace zv::tour {

Scene propertyControlsScene() {
    // Waiting for property_controls_uvc after the click keeps the second shot from catching the
    // ISP view; the panel is scrolled to again before that shot.
    return {
        QStringLiteral("controls"),
        QStringLiteral(
            "the camera controls of the simulated USB camera: the ISP view with its values, then the "
            "UVC view after choosing \"UVC\""),
        QStringLiteral("tab:Settings;select:/dev/video0;until:property_controls_isp;"
                       "click:workspace-panel-toggle:ospProfile;click:workspace-panel-toggle:localProfile;"
                       "click:workspace-panel-toggle:cameraFormat;until:enabled_property_section;wait:2000;"
                       "scroll:workspace-panel:propertyControls;shot:controls-isp;"
                       "click:control_mode_option_UVC;until:property_controls_uvc;wait:2000;"
                       "scroll:workspace-panel:propertyControls;shot:controls-uvc")};
}

}  // namespace zv::tour
