#pragma once

#include <QObject>

#include "core/di/provider_container.h"

namespace zv {

class PreviewOverlayEvent;
class UserEventLogNotifier;

// Records the grid, zoom and IMU viewer events in the activity log while it exists.
class PreviewOverlayUserEventLogBridge : public QObject {
public:
    explicit PreviewOverlayUserEventLogBridge(ProviderContainer& container);

    static inline const QString source = QStringLiteral("Preview Overlay");

private:
    void onEvent(const PreviewOverlayEvent& event);

    UserEventLogNotifier& log_;
};

// shared: the application-wide bridge holds each feature's bridge while it lives
inline const Provider<PreviewOverlayUserEventLogBridge> previewOverlayUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_shared<PreviewOverlayUserEventLogBridge>(c); },
    "previewOverlayUserEventLogBridgeProvider"};

}  // namespace zv
