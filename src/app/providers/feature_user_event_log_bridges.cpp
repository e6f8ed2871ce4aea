/*
 * Fills the container's bridge registry with the activity-log bridge providers of the features.
 * The container is read only for the registry; the bridge providers themselves are passed on
 * unread. The registry has to be filled before appUserEventLogBridgeProvider is first read, since
 * that is what sets the bridges listening. A further feature needs both its include above and an
 * add call below.
 */
#include "app/providers/feature_user_event_log_bridges.h"

#include "core/di/provider_container.h"
#include "features/activity_log/presentation/providers/user_event_log_bridge_registry.h"
#include "features/app_update/presentation/providers/app_update_user_event_log_bridge.h"
#include "features/bralix/presentation/providers/bralix_user_event_log_bridge.h"
#include "features/camera_driver/presentation/providers/driver_user_event_log_bridges.h"
#include "features/camera_preview/presentation/providers/local_camera_user_event_log_bridge.h"
#include "features/capture_tools/presentation/providers/capture_tools_user_event_log_bridge.h"
#include "features/firmware_management/presentation/providers/firmware_management_user_event_log_bridge.h"
#include "features/gmsl_link_margin/presentation/providers/gmsl_margin_user_event_log_bridge.h"
#include "features/main_camera/presentation/providers/cross_feature_camera_user_event_log_bridge.h"
#include "features/multi_firmwares_update/presentation/providers/multi_firmwares_update_user_event_log_bridge.h"
#include "features/os_profile/presentation/providers/os_profile_user_event_log_bridge.h"
#include "features/osp_profile/presentation/providers/osp_profile_user_event_log_bridge.h"
#include "features/preview_overlay/presentation/providers/preview_overlay_user_event_log_bridge.h"
#include "features/property_controls/presentation/providers/property_controls_user_event_log_bridge.h"
#include "features/recondition_tool/presentation/providers/recondition_user_event_log_bridge.h"
#include "features/simulation/grid/presentation/providers/simulation_user_event_log_bridge.h"

namespace zv {

void registerFeatureUserEventLogBridges(ProviderContainer& container) {
    // The reference matters: the entries must go into the registry the container holds, where the
    // home screen's bridge finds them, not into a local copy.
    auto& registry = container.read(userEventLogBridgeRegistryProvider);
    registry.add(appUpdateUserEventLogBridgeProvider);
    registry.add(propertyControlsUserEventLogBridgeProvider);
    registry.add(firmwareManagementUserEventLogBridgeProvider);
    registry.add(gmslMarginUserEventLogBridgeProvider);
    // The cross-feature camera bridge and the local camera bridge are separate providers from
    // separate features, so neither add call replaces the other.
    registry.add(crossFeatureCameraUserEventLogBridgeProvider);
    registry.add(localCameraUserEventLogBridgeProvider);
    // The os and osp names differ by one letter but belong to two features; neither line is a
    // duplicate of the other.
    registry.add(osProfileUserEventLogBridgeProvider);
    registry.add(ospProfileUserEventLogBridgeProvider);
    registry.add(previewOverlayUserEventLogBridgeProvider);
    registry.add(reconditionUserEventLogBridgeProvider);
    registry.add(captureToolsUserEventLogBridgeProvider);
    registry.add(multiFirmwaresUpdateUserEventLogBridgeProvider);
    registry.add(bralixUserEventLogBridgeProvider);
    registry.add(simulationUserEventLogBridgeProvider);
    // The camera driver feature joins with three bridges, so its single include is matched by
    // three add calls.
    registry.add(cameraDriverUserEventLogBridgeProvider);
    registry.add(onlineCameraDriverUserEventLogBridgeProvider);
    registry.add(driverInstallationUserEventLogBridgeProvider);
}

}  // namespace zv
