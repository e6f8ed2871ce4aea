/*
 * Replaces the sources the on-sensor profile notifier listens to with hand-driven ones, so a test
 * can pick a camera, start or stop its stream and answer flag requests itself. The helpers push
 * states into those sources, a context notifier combines them, and the container's real notifier
 * and use cases react to the result. Overrides go in once, on the first call to build(),
 * notifier() or selectLocal(), so a different repository has to be assigned before that.
 */
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "features/main_camera/di/main_camera_lifecycle_providers.h"
#include "features/os_profile/presentation/providers/profile_camera_context_providers.h"
#include "features/osp_profile/di/osp_profile_providers.h"
#include "features/osp_profile/domain/usecases/reset_osp_profile_usecase.h"
#include "features/osp_profile/domain/usecases/save_osp_profile_usecase.h"
#include "features/osp_profile/presentation/providers/osp_profile_camera_context_provider.h"
#include "features/osp_profile/presentation/providers/osp_profile_notifier.h"
#include "features/property_controls/di/property_usecase_providers.h"
#include "features/property_controls/domain/usecases/reset_property_usecase.h"
#include "osp_profile_test_support.h"

namespace zv::test {

// The on-sensor profile panel's world without a camera: main camera state, preview status and
// liveness set by hand, the flag repository faked (or replaced before first use).
class OspNotifierFixture : public ::testing::Test {
protected:
    // The using-declaration makes setState public here, so tests can push a state directly.
    struct MainCamera : StateNotifier<MainCameraState> {
        using StateNotifier::setState;
        using StateNotifier::StateNotifier;
    };
    struct Target : StateNotifier<std::optional<CameraPropertyControlTarget>> {
        using StateNotifier::setState;
        using StateNotifier::StateNotifier;
    };

    // Runs once however often it is called. The repository pointer is copied into the container at
    // this point, so assigning the member afterwards changes nothing.
    void build() {
        if (built_) return;
        built_ = true;
        container.overrideWith(mainCameraStreamLivenessProvider, liveness);
        container.overrideWith(
            currentOspProfileCameraContextProvider,
            std::make_unique<CurrentOspProfileCameraContextNotifier>(*camera, *target, *preview, *liveness));
        // The save and reset use cases are the container's own, over these fakes.
        container.overrideWith(ospProfileRepositoryProvider, repository);
        // A factory rather than an instance: the use case is made when first asked for and takes
        // the event bus from the same container, so its events reach the notifier and any log on
        // that bus.
        container.overrideFactory(resetPropertyUseCaseProvider, [this](ProviderContainer& c) {
            return std::make_unique<ResetPropertyUseCase>(*properties, c.read(eventBusProvider));
        });
    }

    OspProfileNotifier& notifier() {
        build();
        return container.read(ospProfileNotifierProvider);
    }
    // Returns a reference to the live state; copy it to compare before with after.
    const OspProfileState& state() { return notifier().state(); }

    // A USB camera at path opened in the main session; its stream live when streaming.
    void selectLocal(const QString& name, const QString& path, bool streaming = false) {
        build();
        CameraPropertyControlTarget t;
        t.cameraId = path;
        t.displayName = name;
        t.cameraType = CameraType::local;
        t.isUvcMode = true;
        t.isConnected = true;
        t.localTarget =
            LocalCameraPropertyTarget{path, name, ZnCameraInterfaceType::usb, QStringLiteral("main-") + path};
        // The target goes in before the camera state, so whoever reacts to the camera change
        // already finds the matching target.
        target->setState(t);
        camera->setState(ospLocalState(ospUsbCamera(name, path, QStringLiteral("UID-") + name)));
        setStreaming({CameraType::local, path}, streaming);
    }
    // Streaming is held in two places, liveness per camera identity and preview as one flag for
    // all, and both are moved together here.
    void setStreaming(const MainCameraStreamIdentity& identity, bool streaming) {
        if (streaming) {
            liveness->markLive(identity);
        } else {
            liveness->beginStart(identity);
        }
        preview->setStreaming(streaming);
    }
    // Clears the camera state only; target, liveness and preview keep their last values.
    void deselect() { camera->setState(MainCameraState{}); }

    // The fakes outlive the container, whose instances borrow them.
    std::shared_ptr<MainCamera> camera = std::make_shared<MainCamera>(MainCameraState{});
    std::shared_ptr<Target> target = std::make_shared<Target>(std::nullopt);
    std::shared_ptr<ProfilePreviewStreamingStatusNotifier> preview =
        std::make_shared<ProfilePreviewStreamingStatusNotifier>();
    std::shared_ptr<MainCameraStreamLivenessNotifier> liveness =
        std::make_shared<MainCameraStreamLivenessNotifier>();
    std::shared_ptr<FakeOspRepository> flags = std::make_shared<FakeOspRepository>();
    std::shared_ptr<OspProfileRepository> repository = flags;
    std::shared_ptr<ResettablePropertyRepository> properties =
        std::make_shared<ResettablePropertyRepository>();
    // Members are destroyed in reverse order, so this must stay declared below the fakes it
    // borrows.
    ProviderContainer container;

private:
    bool built_ = false;
};

}  // namespace zv::test
