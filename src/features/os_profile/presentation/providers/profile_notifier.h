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
#include "features/os_profile/domain/entities/profile.h"
#include "features/os_profile/domain/entities/profile_camera_context.h"

namespace zv {

class ProfileEvent;

// The host profile panel's state: nothing selected, the first load of a camera, its collection
// with the panel's flags and messages, or a load failure before any collection was shown.
struct ProfileState {
    enum class Kind { initial, loading, loaded, error };

    Kind kind = Kind::initial;
    // Loaded only.
    ProfileCollection collection{};
    bool isStreaming = false;
    bool isSaving = false;
    bool isReloading = false;
    std::optional<QString> errorMessage{};
    std::optional<QString> successMessage{};
    // An operation that ended but not wholly as asked (an activation whose values the camera did not
    // all take): shown as a warning, in place of the success message.
    std::optional<QString> warningMessage{};
    // Error only.
    QString message{};

    static ProfileState initial() { return {}; }
    static ProfileState loading() { return ProfileState{Kind::loading}; }
    static ProfileState error(QString message);
    static ProfileState loaded(ProfileCollection collection, bool isStreaming, bool isSaving = false,
                               bool isReloading = false, std::optional<QString> errorMessage = std::nullopt,
                               std::optional<QString> successMessage = std::nullopt);

    bool isLoaded() const { return kind == Kind::loaded; }
    // The loaded state with another streaming flag and messages; the rest (the warning too) kept.
    ProfileState copyWith(bool streaming, std::optional<QString> error, std::optional<QString> success) const;

    bool canSave() const;
    bool canActivate() const;
    bool canDelete() const;
    bool canSetAsOsp() const { return isLoaded() && isStreaming && canActivate(); }

    // "ProfileInitial()", "ProfileLoading()", "ProfileLoaded(isStreaming: ..)", "ProfileError(message: ..)";
    // a loaded state with a warning ends in ", warning: <text>)".
    QString toString() const;
    friend bool operator==(const ProfileState&, const ProfileState&) = default;
};

// Follows the profile camera, loads its collection, runs the panel's operations one at a time and
// turns that camera's profile events into state. Loads the current camera's collection when
// created, so a panel opened after a camera was chosen shows it.
class ProfileNotifier : public StateNotifier<ProfileState> {
public:
    static inline const QString kLogTag = QStringLiteral("ProfileNotifier");
    static inline const QString kActivatedMessage = QStringLiteral("Profile activated successfully");
    static inline const QString kSavedMessage = QStringLiteral("Profile saved successfully");
    static inline const QString kCopiedToOspMessage = QStringLiteral("Profile copied to OSP successfully");
    static inline const QString kStoppedDuringOspSave =
        QStringLiteral("Camera streaming stopped while the OSP profile was being saved");
    static inline const QString kStoppedBeforeOspSave =
        QStringLiteral("Camera streaming stopped before the OSP profile could be saved");

    explicit ProfileNotifier(ProviderContainer& container);

    QCoro::Task<void> reload();
    QCoro::Task<void> addProfile();
    QCoro::Task<void> deleteDefaultProfile();
    QCoro::Task<void> renameDefault(QString newName);
    QCoro::Task<void> setDefault(qint64 index);
    QCoro::Task<void> saveCurrentSettingsAsProfile();
    QCoro::Task<void> activateDefaultProfile();
    QCoro::Task<void> setAsOsp();

private:
    struct Guarded {
        QString key;
        ProfileCollection collection;
    };

    std::optional<ProfileCameraContext> currentContext() const;
    bool currentlyStreaming() const;
    ProfileState loadedState(const ProfileCollection& collection, bool isSaving = false,
                             bool isReloading = false, std::optional<QString> error = std::nullopt,
                             std::optional<QString> success = std::nullopt) const;
    void scheduleCameraContextSync(const std::optional<QString>& nextId,
                                   const std::optional<QString>& nextKey,
                                   const std::optional<QString>& previousId,
                                   const std::optional<QString>& previousKey);
    void syncCameraContext(const std::optional<QString>& nextId, const std::optional<QString>& nextKey,
                           const std::optional<QString>& previousId,
                           const std::optional<QString>& previousKey);
    void scheduleStreamingStatusSync(bool streaming);
    void resubscribeEvents(const QString& deviceKey);
    void cancelEvents();
    QCoro::Task<void> load(QString deviceKey);
    void handleProfileEvent(const ProfileEvent& event);
    void syncActivatedProfileControlMode(const ProfileCollection& collection, qint64 index);
    // Starts one operation: the key and collection, or nothing when no camera, no collection or
    // another operation is running.
    std::optional<Guarded> beginSaving();
    bool isCurrentCamera(const ProfileCameraContext& context) const;
    std::optional<ProfileState> currentLoadedStateFor(const ProfileCameraContext& context) const;
    void finishSavingIfNecessary(const ProfileCameraContext& context);
    static MainCameraStreamIdentity streamIdentityFor(const ProfileCameraContext& context);
    bool streamsLive(const ProfileCameraContext& context) const;

    static QCoro::Task<void> activateUnderOwnership(QPointer<ProfileNotifier> self,
                                                    ProfileCameraContext context, qint64 index,
                                                    MainCameraLifecycleOwnership ownership);
    static QCoro::Task<void> copyToOspUnderOwnership(QPointer<ProfileNotifier> self,
                                                     ProfileCameraContext context, qint64 index,
                                                     MainCameraLifecycleOwnership ownership);

    ProviderContainer& container_;
    QMetaObject::Connection events_;
};

// Owned by the container for the life of the application.
extern const Provider<ProfileNotifier> profileNotifierProvider;

}  // namespace zv
