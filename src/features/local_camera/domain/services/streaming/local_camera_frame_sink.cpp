/*
 * Spells a sink failure policy as text: textForm() puts the type name before memberName(), which
 * answers "nonFatal" for every value other than fatal.
 */
#include "features/local_camera/domain/services/streaming/local_camera_frame_sink.h"

namespace zv {

QString memberName(LocalCameraFrameSinkFailurePolicy policy) {
    return policy == LocalCameraFrameSinkFailurePolicy::fatal ? QStringLiteral("fatal")
                                                              : QStringLiteral("nonFatal");
}

QString textForm(LocalCameraFrameSinkFailurePolicy policy) {
    return QStringLiteral("LocalCameraFrameSinkFailurePolicy.") + memberName(policy);
}

}  // namespace zv
