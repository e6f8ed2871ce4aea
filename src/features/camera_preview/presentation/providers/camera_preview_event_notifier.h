#pragma once

#include <memory>
#include <optional>
#include <variant>

#include <QString>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"

namespace zv {

struct CameraPreviewStreamingSucceeded {
    QString message;
};

struct CameraPreviewStreamingFailed {
    QString message;
};

// What the preview's play and stop buttons report to the user. No value equality on purpose: the
// same message twice in a row is two events, and both are heard.
using CameraPreviewEvent = std::variant<CameraPreviewStreamingSucceeded, CameraPreviewStreamingFailed>;

class CameraPreviewEventNotifier : public ReplacingStateNotifier<std::optional<CameraPreviewEvent>> {
public:
    CameraPreviewEventNotifier() : ReplacingStateNotifier(std::nullopt) {}

    void streamingSucceeded(const QString& message) { setState(CameraPreviewStreamingSucceeded{message}); }
    void streamingFailed(const QString& message) { setState(CameraPreviewStreamingFailed{message}); }
};

// Held for the life of the application.
inline const Provider<CameraPreviewEventNotifier> cameraPreviewEventProvider{
    [](ProviderContainer&) { return std::make_unique<CameraPreviewEventNotifier>(); },
    "cameraPreviewEventProvider"};

}  // namespace zv
