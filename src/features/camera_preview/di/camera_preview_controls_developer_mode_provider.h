#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"

namespace zv {

// Developer mode as the preview's control row sees it (focus assist and zoom are offered only in
// it); off on its own. The application feeds it from its developer-mode switch.
class CameraPreviewControlsDeveloperModeNotifier : public StateNotifier<bool> {
public:
    explicit CameraPreviewControlsDeveloperModeNotifier(bool enabled = false)
        : StateNotifier<bool>(enabled) {}
    void setEnabled(bool enabled) { setState(enabled); }
};

inline const Provider<CameraPreviewControlsDeveloperModeNotifier> cameraPreviewControlsDeveloperModeProvider{
    [](ProviderContainer&) { return std::make_unique<CameraPreviewControlsDeveloperModeNotifier>(); },
    "cameraPreviewControlsDeveloperModeProvider"};

}  // namespace zv
