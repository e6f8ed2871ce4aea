#pragma once

#include <memory>
#include <optional>

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/main_camera/domain/entities/main_camera_stream_liveness.h"
#include "features/main_camera/domain/services/main_camera_lifecycle_guard.h"
#include "features/osp_profile/domain/entities/osp_profile_camera_context.h"

namespace zv {

class OspProfileEvent;

// The on-sensor profile panel's state. Every change that does not name a message clears them.
struct OspProfileState {
    bool hasSelectedCamera = false;
    bool hasSavedProfile = false;
    bool isStreaming = false;
    bool isSaving = false;
    bool isActivating = false;
    bool isSettingAsProfile = false;
    bool isResetting = false;
    std::optional<QString> successMessage{};
    // An activation the camera did not take whole: the values it did not take.
    std::optional<QString> warningMessage{};
    std::optional<QString> errorMessage{};

    bool isBusy() const { return isSaving || isActivating || isSettingAsProfile || isResetting; }
    // The same flags without messages and without any operation running.
    OspProfileState idle() const;
    OspProfileState withoutMessages() const;

    friend bool operator==(const OspProfileState&, const OspProfileState&) = default;
};

// Follows the selected main camera, reads whether its on-sensor profile was saved, runs the panel's
// operations one at a time inside the main camera lifecycle guard and learns their outcome from
// that camera's on-sensor profile events. Saves and resets whose stream stopped or restarted while
// they wrote are reported as interrupted, not as done.
class OspProfileNotifier : public StateNotifier<OspProfileState> {
public:
    static inline const QString kLogTag = QStringLiteral("OspProfileNotifier");
    static inline const QString kSavedMessage = QStringLiteral("OSP profile saved successfully");
    static inline const QString kResetMessage = QStringLiteral("OSP profile reset to defaults successfully");
    static inline const QString kCopiedMessage = QStringLiteral("Profile added successfully");
    static inline const QString kActivatedMessage = QStringLiteral("OSP profile activated successfully");
    static inline const QString kActivatedWarningHeading =
        QStringLiteral("OSP profile activated, but the camera did not take every value:");
    static inline const QString kStoppedDuringSave =
        QStringLiteral("Camera streaming stopped while the OSP profile was being saved");
    static inline const QString kStoppedDuringReset =
        QStringLiteral("Camera streaming stopped while the OSP profile was being reset");

    explicit OspProfileNotifier(ProviderContainer& container);

    QCoro::Task<void> save();
    QCoro::Task<void> reset();
    QCoro::Task<void> activate();
    QCoro::Task<void> setAsProfile(QString name);
    void clearMessage();

private:
    std::optional<OspProfileCameraContext> currentContext() const;
    bool denotesCurrentCamera(const OspProfileCameraContext& context) const;
    MainCameraStreamLiveness liveness() const;
    static MainCameraStreamIdentity streamIdentityFor(const OspProfileCameraContext& context);

    void scheduleCameraContextSync(std::optional<OspProfileCameraContext> previous,
                                   std::optional<OspProfileCameraContext> next);
    void syncCameraContext(const std::optional<OspProfileCameraContext>& previous,
                           const std::optional<OspProfileCameraContext>& next);
    void scheduleLoadHasSavedProfile(const OspProfileCameraContext& context);
    static QCoro::Task<void> loadHasSavedProfile(QPointer<OspProfileNotifier> self,
                                                 OspProfileCameraContext context);
    void syncState(std::optional<bool> hasSelectedCamera, std::optional<bool> hasSavedProfile,
                   std::optional<bool> isStreaming);
    void resubscribeEvents(const QString& deviceKey);
    void cancelEvents();
    void handleOspProfileEvent(const OspProfileEvent& event);
    // An operation whose camera went away before its event could reach this state would leave the
    // panel busy for good; it is ended here instead.
    void endOperationIfCameraChanged(const OspProfileCameraContext& context);

    static QCoro::Task<void> saveUnderOwnership(QPointer<OspProfileNotifier> self,
                                                OspProfileCameraContext context);
    static QCoro::Task<void> resetUnderOwnership(QPointer<OspProfileNotifier> self,
                                                 OspProfileCameraContext context);
    static QCoro::Task<void> activateUnderOwnership(QPointer<OspProfileNotifier> self,
                                                    OspProfileCameraContext context,
                                                    MainCameraLifecycleOwnership ownership);
    static QCoro::Task<void> setAsProfileUnderOwnership(QPointer<OspProfileNotifier> self,
                                                        OspProfileCameraContext context, QString name);

    ProviderContainer& container_;
    QMetaObject::Connection events_;
    bool subscribed_ = false;
    std::optional<QString> loadedCameraId_;
};

// Owned by the container for the life of the application.
extern const Provider<OspProfileNotifier> ospProfileNotifierProvider;

}  // namespace zv
