// Applying Bralix AI models to the main preview, the AI model dialog and its button, with the real
// selection, preview and Bralix client against simulated cameras on loopback.
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/workspace/main_camera_composition.h"
#include "camera_selection_fixture.h"
#include "core/async/clock.h"
#include "features/bralix/di/bralix_ai_model_providers.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/bralix/di/bralix_session_usecase_providers.h"
#include "features/bralix/presentation/providers/bralix_load_ai_model_on_streaming_notifier.h"
#include "features/bralix/presentation/widgets/bralix_model_controls.h"
#include "features/camera_preview/di/bralix_ai_model_application_provider.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/camera_preview/presentation/widgets/bralix_ai_model_button.h"
#include "features/camera_preview/presentation/widgets/bralix_ai_model_dialog.h"
#include "features/camera_preview/presentation/widgets/settings_preview_controls.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/switch_button.h"
#include "sim_camera.h"
#include "support/bralix_camera_rig.h"

namespace zv::test {
namespace {

// Finishes without suspending, so code that awaits it carries on at once and no test spends real
// time on a session pause.
QCoro::Task<void> noPause() { co_return; }

class BralixAiModelApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.start());
        // The requested length is dropped: a session step that asks for a pause of any number of
        // milliseconds gets the finished task of noPause().
        waits.wait = [](int) { return noPause(); };
        composeMainCamera(container);
        useBralixSessionsWithWaits(container, waits);
        optionsWatch = container.read(crossFeatureCameraOptionsProvider).watch();
        QList<BralixEntity> found;
        // Address and port are read from the running cameras, so this loop has to come after
        // rig.start().
        for (auto* camera : {main, other}) {
            found << BralixEntity(BralixEntityFields{.ip = camera->address(),
                                                     .deviceName = camera->state().deviceName,
                                                     .port = camera->httpPort()});
        }
        ASSERT_TRUE(offerBralixCameras(container, found));
        // Both cameras known to the Bralix state; the first one is the main camera.
        select(other->address());
        select(main->address());
    }
    // The watch is given up before the container is disposed, so the fixture holds no subscription
    // into providers that are being torn down.
    void TearDown() override {
        optionsWatch.reset();
        container.disposeAll();
    }

    // Waits until the selection has finished and checks its result. ASSERT_EQ returns from this
    // helper alone, so a failed selection marks the test as failed but the caller still runs on.
    void select(const QString& ip) {
        await(container.read(cameraInformationNotifierProvider).selectCamera(ip));
        ASSERT_EQ(container.read(cameraInformationNotifierProvider).state().status,
                  MainCameraSelectionStatus::selected);
    }
    CameraPreviewNotifier& preview() { return container.read(cameraPreviewNotifierProvider); }
    BralixAiModelApplication& application() { return container.read(bralixAiModelApplicationProvider); }
    void setFlag(bool on) { await(container.read(bralixLoadAiModelOnStreamingProvider).setEnabled(on)); }
    // Streams the main camera, which SetUp selected last. As in select(), a failed assertion ends
    // the helper and not the test that called it.
    void startPreview() {
        ASSERT_TRUE(isSucceeded(await(preview().startStreaming())));
        ASSERT_TRUE(preview().state().isStreaming);
    }
    // The camera's requests from now on, by route ("POST /ai/models/{id}/load" as "load <id>").
    static QStringList routesSince(bralixsim::SimCamera* camera, qsizetype from) {
        // `from` is an index into the camera's request log. Tests take it from requests().size()
        // just before the action they examine, so earlier traffic such as the selection does not
        // appear in the result.
        QStringList out;
        for (qsizetype i = from; i < camera->requests().size(); ++i) {
            const auto& r = camera->requests()[i];
            if (r.route == QStringLiteral("POST /ai/models/{id}/load")) {
                // The path starts with a slash, so splitting "/ai/models/abc/load" gives "", "ai",
                // "models", "abc", "load", and the model id is at index 3.
                out << QStringLiteral("load ") + QString::fromUtf8(r.rawPath.split('/').value(3));
            } else if (!r.route.startsWith(QStringLiteral("GET /stream/status"))) {
                // Status queries are left out, so the exact list comparisons in the tests hold
                // however many of them the camera received.
                out << r.route;
            }
        }
        return out;
    }
    // The camera needs an entry in deviceStates, because the looked-up value is dereferenced at
    // once; SetUp brings both cameras in by selecting each. Without a chosen model the result is
    // empty, and an expected route would then read "load " with nothing after it.
    QString selectedModel(bralixsim::SimCamera* camera) {
        return container.read(bralixProvider)
            .state()
            .deviceStates.value(camera->address())
            ->selectedAiModelId.value_or("");
    }

    // Has to stay above `main` and `other`, whose initialisers call it. Members are destroyed in
    // reverse order, so the container also goes before the cameras it talks to.
    BralixCameraRig rig{{.cameras = 2}};
    bralixsim::SimCamera* main = rig.camera(0);
    bralixsim::SimCamera* other = rig.camera(1);
    BralixSessionWaits waits;
    ProviderContainer container;
    WatchToken optionsWatch;
};

TEST_F(BralixAiModelApplicationTest, AModelChosenWhileItsCameraStreamsRestartsThePreviewThatLoadsIt) {
    setFlag(true);
    startPreview();
    // Taken after startPreview(), so the first start and its model load are not counted and the
    // list below belongs to the restart alone.
    const qsizetype from = main->requests().size();
    await(application().applySelectedModel(main->address()));
    // The load appears once, after the new start: the restarted preview sends it, and
    // applySelectedModel() adds no load of its own.
    EXPECT_EQ(routesSince(main, from), QStringList({"POST /stream/stop", "POST /stream/start",
                                                    "load " + selectedModel(main), "GET /ai/models"}));
    EXPECT_TRUE(preview().state().isStreaming);
    EXPECT_FALSE(preview().state().isLoading);
}

TEST_F(BralixAiModelApplicationTest, AModelForACameraNotStreamingInThePreviewIsLoadedDirectly) {
    setFlag(true);
    // Nothing streams.
    qsizetype from = main->requests().size();
    // With no stream to restart, the load is the one request that goes out, although the setting
    // asks for loading on streaming.
    await(application().applySelectedModel(main->address()));
    EXPECT_EQ(routesSince(main, from), QStringList{"load " + selectedModel(main)});

    // Another camera streams.
    startPreview();
    from = main->requests().size();
    const qsizetype otherFrom = other->requests().size();
    // The main camera streams here while the model belongs to the other one, so the target's
    // address has to be compared with the streaming camera; a running preview alone is no reason
    // to restart.
    await(application().applySelectedModel(other->address()));
    EXPECT_EQ(routesSince(other, otherFrom), QStringList{"load " + selectedModel(other)});
    // No stop or start reached the main camera, so its picture was not interrupted for the other
    // camera's model.
    EXPECT_TRUE(routesSince(main, from).isEmpty());
    EXPECT_TRUE(preview().state().isStreaming);
}

TEST_F(BralixAiModelApplicationTest, FlippingTheSettingRestartsWithoutALoadOrLoadsAtOnce) {
    setFlag(true);
    startPreview();
    qsizetype from = main->requests().size();
    // Switching off while this camera streams also restarts the preview. The routes match those of
    // a restart with the setting on, except that the load between the start and "GET /ai/models"
    // is gone.
    await(application().setLoadOnStreaming(false, main->address()));
    EXPECT_FALSE(container.read(bralixLoadAiModelOnStreamingProvider).state());
    EXPECT_EQ(routesSince(main, from),
              QStringList({"POST /stream/stop", "POST /stream/start", "GET /ai/models"}));
    EXPECT_TRUE(preview().state().isStreaming);

    // Switched on for the camera that does not stream: loaded at once.
    const qsizetype otherFrom = other->requests().size();
    from = main->requests().size();
    await(application().setLoadOnStreaming(true, other->address()));
    EXPECT_EQ(routesSince(other, otherFrom), QStringList{"load " + selectedModel(other)});
    EXPECT_TRUE(routesSince(main, from).isEmpty());

    // Without a camera the setting is only stored.
    await(application().setLoadOnStreaming(false, std::nullopt));
    EXPECT_FALSE(container.read(bralixLoadAiModelOnStreamingProvider).state());
    // `from` was last taken before the setting was switched on for the other camera, so this
    // covers both calls: neither touched the streaming main camera.
    EXPECT_TRUE(routesSince(main, from).isEmpty());
}

TEST_F(BralixAiModelApplicationTest, ARestartWhoseStopIsIgnoredDoesNothingMore) {
    setFlag(true);
    startPreview();
    const qsizetype from = main->requests().size();
    // Another stop holds the camera first; by the time the restart's stop runs the preview has
    // nothing left to stop.
    auto outside = container.read(bralixProvider).stopStreamingSession(main->address());
    // The outside stop has been started but not yet awaited, so the restart runs into it. Awaiting
    // the restart first keeps the two overlapping.
    await(application().applySelectedModel(main->address()));
    await(std::move(outside));
    // Gives a late start or load time to reach the camera; without it the single stop below could
    // be seen too early to prove anything.
    settle();
    EXPECT_EQ(routesSince(main, from), QStringList{"POST /stream/stop"});
    EXPECT_FALSE(preview().state().isStreaming);
}

TEST_F(BralixAiModelApplicationTest, TheDialogOfAnUnknownCameraOffersNothingButTheDisabledSwitch) {
    QWidget window;
    window.resize(900, 800);
    window.show();
    // This address was never offered to the container, so the dialog finds no device behind its
    // target.
    BralixPreviewTarget gone{
        .id = "127.0.0.99", .displayName = "gone (127.0.0.99)", .ip = "127.0.0.99", .port = 8080};
    BralixAiModelDialog* dialog = BralixAiModelDialog::open(container, &window, gone);
    ASSERT_TRUE(dialog);
    settle();
    EXPECT_FALSE(dialog->loadSwitch()->switchButton()->config().isEnabled);
    EXPECT_TRUE(dialog->noDeviceLabel()->isVisible());
    EXPECT_EQ(dialog->noDeviceLabel()->text(), "No Bralix device selected");
    // The model controls are not created at all for an unknown camera, so callers have to check
    // for null and not for visibility.
    EXPECT_EQ(dialog->modelControls(), nullptr);

    BralixPreviewTarget known{.id = main->address(), .ip = main->address(), .port = main->httpPort()};
    BralixAiModelDialog* live = BralixAiModelDialog::open(container, &window, known);
    ASSERT_TRUE(live);
    settle();
    EXPECT_TRUE(live->loadSwitch()->switchButton()->config().isEnabled);
    EXPECT_FALSE(live->noDeviceLabel()->isVisible());
    ASSERT_TRUE(live->modelControls());
    EXPECT_EQ(live->modelControls()->ip(), main->address());
    live->closeDialog();
    dialog->closeDialog();
}

// In the Settings row: shown for the Bralix camera, its robot filled while models load on streaming;
// pressing it reads the camera's models and opens the dialog, whose switch stores the setting.
TEST_F(BralixAiModelApplicationTest, TheAiModelButtonOpensTheDialogOfTheMainCamera) {
    QWidget window;
    window.resize(900, 800);
    // The window owns the controls and is a local, so both are destroyed before the fixture's
    // container that the controls use.
    auto* controls = new SettingsPreviewControls(container, &window);
    window.show();
    auto* button = controls->findChild<BralixAiModelButton*>();
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->iconName(), "robot_outlined");
    setFlag(true);
    EXPECT_EQ(button->iconName(), "robot_filled");
    // Switched off again so that the press on the dialog's switch further down turns the setting
    // on.
    setFlag(false);

    const qsizetype from = main->requests().size();
    button->click();
    // The dialog need not exist yet when click() returns, so the test looks for it until it
    // appears.
    ASSERT_TRUE(waitUntil([&] { return window.findChild<BralixAiModelDialog*>() != nullptr; }));
    auto* dialog = window.findChild<BralixAiModelDialog*>();
    EXPECT_EQ(dialog->target().ip, main->address());
    EXPECT_TRUE(waitUntil([&] { return routesSince(main, from).contains("GET /ai/models"); }));

    // The switch: nothing streams, so switching on loads the model at once.
    dialog->loadSwitch()->switchButton()->track()->setFocus();
    // A release alone is enough to flip the switch. The button list is Qt::NoButton because on a
    // release event the left button is no longer held.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog->loadSwitch()->switchButton()->track(), &release);
    // The load is the direct one for a camera that does not stream. `from` dates from before the
    // button was pressed, so the list also holds the "GET /ai/models" of the opening dialog.
    EXPECT_TRUE(waitUntil([&] { return routesSince(main, from).contains("load " + selectedModel(main)); }));
    EXPECT_TRUE(container.read(bralixLoadAiModelOnStreamingProvider).state());
    EXPECT_TRUE(dialog->loadSwitch()->switchButton()->config().value);
    EXPECT_EQ(button->iconName(), "robot_filled");
    dialog->closeDialog();
}

}  // namespace
}  // namespace zv::test
