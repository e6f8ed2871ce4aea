/*
 * Supplies one scene that starts a simulated camera, turns on its IMU view and takes a picture of
 * the data in the footer, then another in the floating window.
 */
#include "imu_scenes.h"

namespace zv::tour {

// Hovering until Stop shows confirms that the stream runs before the IMU toggle is clicked.
QList<Scene> imuScenes() {
    return {
        {QStringLiteral("imu"),
         QStringLiteral(
             "the simulated IMU camera streaming: the IMU toggle last under the picture, the 3D model "
             "panel over the picture's lower left corner and the data stream panel in the footer; then "
             "the data in its floating picture-in-picture window"),
         QStringLiteral("tab:Settings;select:/dev/video8;until:camera-preview-play-stop=Play;"
                        "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;wait:2000;"
                        "click:imu-toggle;until:imu-preview-/dev/video8;wait:1500;"
                        "click:imu-data-button;until:imu-data-stream;wait:1000;shot:imu;"
                        "click:imu-stream-button;until:imu-data-stream-pip;wait:1000;shot:imu-pip")},
    };
}

}  // namespace zv::tour
