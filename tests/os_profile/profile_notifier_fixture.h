/*
 * Builds the surroundings in which profile code runs in tests, with fakes in place of the camera
 * and property repositories and a real store file. SetUp() puts the overrides into the container;
 * a test then fills the store with store(), picks a camera with select() and reads the result
 * through state(). The chosen camera flows from the camera notifier into the profile camera
 * context, and from there, together with preview and liveness, into the streaming status. Fixtures
 * that derive from this one must run its SetUp() before they add their own overrides.
 */
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/local_camera/domain/usecases/apply_main_local_camera_stream_format_usecase.h"
#include "features/main_camera/di/main_camera_lifecycle_providers.h"
#include "features/os_profile/di/profile_providers.h"
#include "features/os_profile/domain/repositories/profile_repository.h"
#include "features/os_profile/domain/services/profile_activation_effects.h"
#include "features/os_profile/domain/usecases/activate_profile_usecase.h"
#include "features/os_profile/presentation/providers/profile_camera_context_providers.h"
#include "features/os_profile/presentation/providers/profile_notifier.h"
#include "features/property_controls/presentation/providers/property_control_target_providers.h"
#include "os_profile_test_support.h"

namespace zv::test {

// A profile panel's world without a preview: network cameras chosen by hand, the profile store
// under a private HOME, the camera roads faked. A network camera that streams on its own needs no
// preview, and a profile in the camera's current format restarts nothing.
class ProfileNotifierFixture : public ::testing::Test {
protected:
    // The using-declaration makes setState public here, so a test can put any camera state in
    // place directly, without going through a selection.
    struct MainCamera : StateNotifier<MainCameraState> {
        using StateNotifier::setState;
        using StateNotifier::StateNotifier;
    };
    struct Target : StateNotifier<std::optional<CameraPropertyControlTarget>> {
        using StateNotifier::StateNotifier;
    };

    // The same size, rate and format that select() gives its camera. If one is changed without the
    // other, activating a profile made by profile() turns into a format change.
    static inline const CameraProfile kFormat{1280, 720, 30, QStringLiteral("NV12")};

    void SetUp() override {
        // The fake gets a pointer to the list, not a copy, so tests see its entries through steps.
        bralix->steps = &steps;
        container.overrideWith(currentProfileCameraContextProvider,
                               std::make_unique<CurrentProfileCameraContextNotifier>(*camera, *target));
        container.overrideWith(mainCameraStreamLivenessProvider, liveness);
        // The context is read from the container right here, so its override above must already be
        // in place. In the other order the status would follow a context that is not tied to this
        // fixture's camera.
        container.overrideWith(currentProfileStreamingStatusProvider,
                               std::make_unique<CurrentProfileStreamingStatusNotifier>(
                                   container.read(currentProfileCameraContextProvider), preview, *liveness));
        container.overrideFactory(applyProfileFormatUseCaseProvider, [this](ProviderContainer&) {
            return std::make_unique<ApplyProfileFormatUseCase>(sessions, nullptr, *bralix);
        });
        container.overrideFactory(profileActivationEffectsProvider, [this](ProviderContainer& c) {
            return std::make_unique<ProfileActivationEffects>(*properties, c.read(eventBusProvider));
        });
        // Takes the effects and the format use case from the container, so it works with the two
        // overrides above and their fakes. The repository and the event bus are the container's
        // own.
        container.overrideFactory(activateProfileUseCaseProvider, [this](ProviderContainer& c) {
            return std::make_unique<ActivateProfileUseCase>(
                c.read(profileRepositoryProvider), *activation, c.read(profileActivationEffectsProvider),
                c.read(applyProfileFormatUseCaseProvider), c.read(eventBusProvider));
        });
    }

    // Values are fixed, the date included, so two runs store the same bytes. The product name is
    // "lobby" whatever camera the profile is stored for.
    static CompleteProfile profile(const QString& name, ControlMode mode = ControlMode::isp) {
        CompleteProfile p;
        p.profileName = name;
        p.productName = QStringLiteral("lobby");
        p.profileVersion = QStringLiteral("2");
        p.generateDate = QStringLiteral("2026-01-01T00:00:00.000");
        p.controlMode = mode;
        p.cameraProfile = kFormat;
        return p;
    }

    // Waits until the save has finished, so the file can be read on the next line. defaultIndex
    // counts from 0.
    void store(const QString& key, QList<Profile> profiles, qint64 defaultIndex = 0) {
        await(container.read(profileRepositoryProvider)
                  .saveProfileCollection({key, std::move(profiles), defaultIndex}));
    }

    // A network camera at ip whose store key is name.
    void select(const QString& ip, const QString& name, bool streaming = false) {
        MainCameraState s;
        s.status = MainCameraSelectionStatus::selected;
        s.cameraType = CameraType::bralix;
        s.id = ip;
        s.bralix = BralixEntity(
            BralixEntityFields{.ip = ip,
                               .deviceName = name,
                               .port = 8080,
                               .isStreaming = streaming,
                               .selectedStreamFormat = BralixStreamFormat{"NV12", 1280, 720, 30}});
        camera->setState(s);
        // The entity's own streaming flag and the liveness mark are separate inputs, and a
        // streaming camera gets both, the mark under the same type and id as the state. Neither
        // deselect() nor a later select() without streaming removes the mark.
        if (streaming) liveness->markLive({CameraType::bralix, ip});
    }
    void deselect() { camera->setState(MainCameraState{}); }

    ProfileNotifier& notifier() { return container.read(profileNotifierProvider); }
    const ProfileState& state() { return notifier().state(); }

    // Declared first, so it exists before the container is built and goes away only after the
    // container and its repository.
    ProfilesHome home;
    // The fakes outlive the container, whose instances borrow them.
    std::shared_ptr<MainCamera> camera = std::make_shared<MainCamera>(MainCameraState{});
    std::shared_ptr<Target> target = std::make_shared<Target>(std::nullopt);
    std::shared_ptr<MainCameraStreamLivenessNotifier> liveness =
        std::make_shared<MainCameraStreamLivenessNotifier>();
    ProfilePreviewStreamingStatusNotifier preview;
    LocalCameraMainSessionStore sessions;
    QStringList steps;
    std::shared_ptr<FakeBralixRepository> bralix = std::make_shared<FakeBralixRepository>();
    std::shared_ptr<FakePropertyRepository> properties = std::make_shared<FakePropertyRepository>();
    std::shared_ptr<FakeProfileActivationRepository> activation =
        std::make_shared<FakeProfileActivationRepository>();
    // Members are destroyed in reverse order, so anything new that the container's instances
    // borrow has to be declared above this line.
    ProviderContainer container;
};

}  // namespace zv::test
