#pragma once

#include <QObject>
#include <QString>

#include "core/di/provider_container.h"

namespace zv {

class CameraDriverEvent;
class OnlineCameraDriverEvent;
class DriverInstallationEvent;
class UserEventLogNotifier;

// Records the installer dialog's events in the activity log while it exists.
class CameraDriverUserEventLogBridge : public QObject {
public:
    explicit CameraDriverUserEventLogBridge(ProviderContainer& container);
    static inline const QString source = QStringLiteral("Camera Driver");

private:
    void record(const CameraDriverEvent& event);
    UserEventLogNotifier& log_;
};

// Records the online driver dialog's events in the activity log while it exists.
class OnlineCameraDriverUserEventLogBridge : public QObject {
public:
    explicit OnlineCameraDriverUserEventLogBridge(ProviderContainer& container);
    static inline const QString source = QStringLiteral("Online Driver");

private:
    void record(const OnlineCameraDriverEvent& event);
    UserEventLogNotifier& log_;
};

// Records installer log exports and reboots in the activity log while it exists.
class DriverInstallationUserEventLogBridge : public QObject {
public:
    explicit DriverInstallationUserEventLogBridge(ProviderContainer& container);
    static inline const QString source = QStringLiteral("Driver Installation");

private:
    void record(const DriverInstallationEvent& event);
    UserEventLogNotifier& log_;
};

// Shared: the application-wide activity-log bridge holds them.
extern const Provider<CameraDriverUserEventLogBridge> cameraDriverUserEventLogBridgeProvider;
extern const Provider<OnlineCameraDriverUserEventLogBridge> onlineCameraDriverUserEventLogBridgeProvider;
extern const Provider<DriverInstallationUserEventLogBridge> driverInstallationUserEventLogBridgeProvider;

}  // namespace zv
