#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include "core/di/provider_container.h"

namespace zv {

class LocalCameraMainSessionStore;
class LocalCameraUnhealthyReleasedEvent;
class MainLocalCameraFormatChangedEvent;
class PropertyEvent;
class UserEventLogNotifier;
struct CameraPreviewState;
struct MainCameraState;

// Records what happens to local cameras in the activity log while it exists: a local camera
// becoming the main camera, the local preview starting and stopping, format changes, the release
// of a camera that stopped answering, and the user's property changes on a local camera.
class LocalCameraUserEventLogBridge : public QObject {
    Q_OBJECT
public:
    explicit LocalCameraUserEventLogBridge(ProviderContainer& container);
    ~LocalCameraUserEventLogBridge() override;

    static inline const QString source = QStringLiteral("Local Camera");

    // Writes, resets and mode changes are what the user did; reads and refreshes are not.
    static bool isUserFacingPropertyOperation(const QString& operation);
    // The reason shown for the release of a camera that stopped answering during operation.
    static QString classifyUnhealthyReason(const QString& operation);
    // A property identifier in words: whiteBalanceTemperature gives "White balance temperature".
    // Unlike the log's shared form, it keeps "-".
    static QString humanizeIdentifier(const QString& identifier);

private:
    void handleMainCameraStateChanged(const MainCameraState& previous, const MainCameraState& next);
    void handleCameraPreviewStateChanged(const CameraPreviewState& previous, const CameraPreviewState& next);
    void recordFormatChanged(const MainLocalCameraFormatChangedEvent& event);
    void recordUnhealthyCameraReleased(const LocalCameraUnhealthyReleasedEvent& event);
    void recordPropertyEvent(const PropertyEvent& event);

    UserEventLogNotifier& log_;
    LocalCameraMainSessionStore& store_;
    // The subscriptions end with this object (their context); kept to cancel them early.
    QList<QMetaObject::Connection> subscriptions_;
};

// shared: the application-wide bridge holds each feature's bridge while it lives
inline const Provider<LocalCameraUserEventLogBridge> localCameraUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_shared<LocalCameraUserEventLogBridge>(c); },
    "localCameraUserEventLogBridgeProvider"};

}  // namespace zv
