// The "Encoder Config" panel against the simulated Bralix camera on loopback: what the drop-downs
// offer, and what a choice does to the camera, step by step in its request log.
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/bralix/di/bralix_ai_model_providers.h"
#include "features/bralix/di/bralix_discovery_providers.h"
#include "features/bralix/di/bralix_session_usecase_providers.h"
#include "features/bralix/di/bralix_state_providers.h"
#include "features/bralix/domain/services/background_bralix_discovery_service.h"
#include "features/bralix/presentation/providers/bralix_load_ai_model_on_streaming_notifier.h"
#include "features/bralix/presentation/providers/bralix_user_event_log_bridge.h"
#include "features/bralix/presentation/widgets/bralix_encoder_config_content.h"
#include "features/simulation/di/simulation_providers.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"
#include "support/bralix_camera_rig.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

// The real notifier, with a way to put a state the camera cannot produce.
class PushableBralixNotifier final : public BralixNotifier {
public:
    using BralixNotifier::BralixNotifier;
    // Lets a test put in a whole state by itself, without going through a request to the camera.
    void push(BralixState state) { setState(std::move(state)); }
};

// The grid's side: the records it was told about.
class RecordingSimulationGrid final : public SimulationNotifier {
public:
    // Gets one entry per syncBralixCamera call, in call order, so its size tells how many syncs
    // have happened.
    QList<BralixEntity> synced;
    QCoro::Task<void> handleSimulationTabEntered() override { co_return; }
    QCoro::Task<void> handleSimulationTabExited() override { co_return; }
    void syncBralixCamera(const BralixEntity& device) override { synced << device; }
};

// Finishes at once whatever the argument, so the streaming use cases do not spend real time
// between their steps.
QCoro::Task<void> noEncoderPause(int) { co_return; }

// A snapshot of one drop-down. The selected index points into items and is empty when no row is
// chosen, in which case text holds the hint.
struct ShownDropdown {
    QStringList items;
    std::optional<int> selected;
    QString text;  // what the closed field shows: the choice or the hint
};

ShownDropdown shownOf(const ThemedDropdown* d) {
    return {d->config().items, d->config().effectiveSelectedIndex(), d->displayText()};
}

// Joins a simulated camera, a provider container with test replacements and the real panel. A test
// calls startCamera, then showPanel, then selects the device; the writes the camera handles
// collect in requests.
class BralixEncoderConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(camera);
        // Connected before the camera is started, so no write is missed. Tests that start a stream
        // as preparation clear the list afterwards.
        QObject::connect(camera, &bralixsim::SimCamera::requestHandled,
                         [this](const bralixsim::RequestRecord& r) {
                             // The reads around every step are the use cases' business; the writes tell the
                             // sequence.
                             if (r.method != "GET")
                                 requests << QString::fromLatin1(r.method + ' ' + r.rawPath);
                         });

        container.overrideWith<PreferenceStore>(preferenceStoreProvider,
                                                std::make_shared<InMemoryPreferenceStore>());
        container.overrideWith<SimulationNotifier>(simulationNotifierProvider, grid);
        // Set before anything is built from the container, because the two factories below pass
        // waits on at the moment they run.
        waits.wait = noEncoderPause;
        container.overrideFactory<StartStreamingSessionUseCase>(
            startStreamingSessionUseCaseProvider, [this](ProviderContainer& c) {
                return std::make_shared<StartStreamingSessionUseCase>(c.readShared(bralixRepositoryProvider),
                                                                      waits);
            });
        container.overrideFactory<StopStreamingSessionUseCase>(
            stopStreamingSessionUseCaseProvider, [this](ProviderContainer& c) {
                return std::make_shared<StopStreamingSessionUseCase>(c.readShared(bralixRepositoryProvider),
                                                                     waits);
            });
        // The notifier() helper casts to PushableBralixNotifier without a check, which is valid
        // because this override makes that type.
        container.overrideFactory<BralixNotifier>(
            bralixProvider, [](ProviderContainer& c) { return std::make_shared<PushableBralixNotifier>(c); });
        // Read after all the overrides, so that whatever the bridge pulls from the container is
        // already the test's replacement. The member keeps the bridge alive as long as the
        // fixture.
        bridge = container.readShared(bralixUserEventLogBridgeProvider);
    }

    // The device is registered with the notifier as if discovery had found it, with the address
    // and port of the running camera, so that tests can select it by IP. A failed ASSERT_TRUE
    // leaves this helper, not the calling test.
    void startCamera() {
        ASSERT_TRUE(rig.start());
        notifier().updateDiscoveredDevices({BralixEntity(BralixEntityFields{
            .ip = camera->address(), .deviceName = camera->state().deviceName, .port = camera->httpPort()})});
    }
    // The panel has to be shown: isVisible is false for children of a hidden window, and the tests
    // click on its drop-downs.
    void showPanel() {
        panel = std::make_unique<BralixEncoderConfigContent>(container);
        panel->resize(600, 300);
        panel->show();
    }
    PushableBralixNotifier& notifier() {
        return static_cast<PushableBralixNotifier&>(container.read(bralixProvider));
    }
    QString ip() const { return camera->address(); }
    QStringList logTitles() {
        QStringList out;  // oldest first
        // The log lists its newest entry first, so prepending each title turns the order round.
        for (const auto& e : container.read(userEventLogProvider).entries()) out.prepend(e.title);
        return out;
    }

    // Opens the drop-down and clicks the row showing text, as a user does.
    void choose(ThemedDropdown* dropdown, const QString& text) {
        // Waiting here lets a test call choose twice in a row without caring whether the field is
        // ready for the next click.
        ASSERT_TRUE(waitUntil([&] { return dropdown->acceptsTaps(); }));
        QTest::mouseClick(dropdown, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return dropdown->isMenuOpen() && !dropdown->menuItems().isEmpty(); }));
        for (DropdownMenuItem* item : dropdown->menuItems()) {
            if (item->text() == text) {
                QTest::mouseClick(item, Qt::LeftButton);
                // Leaves the loop right after the click, since choosing a row may close the menu
                // and take its items away.
                return;
            }
        }
        FAIL() << "no row " << text.toStdString();
    }

    // The declaration order matters: camera is initialised from rig, and members are destroyed in
    // reverse, so the panel goes before the container it was built on.
    BralixCameraRig rig;
    bralixsim::SimCamera* camera = rig.camera();
    QStringList requests;
    BralixSessionWaits waits;
    ProviderContainer container;
    std::shared_ptr<RecordingSimulationGrid> grid = std::make_shared<RecordingSimulationGrid>();
    std::shared_ptr<BralixUserEventLogBridge> bridge;
    std::unique_ptr<BralixEncoderConfigContent> panel;
};

TEST_F(BralixEncoderConfigTest, ShowsTheStateOfTheSelectedCamera) {
    startCamera();
    showPanel();
    EXPECT_EQ(panel->currentPage()->objectName(), "bralixEncoderNoDevice");
    EXPECT_EQ(panel->currentPage()->findChild<QLabel*>()->text(), "No Bralix device selected");

    // The task is kept instead of awaited. A QCoro task runs up to its first suspension when
    // called, so the loading page can be checked before the await lets the selection finish.
    auto selecting = notifier().selectDeviceByIp(ip());
    EXPECT_EQ(panel->currentPage()->objectName(), "bralixEncoderLoading") << "the spinner while it is read";
    await(std::move(selecting));
    EXPECT_EQ(panel->currentPage()->objectName(), "bralixEncoderForm");

    // An entry without its lists, which no selection of the simulated camera produces.
    BralixState broken = notifier().state();
    BralixDeviceStates entries = broken.deviceStates;
    // The map holds pointers to const states, so the entry is copied, changed and put back under
    // the same key as a new shared object. The selection above must have finished, or there would
    // be no entry to dereference.
    BralixDeviceState withoutLists = *entries.value(ip());
    withoutLists.codecs.reset();
    entries.insert(ip(), std::make_shared<const BralixDeviceState>(withoutLists));
    broken.deviceStates = entries;
    notifier().push(broken);
    // An entry that lacks its codec list shows the failure page, not a form with an empty
    // drop-down.
    EXPECT_EQ(panel->currentPage()->objectName(), "bralixEncoderFailed");
    EXPECT_EQ(panel->currentPage()->findChild<QLabel*>()->text(), "Failed to load encoder configuration");
}

TEST_F(BralixEncoderConfigTest, DropdownsOfferTheCamerasFormatsAndAvailableCodecs) {
    startCamera();
    showPanel();
    await(notifier().selectDeviceByIp(ip()));
    await(notifier().updateFramerate(ip(), 60));  // 1920x1080 at 60 selected

    const ShownDropdown resolution = shownOf(panel->resolutionDropdown());
    EXPECT_EQ(resolution.items, QStringList({"1920x1080", "1280x720"}));
    EXPECT_EQ(resolution.selected, 0);
    const ShownDropdown rate = shownOf(panel->framerateDropdown());
    // The rates run from high to low, so the 60 fps set above is index 0.
    EXPECT_EQ(rate.items, QStringList({"60 fps", "30 fps"}));
    EXPECT_EQ(rate.selected, 0);
    EXPECT_TRUE(panel->framerateDropdown()->isVisible());
    // h265 is not available on the simulated camera.
    const ShownDropdown codec = shownOf(panel->codecDropdown());
    EXPECT_EQ(codec.items, QStringList({"h264", "mjpeg"}));
    EXPECT_EQ(codec.selected, 0);
}

TEST_F(BralixEncoderConfigTest, CodecListsWithoutTheCurrentOrAnyAvailableCodec) {
    struct Case {
        const char* what;
        QList<bralixsim::Codec> codecs;
        QStringList items;
    };
    // The second case also fixes the order of the rows: the camera lists mjpeg before h264, yet
    // h264 is offered first.
    const std::vector<Case> cases{
        {"only unavailable codecs", {{"h265", "H.265", false}, {"av1", "AV1", false}}, {}},
        // The first listed codec is the camera's initial choice, and it cannot be offered.
        {"current codec unavailable",
         {{"h265", "H.265", false}, {"mjpeg", "MJPEG", true}, {"h264", "H.264", true}},
         {"h264", "mjpeg"}},
    };
    startCamera();
    showPanel();
    for (const Case& c : cases) {
        // The list is changed before the selection, because selecting is what makes the notifier
        // read the camera. Each round selects the same device again and must see the new list.
        camera->state().codecs = c.codecs;
        await(notifier().selectDeviceByIp(ip()));
        const ShownDropdown codec = shownOf(panel->codecDropdown());
        EXPECT_EQ(codec.items, c.items) << c.what;
        // No other codec is preselected in place of the missing one; the field shows its hint, so
        // the panel does not claim a codec the camera is not using.
        EXPECT_FALSE(codec.selected) << c.what;
        EXPECT_EQ(codec.text, "Select Encoding") << c.what;
    }
}

TEST_F(BralixEncoderConfigTest, ACodecChangeWhileStreamingStopsChangesSyncsAndRestartsWithTheModel) {
    startCamera();
    showPanel();
    await(notifier().selectDeviceByIp(ip()));
    // The model is chosen and loading on streaming is switched on before the first start. Requests
    // and log are cleared after it, so what follows belongs to the codec change alone.
    notifier().selectAiModel(ip(), "demo-mobilenet-v1");
    await(container.read(bralixLoadAiModelOnStreamingProvider).setEnabled(true));
    await(notifier().startStreamingSession(ip(), false));
    requests.clear();
    container.read(userEventLogProvider).clear();

    choose(panel->codecDropdown(), "mjpeg");
    ASSERT_TRUE(waitUntil([&] { return requests.size() == 4; }, 10000)) << requests.join(", ").toStdString();
    // The codec is written between stop and start, and the model is loaded again once the stream
    // is back, as the last of the four writes.
    EXPECT_EQ(requests, QStringList({"POST /stream/stop", "PUT /stream/codec", "POST /stream/start",
                                     "POST /ai/models/demo-mobilenet-v1/load"}));
    ASSERT_EQ(grid->synced.size(), 1);
    EXPECT_EQ(grid->synced[0].selectedCodec()->name, "mjpeg");
    EXPECT_FALSE(grid->synced[0].isStreaming()) << "synced between the change and the restart";
    // The camera has handled the start by now, but the notifier's state may follow a little later,
    // hence a second wait.
    ASSERT_TRUE(waitUntil([&] { return notifier().state().selectedDevice()->isStreaming(); }));
    EXPECT_EQ(camera->state().selectedCodec, "mjpeg");
    EXPECT_TRUE(camera->state().running);
    // Just the first three titles are compared, which leaves open what is logged after the
    // restart.
    EXPECT_EQ(logTitles().mid(0, 3),
              QStringList({"Bralix stream stopped", "Bralix codec changed", "Bralix stream started"}));
    EXPECT_EQ(shownOf(panel->codecDropdown()).text, "mjpeg");
}

TEST_F(BralixEncoderConfigTest, AChangeWhileIdleOnlyWritesIt) {
    startCamera();
    showPanel();
    await(notifier().selectDeviceByIp(ip()));
    requests.clear();

    choose(panel->codecDropdown(), "mjpeg");
    ASSERT_TRUE(waitUntil([&] { return grid->synced.size() == 1; }));
    // Gives a stray stop or start time to arrive; without it the list could be compared before an
    // unwanted request had been made.
    settle();
    EXPECT_EQ(requests, QStringList({"PUT /stream/codec"}));
    EXPECT_FALSE(camera->state().running);
}

TEST_F(BralixEncoderConfigTest, TwoQuickChoicesRunAsTwoWholeSequencesInOrder) {
    startCamera();
    showPanel();
    await(notifier().selectDeviceByIp(ip()));
    await(notifier().startStreamingSession(ip(), false));
    requests.clear();

    // The second choice is made without waiting for the first sequence to end. If the two ran into
    // each other, the stops, writes and starts would mix or one restart would be lost.
    choose(panel->codecDropdown(), "mjpeg");
    choose(panel->resolutionDropdown(), "1280x720");
    EXPECT_TRUE(panel->codecDropdown()->acceptsTaps()) << "the drop-downs stay enabled";
    // Two sequences of stop, write and start make 6 requests, with one sync each. No model is
    // selected in this test, so no load request is expected.
    ASSERT_TRUE(waitUntil([&] { return requests.size() == 6 && grid->synced.size() == 2; }, 10000))
        << requests.join(", ").toStdString();
    EXPECT_EQ(requests, QStringList({"POST /stream/stop", "PUT /stream/codec", "POST /stream/start",
                                     "POST /stream/stop", "PUT /stream/format", "POST /stream/start"}));
    ASSERT_TRUE(waitUntil([&] { return notifier().state().selectedDevice()->isStreaming(); }));
    // Both choices must hold at the end: the format change may not bring back the earlier codec.
    EXPECT_EQ(camera->state().selectedCodec, "mjpeg");
    EXPECT_EQ(camera->state().selectedFormat.width, 1280);
    EXPECT_TRUE(camera->state().running);
}

}  // namespace
}  // namespace zv::test
