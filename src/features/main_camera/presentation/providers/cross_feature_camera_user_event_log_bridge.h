#pragma once

#include <QObject>
#include <QString>

#include "core/di/provider_container.h"

namespace zv {

class UserEventLogNotifier;
struct MainCameraState;

// Records failed camera selections and cleared selections in the activity log while it exists.
class CrossFeatureCameraUserEventLogBridge : public QObject {
    Q_OBJECT
public:
    explicit CrossFeatureCameraUserEventLogBridge(ProviderContainer& container);

    static inline const QString source = QStringLiteral("Camera Selection");

private:
    void onChanged(const MainCameraState& previous, const MainCameraState& next);

    UserEventLogNotifier& log_;
};

// Shared: the application-wide activity-log bridge holds it with the other features' bridges.
inline const Provider<CrossFeatureCameraUserEventLogBridge> crossFeatureCameraUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_shared<CrossFeatureCameraUserEventLogBridge>(c); },
    "crossFeatureCameraUserEventLogBridgeProvider"};

}  // namespace zv
