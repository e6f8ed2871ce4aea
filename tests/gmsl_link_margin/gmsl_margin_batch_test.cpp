/*
 * Drives the batch notifier of the GMSL link margin tool through the real preparer, repository and
 * use cases; the camera gateway, the datasource and the waiting are test doubles. A list of
 * discovered devices goes in, the notifier opens the cameras and publishes a row for each, and
 * startBatch then measures the picked rows one after another and reports on the event bus. The
 * fake gateway numbers its handles from 101 in the order of opening, and tests use these numbers
 * to script the measurement of a certain camera. A separate test at the end turns the activity
 * events into log entries.
 */
#include <memory>

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/events/event_bus.h"
#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/gmsl_link_margin/data/repositories/gmsl_margin_repository_impl.h"
#include "features/gmsl_link_margin/data/services/gmsl_margin_local_camera_preparer.h"
#include "features/gmsl_link_margin/domain/events/gmsl_margin_activity_events.h"
#include "features/gmsl_link_margin/domain/services/gmsl_margin_session_store.h"
#include "features/gmsl_link_margin/domain/usecases/run_gmsl_margin_usecase.h"
#include "features/gmsl_link_margin/presentation/providers/gmsl_margin_batch_notifier.h"
#include "features/gmsl_link_margin/presentation/providers/gmsl_margin_user_event_log_bridge.h"
#include "gmsl_test_fakes.h"

namespace zv {
namespace {

using Prepare = GmslMarginCameraPrepareStatus;
using Task = GmslMarginCameraTaskStatus;

const QString kA = QStringLiteral("/dev/video0");
const QString kB = QStringLiteral("/dev/video1");
const QString kC = QStringLiteral("/dev/video2");
const QString kUsb = QStringLiteral("/dev/video3");

// The main camera as the selection holds it once a local camera is selected.
MainCameraState mainCamera(const QString& name, const QString& path) {
    // The selection's session differs from the tool's own by its id prefix and by handle 7, far
    // from the gateway's numbers, so a test can tell which one a row uses.
    MainCameraState s;
    s.status = MainCameraSelectionStatus::selected;
    s.id = path;
    s.cameraType = CameraType::local;
    s.localCamera = std::make_shared<const MipiLocalCamera>(name, path, ZnCameraInterfaceType::mipiCsi2,
                                                            QList<LocalCameraFormatEntity>{}, std::nullopt,
                                                            QString(), QString());
    s.session = LocalCameraSession{
        QStringLiteral("main-") + path, {}, ZnCameraInterfaceType::mipiCsi2, ZnCameraHandle{7}, true};
    return s;
}

class GmslMarginBatchTest : public ::testing::Test {
protected:
    GmslMarginBatchTest() {
        // The keys are the device indexes that the tests pass to test::discovered.
        gateway_->cameras[0] = {QStringLiteral("GM2-A"), QStringLiteral("MIPI_CSI2")};
        gateway_->cameras[1] = {QStringLiteral("GM2-B"), QStringLiteral("MIPI_CSI2")};
        gateway_->cameras[2] = {QStringLiteral("GM2-C"), QStringLiteral("MIPI_CSI2")};
        gateway_->cameras[3] = {QStringLiteral("HZC-USB"), QStringLiteral("USB")};
        // Events are kept in the order of publishing; activityOf picks out those of one type.
        bus_.on<GmslMarginActivityEvent>(
            &context_,
            [this](const std::shared_ptr<const GmslMarginActivityEvent>& e) { activity_.push_back(e); });
        configure(*notifier_);
    }
    // The cameras the tool still holds are let go as it goes, when no event loop runs any more: their
    // stops must not wait for one.
    ~GmslMarginBatchTest() override { gateway_->suspendOnStop = false; }

    // The callbacks capture the fixture, so a notifier configured here must not outlive it.
    void configure(GmslMarginBatchNotifier& notifier) {
        GmslMarginBatchDependencies deps;
        deps.clearMainCameraSelection = [this]() -> QCoro::Task<> {
            ++clears_;
            // Clearing also empties the state that readMainCameraState returns, so the notifier
            // sees the preview gone when it looks again.
            main_ = MainCameraState{};
            return test::doneTask();
        };
        deps.eventBus = &bus_;
        // Goes up at the start and down at the end, so 0 after a batch means that the two calls
        // balance.
        deps.onBatchStarted = [this] { ++keepAlive_; };
        deps.onBatchFinished = [this] { --keepAlive_; };
        deps.preparer = &preparer_;
        // The notifier gets functions instead of values, so a test can change developer mode, main
        // camera or flashing paths between two steps and the next read sees it.
        deps.readDeveloperMode = [this] { return developerMode_; };
        deps.readMainCameraState = [this] { return main_; };
        deps.runBatchUseCase = &batch_;
        deps.readFirmwareBatchDevicePaths = [this] { return flashing_; };
        notifier.configure(std::move(deps));
    }

    const GmslMarginBatchState& state() const { return notifier_->state(); }
    const GmslMarginCameraRow& row(const QString& path) const {
        const GmslMarginCameraRow* r = state().row(path);
        // A missing row ends the test with its path instead of a null access. The reference points
        // into the notifier's state, so fetch the row again after a step that may change it.
        if (!r) throw std::runtime_error("no row for " + path.toStdString());
        return *r;
    }
    QStringList rowPaths() const {
        QStringList out;
        for (const auto& r : state().rows) out.append(r.devicePath);
        return out;
    }

    // Hands the list over and waits until it is applied.
    void discover(const QList<QuorbelDiscoveredDevice>& devices) {
        notifier_->handleDiscoveredDevicesChanged(devices);
        settled();
    }
    void settled() {
        // Both conditions are needed, because a list that arrives during a batch is put off until
        // the batch is over. A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_TRUE(test::waitUntil([&] { return !notifier_->isSyncRunning() && !state().isBatchActive(); }));
        test::settle();
    }
    void runBatch() {
        test::await(notifier_->startBatch());
        test::settle();
    }
    QList<QuorbelDiscoveredDevice> abc() const {
        return {test::discovered(0, QStringLiteral("GM2-A"), kA),
                test::discovered(1, QStringLiteral("GM2-B"), kB),
                test::discovered(2, QStringLiteral("GM2-C"), kC)};
    }
    template <class E>
    std::vector<std::shared_ptr<const E>> activityOf() const {
        std::vector<std::shared_ptr<const E>> out;
        for (const auto& e : activity_) {
            if (auto typed = std::dynamic_pointer_cast<const E>(e)) out.push_back(typed);
        }
        return out;
    }

    // The order of the members matters: preparer, resolver, repository and use cases refer to
    // members declared above them. The notifier comes last and is therefore destroyed first, while
    // all it was configured with still exists.
    std::shared_ptr<test::FakeGmslGateway> gateway_ = std::make_shared<test::FakeGmslGateway>();
    std::shared_ptr<GmslMarginSessionStore> store_ = std::make_shared<GmslMarginSessionStore>();
    GmslMarginLocalCameraPreparer preparer_{*gateway_, *store_};
    std::shared_ptr<test::ScriptedGmslDatasource> datasource_ =
        std::make_shared<test::ScriptedGmslDatasource>();
    test::RecordingWait waits_;
    GmslMarginSessionHandleResolver resolver_{*store_};
    GmslMarginRepositoryImpl repository_{*datasource_, resolver_, waits_.wait()};
    RunGmslMarginUseCase single_{repository_};
    RunGmslMarginBatchUseCase batch_{single_};
    EventBus bus_;
    QObject context_;
    std::vector<std::shared_ptr<const GmslMarginActivityEvent>> activity_;
    MainCameraState main_;
    bool developerMode_ = false;
    QSet<QString> flashing_;
    int clears_ = 0;
    int keepAlive_ = 0;
    std::shared_ptr<GmslMarginBatchNotifier> notifier_ = std::make_shared<GmslMarginBatchNotifier>();
};

TEST_F(GmslMarginBatchTest, ConfigureOnceBeforeBuild) {
    GmslMarginBatchNotifier fresh;
    try {
        // This notifier was never configured, unlike the fixture's own. toText adds the prefix
        // "Bad state: " that message leaves out.
        fresh.build();
        ADD_FAILURE() << "build needs dependencies";
    } catch (const StateError& e) {
        EXPECT_EQ(e.toText(), "Bad state: GMSL margin batch notifier has no dependencies");
    }
    EXPECT_EQ(notifier_->build(), GmslMarginBatchState{});
    try {
        // The fixture's constructor made the first call, so this is the second one.
        configure(*notifier_);
        ADD_FAILURE() << "a second configure must fail";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), "GMSL margin batch notifier is already configured");
    }
}

TEST_F(GmslMarginBatchTest, OpeningPreparesEveryCameraButDefersTheMainOne) {
    // Has to be set before the list arrives, since the notifier decides then which camera to
    // defer.
    main_ = mainCamera(QStringLiteral("GM2-B"), kB);
    QList<GmslMarginDiscoveryStatus> statuses;
    notifier_->listen(&context_, [&](const auto&, const GmslMarginBatchState& s) {
        // Several states in a row can share a status, so just the changes are kept.
        if (statuses.isEmpty() || statuses.back() != s.discoveryStatus) statuses.append(s.discoveryStatus);
    });
    notifier_->handleDiscoveredDevicesChanged(abc());
    // Checked without running the event loop in between: the rows must be there when the call
    // returns.
    EXPECT_EQ(row(kA).statusMessage, "Preparing") << "rows appear before the cameras are open";
    settled();

    EXPECT_EQ(rowPaths(), (QStringList{kA, kB, kC}));
    EXPECT_EQ(statuses, (QList<GmslMarginDiscoveryStatus>{GmslMarginDiscoveryStatus::idle,
                                                          GmslMarginDiscoveryStatus::preparing,
                                                          GmslMarginDiscoveryStatus::ready}));
    EXPECT_EQ(row(kA).statusMessage, "Ready");
    EXPECT_EQ(row(kA).prepareStatus, Prepare::ready);
    EXPECT_EQ(row(kA).target->sessionId, "gmsl-margin-/dev/video0");
    EXPECT_EQ(row(kC).statusMessage, "Ready");
    EXPECT_EQ(row(kB).statusMessage, "Preview will close before test");
    EXPECT_EQ(row(kB).prepareStatus, Prepare::deferred);
    // The deferred row points to the session of the preview, not to one of the tool's own, which
    // have the prefix "gmsl-margin-".
    EXPECT_EQ(row(kB).target->sessionId, "main-/dev/video1");
    EXPECT_TRUE(row(kB).canSelect());
    EXPECT_EQ(gateway_->opensOf(1), 0) << "the main camera is not opened a second time";
    EXPECT_EQ(gateway_->opensOf(0), 1);
    EXPECT_EQ(gateway_->opensOf(2), 1);

    // A camera that is not GMSL is prepared but cannot be picked; a camera that fails to open shows why.
    gateway_->cameras[4] = {QStringLiteral("GM2-E"), QStringLiteral("MIPI_CSI2"), true};
    auto more = abc();
    more.append(test::discovered(3, QStringLiteral("HZC-USB"), kUsb));
    more.append(test::discovered(4, QStringLiteral("GM2-E"), QStringLiteral("/dev/video4")));
    discover(more);
    EXPECT_EQ(row(kUsb).statusMessage, "This tool is only available for GMSL cameras.");
    EXPECT_FALSE(row(kUsb).canSelect());
    const auto& failed = row(QStringLiteral("/dev/video4"));
    EXPECT_EQ(failed.statusMessage, "Failed");
    EXPECT_EQ(failed.prepareStatus, Prepare::failed);
    EXPECT_EQ(failed.taskStatus, Task::failed);
    EXPECT_EQ(failed.errorMessage, QStringLiteral("Exception: open refused"));
    EXPECT_EQ(gateway_->opensOf(0), 1) << "a new list leaves prepared cameras open as they are";
}

TEST_F(GmslMarginBatchTest, SelectionAndRunCountAreRefusedWhereTheyDoNotApply) {
    auto devices = abc();
    devices.append(test::discovered(3, QStringLiteral("HZC-USB"), kUsb));
    discover(devices);
    // A camera that cannot be tested and a path without a row are both ignored, without an error.
    notifier_->setRowSelected(kUsb, true);
    notifier_->setRowSelected(QStringLiteral("/dev/none"), true);
    EXPECT_TRUE(state().selectedDevicePaths.isEmpty());
    notifier_->selectAllRunnable();
    EXPECT_EQ(state().selectedDevicePaths, (QSet<QString>{kA, kB, kC}));
    notifier_->setRowSelected(kB, false);
    EXPECT_EQ(state().selectedDevicePaths, (QSet<QString>{kA, kC}));
    // Run counts from 1 to 5 are accepted. Others are ignored rather than clamped: 6 would
    // otherwise have left 5 here, not 1.
    for (int n : {0, 6, -1}) notifier_->setIteration(n);
    EXPECT_EQ(state().iteration, 1);
    notifier_->setIteration(5);
    EXPECT_EQ(state().iteration, 5);
    notifier_->clearSelection();
    EXPECT_TRUE(state().selectedDevicePaths.isEmpty());
}

TEST_F(GmslMarginBatchTest, BatchWithTheMainCameraClearsItAndTestsEveryPick) {
    main_ = mainCamera(QStringLiteral("GM2-B"), kB);
    discover(abc());
    // A: 101, C: 102; B is opened by the tool at batch start: 103 and fails its reverse margin.
    datasource_->scripts[101] = {{0, 100}, GmslMarginResult{320, 140}, std::nullopt, false};
    datasource_->scripts[103] = {{40}, GmslMarginResult{300, 60}, std::nullopt, false};
    notifier_->setRowSelected(kA, true);
    notifier_->setRowSelected(kB, true);
    notifier_->setIteration(3);

    QStringList bTexts;
    notifier_->listen(&context_, [&](const auto&, const GmslMarginBatchState& s) {
        // Keeps a text when it differs from the last one, so the list shows the steps of B without
        // repeats.
        if (const auto* b = s.row(kB); b && (bTexts.isEmpty() || bTexts.back() != b->statusMessage)) {
            bTexts.append(b->statusMessage);
        }
    });
    QList<GmslMarginBatchStatus> batchStatuses;
    notifier_->listen(&context_, [&](const auto& previous, const GmslMarginBatchState& s) {
        if (previous.batchStatus != s.batchStatus) batchStatuses.append(s.batchStatus);
    });
    runBatch();

    EXPECT_EQ(clears_, 1);
    // B has to go through opening again once the preview is closed. It is then queued, as A is
    // measured first, and its progress of 40 shows up as a status text of its own.
    EXPECT_EQ(bTexts, (QStringList{"Preview will close before test", "Preparing", "Ready", "Queued",
                                   "Running", "40%", "FAIL"}));
    EXPECT_EQ(batchStatuses,
              (QList<GmslMarginBatchStatus>{GmslMarginBatchStatus::preparing, GmslMarginBatchStatus::running,
                                            GmslMarginBatchStatus::completed}));
    EXPECT_EQ(row(kA).statusMessage, "PASS");
    EXPECT_EQ(row(kA).progress, 100);
    EXPECT_EQ(row(kB).result, (GmslMarginResult{300, 60}));
    EXPECT_EQ(row(kB).prepareStatus, Prepare::ready);
    EXPECT_EQ(row(kC).taskStatus, Task::idle) << "not picked, not tested";
    // Pairs of handle and run count: A before B, both with the 3 runs set above. Handle 102 of C
    // is absent.
    EXPECT_EQ(datasource_->calls, (QList<std::pair<int, int>>{{101, 3}, {103, 3}}));
    EXPECT_EQ(state().completedTaskCount, 2);
    EXPECT_EQ(state().totalTaskCount, 2);
    // The result on display remains that of A, although B finished after it.
    EXPECT_EQ(state().activeResultDevicePath, kA);
    EXPECT_EQ(keepAlive_, 0) << "kept alive during the batch only";

    const auto started = activityOf<GmslMarginActivityStartedEvent>();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]->cameraCount, 2);
    EXPECT_EQ(started[0]->iteration, 3);
    const auto completed = activityOf<GmslMarginActivityCompletedEvent>();
    ASSERT_EQ(completed.size(), 1u);
    // A margin that is too low counts as a failed camera, yet the batch itself ends as completed.
    EXPECT_EQ(completed[0]->passedCount, 1);
    EXPECT_EQ(completed[0]->failedCount, 1);
    EXPECT_FALSE(completed[0]->isTestMode);

    // The camera stays the tool's after the batch: a later list does not defer it again.
    discover(abc());
    EXPECT_EQ(row(kB).prepareStatus, Prepare::ready);
}

TEST_F(GmslMarginBatchTest, ACameraFailureFailsTheBatchButNotTheOthers) {
    discover(abc());
    // Handle 102 is B, opened second. The error text makes its measurement throw after a progress
    // of 10.
    datasource_->scripts[102] = {{10}, GmslMarginResult{}, QStringLiteral("link lost"), false};
    notifier_->selectAllRunnable();
    runBatch();
    // An error during a measurement makes the whole batch failed, unlike a margin that is merely
    // too low.
    EXPECT_EQ(state().batchStatus, GmslMarginBatchStatus::failed);
    // A camera that ended with an error counts as done, so the count still reaches all three.
    EXPECT_EQ(state().completedTaskCount, 3);
    EXPECT_EQ(row(kB).statusMessage, "Exception: link lost");
    EXPECT_EQ(row(kB).errorMessage, QStringLiteral("Exception: link lost"));
    EXPECT_EQ(row(kB).progress, 10) << "progress is kept";
    EXPECT_EQ(row(kC).statusMessage, "PASS");
    const auto completed = activityOf<GmslMarginActivityCompletedEvent>();
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0]->cameraCount, 3);
    EXPECT_EQ(completed[0]->passedCount, 2);
    EXPECT_EQ(completed[0]->failedCount, 1);
    EXPECT_TRUE(activityOf<GmslMarginActivityFailedEvent>().empty())
        << "a camera's failure is no batch failure";
}

TEST_F(GmslMarginBatchTest, StartingWithoutAReadyPickIsRejected) {
    // The USB camera is the sole row and cannot be picked, so the selection is certain to be
    // empty.
    discover({test::discovered(3, QStringLiteral("HZC-USB"), kUsb)});
    runBatch();
    EXPECT_EQ(state().errorMessage, QStringLiteral("Select at least one GMSL camera."));
    // A rejected start is no failed batch: the status stays idle, the keep-alive is not left on
    // and the preview is not closed.
    EXPECT_EQ(state().batchStatus, GmslMarginBatchStatus::idle);
    ASSERT_EQ(activityOf<GmslMarginActivityRejectedEvent>().size(), 1u);
    EXPECT_EQ(activityOf<GmslMarginActivityRejectedEvent>()[0]->reason, "Select at least one GMSL camera.");
    EXPECT_EQ(keepAlive_, 0);
    EXPECT_EQ(clears_, 0);
}

TEST_F(GmslMarginBatchTest, PickedMainCameraGoneAtBatchStartReadsDisconnected) {
    main_ = mainCamera(QStringLiteral("GM2-B"), kB);
    discover(
        {test::discovered(0, QStringLiteral("GM2-A"), kA), test::discovered(1, QStringLiteral("GM2-B"), kB)});
    notifier_->setRowSelected(kB, true);
    QStringList bTexts;
    QStringList errors;
    notifier_->listen(&context_, [&](const auto&, const GmslMarginBatchState& s) {
        if (const auto* b = s.row(kB); b && (bTexts.isEmpty() || bTexts.back() != b->statusMessage)) {
            bTexts.append(b->statusMessage);
        }
        if (s.errorMessage && (errors.isEmpty() || errors.back() != *s.errorMessage))
            errors.append(*s.errorMessage);
    });
    // Both cameras are unplugged; the start comes while the tool is still closing A, before B's row
    // has gone.
    gateway_->suspendOnStop = true;
    notifier_->handleDiscoveredDevicesChanged({test::discovered(0, QStringLiteral("GM2-C"), kC)});
    // The case depends on this overlap; had the sync finished, B's row would be gone and the start
    // would be turned down for lack of a pick.
    ASSERT_TRUE(notifier_->isSyncRunning());
    runBatch();
    // The preview is closed before the notifier finds that B is no longer in the latest list, so
    // it has been cleared even though nothing is tested.
    EXPECT_EQ(clears_, 1);
    EXPECT_EQ(bTexts, (QStringList{"Preview will close before test", "Disconnected"}));
    // This differs from the message for an empty selection: a camera was picked, but none was left
    // to test.
    EXPECT_EQ(errors, QStringList{"No selected camera is ready to test."});
    ASSERT_EQ(activityOf<GmslMarginActivityRejectedEvent>().size(), 1u);
    EXPECT_EQ(activityOf<GmslMarginActivityRejectedEvent>()[0]->reason,
              "No selected camera is ready to test.");
    settled();
    // The interrupted sync still runs to its end and replaces both old rows with the new camera.
    EXPECT_EQ(rowPaths(), QStringList{kC});
    EXPECT_EQ(state().batchStatus, GmslMarginBatchStatus::idle);
}

TEST_F(GmslMarginBatchTest, UnpluggingWaitsForTheBatchToEnd) {
    discover(abc());
    // Keeps C's measurement open until the test adds a result, so the batch is certain to be
    // running when the new list arrives.
    datasource_->scripts[103].held = true;  // C; A is 101, B 102
    notifier_->setRowSelected(kA, true);
    notifier_->setRowSelected(kC, true);
    auto batch = notifier_->startBatch();
    ASSERT_TRUE(test::waitUntil([&] { return row(kC).taskStatus == Task::running; }));

    // C is missing from this list. The notifier has to remember the list and apply it after the
    // batch, because C is being measured.
    notifier_->handleDiscoveredDevicesChanged(
        {test::discovered(0, QStringLiteral("GM2-A"), kA), test::discovered(1, QStringLiteral("GM2-B"), kB)});
    notifier_->setIteration(3);
    notifier_->clearSelection();
    // Gives a sync or a setting that wrongly went ahead the chance to show before the checks.
    test::settle();
    EXPECT_EQ(rowPaths(), (QStringList{kA, kB, kC})) << "nothing changes while the batch runs";
    EXPECT_EQ(state().iteration, 1);
    EXPECT_EQ(state().selectedDevicePaths, (QSet<QString>{kA, kC}));
    EXPECT_TRUE(gateway_->liveHandles.contains(103));

    datasource_->held.add(GmslMarginResult{200, 100});
    test::await(std::move(batch));
    // The list put off during the batch is applied now, which removes C's row.
    settled();
    EXPECT_EQ(rowPaths(), (QStringList{kA, kB}));
    EXPECT_EQ(gateway_->liveHandles, (QSet<int>{101, 102})) << "C's session is closed";
    // C's pick goes with its row, while the pick of A survives the batch and the new list.
    EXPECT_EQ(state().selectedDevicePaths, QSet<QString>{kA});
}

TEST_F(GmslMarginBatchTest, DeveloperModeAddsSimulatedDemonstrationCameras) {
    const QList<QuorbelDiscoveredDevice> two{test::discovered(0, QStringLiteral("GM2-A"), kA),
                                             test::discovered(2, QStringLiteral("GM2-C"), kC)};
    discover(two);
    developerMode_ = true;
    notifier_->handleDeveloperModeChanged(two);
    settled();
    // Two real cameras plus six demonstration cameras, fake-0 to fake-5.
    ASSERT_EQ(state().rows.size(), 8);
    // One open came from the first list and one from the switch to developer mode.
    EXPECT_EQ(gateway_->opensOf(0), 2) << "real cameras are opened afresh";
    EXPECT_EQ(gateway_->opensOf(2), 2);
    const QString demo = QStringLiteral("developer://gmsl-link-margin/fake-0");
    EXPECT_EQ(row(demo).deviceName, "PDA-GM2-DEV-01");
    EXPECT_EQ(row(demo).statusMessage, "Ready");
    EXPECT_EQ(row(QStringLiteral("developer://gmsl-link-margin/fake-5")).index, 5);

    notifier_->selectAllRunnable();
    runBatch();
    EXPECT_TRUE(datasource_->calls.isEmpty()) << "developer mode never measures";
    EXPECT_EQ(row(demo).statusMessage, "FAIL (simulated)");
    // The real cameras get a simulated result as well, so all eight rows count as failed and the
    // completed event is marked as test mode.
    EXPECT_EQ(row(kA).statusMessage, "FAIL (simulated)");
    EXPECT_TRUE(row(kA).isSimulatedResult);
    ASSERT_EQ(activityOf<GmslMarginActivityCompletedEvent>().size(), 1u);
    EXPECT_TRUE(activityOf<GmslMarginActivityCompletedEvent>()[0]->isTestMode);
    EXPECT_EQ(activityOf<GmslMarginActivityCompletedEvent>()[0]->failedCount, 8);

    developerMode_ = false;
    notifier_->handleDeveloperModeChanged(two);
    settled();
    // Leaving developer mode removes the demonstration rows and brings the real cameras back to
    // Ready without their simulated result.
    EXPECT_EQ(rowPaths(), (QStringList{kA, kC}));
    EXPECT_EQ(row(kA).statusMessage, "Ready");

    // A list that already holds eight cameras gets no demonstration camera.
    QList<QuorbelDiscoveredDevice> eight;
    for (int i = 0; i < 8; ++i)
        eight.append(test::discovered(i, QStringLiteral("GM2-X"), QStringLiteral("/dev/video%1").arg(i)));
    // The list must come back unchanged, so eight real cameras are not pushed past the size that
    // the filled-up list had above.
    EXPECT_EQ(GmslMarginBatchNotifier::withDeveloperFakeDevices(eight), eight);
}

TEST_F(GmslMarginBatchTest, CamerasOfTheFirmwareBatchAreLeftAlone) {
    flashing_ = {kC};
    discover(abc());
    // The camera keeps its row, so the user can see why it cannot be picked.
    EXPECT_EQ(row(kC).statusMessage, "Firmware update in progress");
    EXPECT_FALSE(row(kC).canSelect());
    EXPECT_EQ(gateway_->opensOf(2), 0) << "never opened while it is being flashed";
    notifier_->selectAllRunnable();
    EXPECT_EQ(state().selectedDevicePaths, (QSet<QString>{kA, kB}));

    // The firmware batch takes A, which the tool had open and picked.
    flashing_ = {kA};
    // With the same devices as before, the changed firmware paths alone must make the notifier
    // close A, drop its pick and open C.
    discover(abc());
    EXPECT_EQ(row(kA).statusMessage, "Firmware update in progress");
    EXPECT_FALSE(gateway_->liveHandles.contains(101)) << "the tool's session of A is closed";
    EXPECT_EQ(state().selectedDevicePaths, QSet<QString>{kB});
    EXPECT_EQ(row(kC).statusMessage, "Ready") << "C is back once its flash is over";

    // Taken between the last list and the start: the batch skips it.
    notifier_->setRowSelected(kC, true);
    // No new list follows, so the batch has to read the flashing paths itself at its start. B is
    // still picked from before and is the one camera left.
    flashing_ = {kA, kC};
    runBatch();
    EXPECT_EQ(datasource_->calls, (QList<std::pair<int, int>>{{102, 1}})) << "only B is tested";
}

TEST_F(GmslMarginBatchTest, DisposalLetsTheCamerasGoOnceTheBatchIsOver) {
    discover(abc());
    // Holds A's measurement open, so that the disposal falls into a running batch.
    datasource_->scripts[101].held = true;
    notifier_->setRowSelected(kA, true);
    auto batch = notifier_->startBatch();
    ASSERT_TRUE(test::waitUntil([&] { return row(kA).taskStatus == Task::running; }));
    notifier_->dispose();
    // An empty list would normally remove the rows and close the cameras; after the disposal it
    // must do neither.
    notifier_->handleDiscoveredDevicesChanged({});
    test::settle();
    EXPECT_EQ(gateway_->liveHandles, (QSet<int>{101, 102, 103})) << "still in use by the running batch";

    datasource_->held.add(GmslMarginResult{200, 100});
    test::await(std::move(batch));
    // Closing starts after the batch ends and needs the event loop, hence the wait instead of a
    // direct check.
    ASSERT_TRUE(test::waitUntil([&] { return gateway_->liveHandles.isEmpty(); }));
    EXPECT_EQ(state().rows.size(), 3) << "a disposed notifier takes no new list";

    // The same disposal without a batch: the sessions can go at once. The first notifier's handles
    // are all gone by now, so the three awaited below belong to this one.
    GmslMarginBatchNotifier idle;
    configure(idle);
    idle.handleDiscoveredDevicesChanged(abc());
    ASSERT_TRUE(test::waitUntil([&] { return gateway_->liveHandles.size() == 3; }));
    idle.dispose();
    EXPECT_TRUE(test::waitUntil([&] { return gateway_->liveHandles.isEmpty(); }));
}

TEST_F(GmslMarginBatchTest, SummaryCountsFinishedRows) {
    GmslMarginBatchState s;
    const auto rowWith = [](Task task, std::optional<GmslMarginResult> result) {
        GmslMarginCameraRow r;
        r.taskStatus = task;
        r.result = result;
        return r;
    };
    // Of these rows the first passes, the second has too low a margin and the third ended with an
    // error. The idle row is not finished and is left out, which gives 3 cameras, 2 failed and 1
    // passed.
    s.rows = {rowWith(Task::completed, GmslMarginResult{300, 100}),
              rowWith(Task::completed, GmslMarginResult{300, 10}), rowWith(Task::failed, std::nullopt),
              rowWith(Task::idle, std::nullopt)};
    EXPECT_EQ(GmslMarginActivitySummary::fromState(s), (GmslMarginActivitySummary{3, 2, 1}));
    // A set total replaces the count of finished rows, and what did not pass counts as failed: 5 -
    // 1 = 4.
    s.totalTaskCount = 5;
    EXPECT_EQ(GmslMarginActivitySummary::fromState(s), (GmslMarginActivitySummary{5, 4, 1}));
}

TEST(GmslMarginBatchActivityLogTest, ActivityEventsBecomeLogEntries) {
    ProviderContainer container;
    // Reading the provider creates the bridge. Without it nothing would turn the published events
    // into log entries.
    container.read(gmslMarginUserEventLogBridgeProvider);
    auto& log = container.read(userEventLogProvider);
    struct Case {
        std::shared_ptr<const GmslMarginActivityEvent> event;
        UserEventLogSeverity severity;
        const char* title;
        const char* message;
        std::optional<QString> details;
    };
    // Long enough, at 311 characters, to exercise the shortening. The expected text comes from the
    // same helper, so its exact limit is not fixed here.
    const QString longReason = QStringLiteral("Exception: ") + QString(300, QLatin1Char('x'));
    // The cases cover singular and plural, the "(simulated)" suffix of test mode, and the
    // severity: one failed camera is enough to turn a completed test into a warning.
    const Case cases[] = {
        {std::make_shared<GmslMarginActivityStartedEvent>(3, 1), UserEventLogSeverity::info,
         "GMSL link margin test started", "Testing 3 cameras with 1 run.", std::nullopt},
        {std::make_shared<GmslMarginActivityStartedEvent>(1, 5, true), UserEventLogSeverity::info,
         "GMSL link margin test started", "Testing 1 camera with 5 runs. (simulated)", std::nullopt},
        {std::make_shared<GmslMarginActivityCompletedEvent>(2, 2, 0), UserEventLogSeverity::info,
         "GMSL link margin test completed", "2 cameras tested: 2 passed, 0 failed.", std::nullopt},
        {std::make_shared<GmslMarginActivityCompletedEvent>(3, 2, 1), UserEventLogSeverity::warning,
         "GMSL link margin completed with failures", "3 cameras tested: 2 passed, 1 failed.", std::nullopt},
        {std::make_shared<GmslMarginActivityFailedEvent>(0, 0, QStringLiteral("Bad state: gone")),
         UserEventLogSeverity::error, "GMSL link margin test failed",
         "0 cameras did not complete. 0 passed before failure.",
         compactUserEventReason(QStringLiteral("Bad state: gone"))},
        {std::make_shared<GmslMarginActivityRejectedEvent>(longReason), UserEventLogSeverity::warning,
         "GMSL link margin test not started", "The selected GMSL link margin test could not start.",
         compactUserEventReason(longReason)},
    };
    for (const auto& c : cases) {
        container.read(eventBusProvider).publish(c.event);
        test::settle();
        ASSERT_FALSE(log.entries().isEmpty());
        // The log puts the newest entry first, so the front belongs to the event just published.
        const UserEventLogEntry& entry = log.entries().front();
        SCOPED_TRACE(c.message);
        EXPECT_EQ(entry.source, "GMSL Link Margin");
        EXPECT_EQ(entry.severity, c.severity);
        EXPECT_EQ(entry.title, c.title);
        EXPECT_EQ(entry.message, c.message);
        EXPECT_EQ(entry.details, c.details);
        // The entry takes the time of the event, not the time at which it was logged.
        EXPECT_EQ(entry.timestamp, c.event->timestamp());
    }
    // Six events and six entries: none was logged twice.
    EXPECT_EQ(log.entries().size(), 6);
}

}  // namespace
}  // namespace zv
