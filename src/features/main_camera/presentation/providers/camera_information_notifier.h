#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "core/di/provider_container.h"
#include "core/di/watch_token.h"
#include "core/state/state_notifier.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_stop_reason.h"
#include "features/main_camera/domain/entities/main_camera_state.h"
#include "features/main_camera/domain/entities/main_camera_stream_liveness.h"
#include "features/main_camera/domain/services/main_camera_lifecycle_guard.h"

namespace zv {

class BralixNotifier;
class CrossFeatureCameraOptionsNotifier;
class EventBus;
class LocalCameraMainSessionFactory;
class LocalCameraMainSessionStore;
class LocalCameraUnhealthyDetectedEvent;
class MainCameraSelectionHandoff;
class MainCameraStreamLivenessNotifier;
class QuorbelDeviceScanNotifier;
struct CrossFeatureCameraOption;

// Owns the main camera: which one it is, whether it is being selected and, for a local camera, the
// open session every camera feature works through. Every change of the main camera runs in the
// lifecycle guard; selecting and clearing never fail towards the caller, failures end in the state.
// Disposing it queues the release of the stored session.
class CameraInformationNotifier : public StateNotifier<MainCameraState> {
public:
    explicit CameraInformationNotifier(ProviderContainer& container);
    ~CameraInformationNotifier() override;

    // id: a device path or a Bralix camera's address. Completes once the queued selection has run.
    QCoro::Task<void> selectCamera(const QString& id);
    QCoro::Task<void> clearSelection();
    // Clears the selection (not waited for), rescans the local devices at once and starts a manual
    // Bralix discovery.
    void refreshOptions();
    // The selected format of the main local camera follows the streaming format; another device
    // path changes nothing.
    void syncMainLocalCameraFormat(const QString& devicePath, int formatIndex);

private:
    using Self = QPointer<CameraInformationNotifier>;

    static QCoro::Task<void> runSelect(Self self, QString id, MainCameraLifecycleOwnership token);
    static QCoro::Task<void> selectLocal(Self self, CrossFeatureCameraOption option,
                                         MainCameraLifecycleOwnership token);
    static QCoro::Task<void> selectBralix(Self self, CrossFeatureCameraOption option,
                                          MainCameraLifecycleOwnership token);
    static QCoro::Task<void> runClear(Self self, MainCameraLifecycleOwnership token);
    static QCoro::Task<void> runVanishedCheck(Self self, std::optional<MainCameraStreamGeneration> ticket,
                                              MainCameraLifecycleOwnership token);
    static QCoro::Task<void> runUnhealthyRelease(
        Self self, std::shared_ptr<const LocalCameraUnhealthyDetectedEvent> event,
        MainCameraLifecycleOwnership token);
    static QCoro::Task<void> releaseLocalSession(Self self, MainCameraLifecycleOwnership token,
                                                 LocalCameraStreamStopReason reason);
    static QCoro::Task<void> stopPreview(Self self, MainCameraState state, MainCameraLifecycleOwnership token,
                                         LocalCameraStreamStopReason reason);

    void onOptions(const QList<CrossFeatureCameraOption>& options);
    void onBralixState();
    void onUnhealthy(const std::shared_ptr<const LocalCameraUnhealthyDetectedEvent>& event);
    bool isReportedSession(const LocalCameraUnhealthyDetectedEvent& event) const;

    // Whole-run services: the container disposes them after this notifier.
    CrossFeatureCameraOptionsNotifier& options_;
    // Following the options keeps them current (and the scan running) while no panel shows them, so
    // a camera is not taken for vanished when its list merely went unwatched (another tab).
    WatchToken optionsWatch_;
    BralixNotifier& bralix_;
    QuorbelDeviceScanNotifier& scan_;
    LocalCameraMainSessionStore& store_;
    LocalCameraMainSessionFactory& factory_;
    MainCameraLifecycleGuard& guard_;
    MainCameraStreamLivenessNotifier& liveness_;
    MainCameraSelectionHandoff& handoff_;
    EventBus& events_;
    std::optional<QMetaObject::Connection> formatSubscription_;
    std::optional<QMetaObject::Connection> healthSubscription_;
};

// The stream identity of the state's camera: a local camera by its device path, a Bralix camera
// by its address; none without a camera record.
std::optional<MainCameraStreamIdentity> mainCameraStreamIdentityOf(const MainCameraState& state);

std::shared_ptr<CameraInformationNotifier> createCameraInformationNotifier(ProviderContainer& container);

// Shared until every feature that follows the main camera borrows it by reference.
inline const Provider<CameraInformationNotifier> cameraInformationNotifierProvider{
    createCameraInformationNotifier, "cameraInformationNotifierProvider"};

// The main camera's kind (none without one); changes only when the state's cameraType does.
class CurrentCrossFeatureCameraTypeNotifier : public StateNotifier<std::optional<CameraType>> {
public:
    explicit CurrentCrossFeatureCameraTypeNotifier(CameraInformationNotifier& camera);
};

// Shared until the workspace composition borrows it by reference.
inline const Provider<CurrentCrossFeatureCameraTypeNotifier> currentCrossFeatureCameraTypeProvider{
    [](ProviderContainer& c) {
        return std::make_shared<CurrentCrossFeatureCameraTypeNotifier>(
            c.read(cameraInformationNotifierProvider));
    },
    "currentCrossFeatureCameraTypeProvider"};

}  // namespace zv
