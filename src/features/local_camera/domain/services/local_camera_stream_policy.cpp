/*
 * The constructor settles how the build and board are found out; resolve then computes a fresh
 * plan on each call, leaving the DMA decision to LocalCameraDmaStreamPolicy.
 */
#include "features/local_camera/domain/services/local_camera_stream_policy.h"

#include <utility>

#include "core/utils/platform_utils.h"

namespace zv {

// An empty embeddedBuild is replaced here because resolve calls embeddedBuild_ untested, and
// calling an empty std::function throws.
LocalCameraStreamPolicy::LocalCameraStreamPolicy(std::function<bool()> embeddedBuild, QString compatiblePath)
    : embeddedBuild_(embeddedBuild ? std::move(embeddedBuild)
                                   : std::function<bool()>(&PlatformUtils::isElinuxBuild)),
      compatiblePath_(std::move(compatiblePath)) {}

LocalCameraStreamExecutionPlan LocalCameraStreamPolicy::resolve(const PreparedLocalCamera& camera) const {
    LocalCameraStreamExecutionPlan plan;
    plan.enableSoftwareRendering = qEnvironmentVariableIsSet(kSoftwareRenderingVariable) &&
                                   qEnvironmentVariable(kSoftwareRenderingVariable) == QLatin1String("1");
    // The pointer cast yields null for other camera kinds, and the && below then skips the
    // embeddedBuild_ call.
    const bool mipi = dynamic_cast<const MipiLocalCamera*>(&camera) != nullptr;
    // The build matters only for a MIPI camera.
    plan.preferDmaBuffer =
        LocalCameraDmaStreamPolicy::preferDmaBuffer(mipi, mipi && embeddedBuild_(), compatiblePath_);
    return plan;
}

}  // namespace zv
