// Opening cameras for the batch and building their rows, over a scripted gateway and repository.
#include <functional>

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "features/firmware_management/domain/usecases/firmware_usecases.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/multi_firmwares_update/data/services/multi_firmware_local_camera_preparer.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_developer_fakes.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_session_store.h"
#include "features/multi_firmwares_update/domain/usecases/prepare_multi_firmware_camera_usecase.h"
#include "multi_firmware_test_fakes.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

// Fixture that runs the real preparer and session store over a scripted gateway. The gateway's log
// records the calls in order, and most tests compare that log to prove what was opened and closed,
// and when.
class MultiFirmwarePreparation : public ::testing::Test {
protected:
    // Parses the discovery text at this index, so the camera must have been added to the gateway
    // first.
    QuorbelDiscoveredDevice device(int index) {
        return QuorbelDiscoveredDevice::fromDiscoveryText(index, gateway->discovery[index]);
    }
    // Takes the task over, runs it to its end and gives the error text, or nullopt if it
    // succeeded. Tests can then compare the message itself rather than just the fact of a throw.
    std::optional<QString> failureOf(QCoro::Task<MultiFirmwareSessionBundle>&& task) {
        try {
            await(std::move(task));
        } catch (const std::exception& e) {
            return errorText(e);
        }
        return std::nullopt;
    }

    // The gateway and store come before the preparer because members are built in this order and
    // the preparer is handed references to both. A test that replaces these pointers must also
    // build its own preparer, as the member one stays tied to the first objects.
    std::shared_ptr<MultiFwGateway> gateway = std::make_shared<MultiFwGateway>();
    std::shared_ptr<MultiFirmwareSessionStore> store = std::make_shared<MultiFirmwareSessionStore>();
    MultiFirmwareLocalCameraPreparer preparer{*gateway, *store};
};

TEST_F(MultiFirmwarePreparation, OpensACameraAsABatchSessionOfItsOwn) {
    struct Case {
        QString sdkName;
        QString discoveryName;
        QString deviceName;
        QString productName;
        bool unknownBoot;
    };
    // A blank SDK name falls back to the name in the discovery text; otherwise the SDK name wins.
    // The product name drops what follows the colour or mono letter, so "HZC-AR0234-C-77" gives
    // "HZC-AR0234-C" and "HZA-C12-M3X" gives "HZA-C12-M". A name without that pattern is kept
    // whole.
    const QList<Case> cases = {
        {"KROB-AR0821-C", "KROB-AR0821-C", "KROB-AR0821-C", "KROB-AR0821-C", false},
        {"  ", "HZC-AR0234-C-77", "HZC-AR0234-C-77", "HZC-AR0234-C", false},
        {"HZA-C12-M3X", "x", "HZA-C12-M3X", "HZA-C12-M", false},
        {"PLAINNAME", "x", "PLAINNAME", "PLAINNAME", false},
        {"UnknownBoot", "x", "UnknownBoot", "UnknownBoot", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceName.toStdString());
        // Each case gets a new gateway, store and preparer, because every case uses the same path
        // and a session left behind would be closed first and change the run.
        gateway = std::make_shared<MultiFwGateway>();
        store = std::make_shared<MultiFirmwareSessionStore>();
        MultiFirmwareLocalCameraPreparer fresh(*gateway, *store);
        gateway->add(c.discoveryName, QStringLiteral("/dev/video4"), QStringLiteral("MIPI_CSI2"));
        // The gateway is given the discovery name first, then the SDK name is overridden, so the
        // two can differ.
        gateway->byIndex[0].name = c.sdkName;
        const auto bundle = await(fresh.prepare(device(0)));
        EXPECT_EQ(bundle.context.deviceName, c.deviceName);
        EXPECT_EQ(bundle.context.cameraName, c.deviceName);
        EXPECT_EQ(bundle.context.productName, c.productName);
        EXPECT_EQ(bundle.context.isUnknownBoot, c.unknownBoot);
        EXPECT_EQ(bundle.context.interfaceType, ZnCameraInterfaceType::mipiCsi2);
        EXPECT_EQ(bundle.context.devicePath, QStringLiteral("/dev/video4"));
        ASSERT_EQ(bundle.context.formats.size(), 1);
        EXPECT_EQ(bundle.context.formats[0].width, 1280);
        EXPECT_EQ(bundle.session.id, QStringLiteral("multi-fw-/dev/video4"));
        EXPECT_EQ(bundle.session.descriptor.name, c.deviceName);
        EXPECT_TRUE(bundle.session.isOpen);
        // The stored bundle is the returned one, and the handle can be looked up by device path
        // alone, which the handle resolvers need.
        EXPECT_EQ(store->get(QStringLiteral("/dev/video4")), bundle);
        EXPECT_EQ(store->getHandle(QStringLiteral("/dev/video4")), bundle.session.handle);
    }
}

TEST_F(MultiFirmwarePreparation, PreparingAPathAgainClosesTheOldHandleFirst) {
    gateway->add(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"));
    const auto first = await(preparer.prepare(device(0)));
    // Drops the calls of the first preparation, so the log below holds just the second.
    gateway->log.clear();
    const auto second = await(preparer.prepare(device(0)));
    const int a = first.session.handle.value;
    const int b = second.session.handle.value;
    // The old handle is stopped, closed and released before the new one is initialised. Any other
    // order would have two handles on the same device at once.
    EXPECT_EQ(gateway->log,
              (QStringList{QStringLiteral("stop(%1)").arg(a), QStringLiteral("close(%1)").arg(a),
                           QStringLiteral("release(%1)").arg(a), QStringLiteral("init(0)=%1").arg(b),
                           QStringLiteral("open(%1)").arg(b)}));
    // The path is the key, so the second session replaces the first instead of standing beside it.
    EXPECT_EQ(store->preparedRows().size(), 1);
}

TEST_F(MultiFirmwarePreparation, AFailedOpenLeavesNothingOpenAndNothingStored) {
    gateway->add(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"));
    gateway->byIndex[0].openError = QStringLiteral("Failed to open camera (code: -4)");
    EXPECT_EQ(failureOf(preparer.prepare(device(0))),
              QStringLiteral("Exception: Failed to open camera (code: -4)"));
    // The handle already exists when the open fails, so it still goes through stop, close and
    // release. Without that, a failed open would leak the handle made by init.
    EXPECT_EQ(gateway->log, (QStringList{"init(0)=10", "open(10)", "stop(10)", "close(10)", "release(10)"}));
    EXPECT_TRUE(store->preparedRows().isEmpty());
}

TEST_F(MultiFirmwarePreparation, DemonstrationCamerasOpenNothingAndAreNeverClosed) {
    gateway->add(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"));
    gateway->add(QStringLiteral("HZB-AR0822-C"), QStringLiteral("/dev/video6"));
    await(preparer.prepare(device(0)));
    await(preparer.prepare(device(1)));
    const auto fakes = MultiFirmwareDeveloperFakes::fillDeviceList({});
    // Prepared through the same call as a real camera. The preparer recognises the demonstration
    // device and makes up a session for it.
    const auto fake = await(preparer.prepare(fakes[3]));
    // The handle is -900000 minus the fake's number, here 3. Being negative, it cannot be mistaken
    // for the gateway's handles, which start at 10 in this test.
    EXPECT_EQ(fake.session.handle.value, -900003);
    EXPECT_EQ(fake.session.id, QStringLiteral("multi-fw-dev-fake-3"));
    EXPECT_EQ(fake.context.deviceName, QStringLiteral("KROA-AR0822-C"));
    EXPECT_EQ(fake.context.interfaceType, ZnCameraInterfaceType::mipiCsi2);
    EXPECT_EQ(
        fake.context.formats,
        (QList<LocalCameraFormatEntity>{LocalCameraFormatEntity{0, 0, 640, 480, 30, ZnImageFormat::mjpg}}));
    EXPECT_FALSE(fake.context.isUnknownBoot);
    EXPECT_EQ(gateway->entriesLike("init").size(), 2) << "the fake opened nothing";

    gateway->log.clear();
    await(preparer.releaseAll());
    EXPECT_TRUE(store->preparedRows().isEmpty());
    // Releasing everything forgets three sessions but closes just handles 10 and 11. The made-up
    // handle must not reach the gateway, which never issued it.
    EXPECT_EQ(gateway->entriesLike("close"), (QStringList{"close(10)", "close(11)"}));
    EXPECT_EQ(gateway->entriesLike("release"), (QStringList{"release(10)", "release(11)"}));
}

// The screen going (releaseAll) or the exit (cutPreparations) while a camera is still opening:
// the camera is closed now, and its late open neither stores it nor leaves it open.
TEST_F(MultiFirmwarePreparation, ACutClosesACameraStillOpeningAndItsLateOpenStoresNothing) {
    // Each case names one way to cut a running preparation, and whether the camera is expected to
    // survive it.
    struct Case {
        const char* name;
        std::function<QCoro::Task<>(MultiFirmwareLocalCameraPreparer&)> cut;
        bool kept;
    };
    const QList<Case> cases = {
        {"screen goes", [](MultiFirmwareLocalCameraPreparer& p) { return p.releaseAll(); }, false},
        {"exit", [](MultiFirmwareLocalCameraPreparer& p) { return p.cutPreparations(); }, false},
        {"exit keeps a flashing camera",
         [](MultiFirmwareLocalCameraPreparer& p) {
             // The paths passed here are exempt from the cut. The preparation of /dev/video0 goes
             // on and may store its session.
             return p.cutPreparations({QStringLiteral("/dev/video0")});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gateway = std::make_shared<MultiFwGateway>();
        store = std::make_shared<MultiFirmwareSessionStore>();
        MultiFirmwareLocalCameraPreparer fresh(*gateway, *store);
        gateway->add(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"));
        // Makes the open wait until the test lets it go, so the cut falls while the camera is half
        // open.
        gateway->holdOpens = true;
        bool done = false;
        std::optional<QString> failure;
        // Turns the preparation into two values the test can poll. The task and the pointers come
        // in as parameters, which live in the coroutine's own frame. The done flag is set last, so
        // once it is true the failure text is already final.
        auto watch = [](QCoro::Task<MultiFirmwareSessionBundle> t, bool* done,
                        std::optional<QString>* failure) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (const std::exception& e) {
                *failure = errorText(e);
            }
            *done = true;
        };
        auto running = watch(fresh.prepare(device(0)), &done, &failure);
        // The task has already run up to the held open, without any waiting by the test. If this
        // count were wrong, the cut below would test nothing.
        ASSERT_EQ(gateway->openHold.waiting(), 1);
        EXPECT_EQ(fresh.preparationsInProgress(), 1);

        // The cut must finish by itself while the open is still unanswered. Waiting for the open
        // here would block the exit on a slow camera.
        await(c.cut(fresh));
        const QStringList closed{"stop(10)", "close(10)", "release(10)"};
        // A cut camera is closed at once, after init and open. The kept one shows no further calls
        // at this point.
        EXPECT_EQ(gateway->log, QStringList({"init(0)=10", "open(10)"}) + (c.kept ? QStringList{} : closed));
        // The preparation itself is still waiting: the cut closes the camera but does not end the
        // coroutine.
        EXPECT_FALSE(done);

        gateway->openHold.release();  // the camera answers its open late
        // Polls, because the answer to the open may need turns of the event loop before the
        // preparation ends.
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(fresh.preparationsInProgress(), 0);
        // The kept camera ends as an ordinary success, with its session stored, so the checks for
        // a cut one do not apply.
        if (c.kept) {
            EXPECT_FALSE(failure) << failure->toStdString();
            EXPECT_TRUE(store->get(QStringLiteral("/dev/video0")));
            continue;
        }
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->contains(MultiFirmwareLocalCameraPreparer::kCutOffMessage))
            << failure->toStdString();
        EXPECT_TRUE(store->preparedRows().isEmpty());
        // Five entries are init, open, stop, close and release. A late open that closed the camera
        // once more would add to them.
        EXPECT_EQ(gateway->log.size(), 5) << "closed once: " << gateway->log.join(' ').toStdString();
    }
}

// The camera's id is read in several calls once it is open. The preparer (and with it the gateway it
// borrows) may go while one of them waits, as at the end of a run: the late answer makes no further
// call on the gateway, and the preparation fails as cut, its camera ended through its lease.
TEST_F(MultiFirmwarePreparation, AnIdReadingThatOutlivesThePreparerCallsTheGatewayNoMore) {
    // Held by pointer so that it can be destroyed in the middle of its own preparation.
    auto owned = std::make_unique<MultiFirmwareLocalCameraPreparer>(*gateway, *store);
    gateway->add(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"));
    // Holds the first of the id readings, which comes after the open, so the camera is already
    // open when the preparer goes.
    gateway->holdHeaderVersion = true;
    std::optional<QString> outcome;
    // Records either "stored" or the error text, so one value shows both that the preparation
    // ended and how.
    auto watch = [](QCoro::Task<MultiFirmwareSessionBundle> t, std::optional<QString>* out) -> QCoro::Task<> {
        try {
            co_await std::move(t);
            *out = QStringLiteral("stored");
        } catch (const std::exception& e) {
            *out = errorText(e);
        }
    };
    auto running = watch(owned->prepare(device(0)), &outcome);
    ASSERT_EQ(gateway->headerHold.waiting(), 1);
    // Destroys the preparer while its coroutine waits. From here the coroutine may use nothing
    // that it reaches through the preparer.
    owned.reset();

    gateway->headerHold.release();
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(gateway->bootdataReads, 0) << "the boot data is not read through a gateway that may be gone";
    EXPECT_TRUE(outcome->contains(MultiFirmwareLocalCameraPreparer::kCutOffMessage))
        << outcome->toStdString();
    // The gateway object lives on in the fixture, so its log can still be read. It shows the
    // camera stopped, closed and released although the preparer no longer exists.
    EXPECT_EQ(gateway->log, (QStringList{"init(0)=10", "open(10)", "stop(10)", "close(10)", "release(10)"}));
    EXPECT_TRUE(store->preparedRows().isEmpty());
}

TEST_F(MultiFirmwarePreparation, ReleaseAndDetachForgetTheSession) {
    gateway->add(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"));
    gateway->add(QStringLiteral("HZB-AR0822-C"), QStringLiteral("/dev/video6"));
    await(preparer.prepare(device(0)));
    await(preparer.prepare(device(1)));
    gateway->log.clear();
    // Forgets the session without calling the gateway, in contrast to the release below, which
    // stops, closes and releases the handle.
    preparer.detachAfterUvcReset(QStringLiteral("/dev/video0"));
    EXPECT_FALSE(preparer.getPrepared(QStringLiteral("/dev/video0")));
    EXPECT_TRUE(gateway->log.isEmpty()) << "a detached camera is not touched";
    await(preparer.releaseDevicePath(QStringLiteral("/dev/video6")));
    EXPECT_EQ(gateway->log, (QStringList{"stop(11)", "close(11)", "release(11)"}));
    EXPECT_TRUE(store->preparedRows().isEmpty());
    // Releasing a path that holds no session does nothing: the log keeps its three entries.
    await(preparer.releaseDevicePath(QStringLiteral("/dev/video6")));
    EXPECT_EQ(gateway->log.size(), 3);
}

TEST_F(MultiFirmwarePreparation, PreparingAgainFindsTheCameraByPathAndChecksItsName) {
    gateway->add(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"));
    gateway->add(QStringLiteral("HZB-AR0822-C"), QStringLiteral("/dev/video6"));
    const auto before = await(preparer.prepare(device(0)));
    // The old session must be gone before the camera is looked for again. The bundle stays usable
    // afterwards as the record of which camera to find.
    await(preparer.release(before));

    // Back, but last in the discovery order: index 0 now holds the other camera.
    gateway->discovery = {QStringLiteral("HZB-AR0822-C (/dev/video6)"),
                          QStringLiteral("HZC-AR0234-C (/dev/video0)")};
    // The names by index have to match the new discovery order, since the SDK name is what the
    // check compares.
    gateway->byIndex = {{0, {QStringLiteral("HZB-AR0822-C")}}, {1, {QStringLiteral("HZC-AR0234-C")}}};
    gateway->log.clear();
    const auto again = await(preparer.prepareAgain(before));
    // The index is taken from the new discovery by matching the path, so /dev/video0 moves from 0
    // to 1. Reusing the old index would have opened the other camera.
    EXPECT_EQ(again.device.index, 1);
    EXPECT_EQ(again.context.deviceName, QStringLiteral("HZC-AR0234-C"));
    EXPECT_EQ(gateway->log, (QStringList{"discover", "init(1)=11", "open(11)"}));
    await(preparer.release(again));

    // Another camera now answers at the path: it is let go without being opened.
    gateway->byIndex[1].name = QStringLiteral("KROB-AR0144-M");
    gateway->log.clear();
    EXPECT_EQ(failureOf(preparer.prepareAgain(before)),
              QStringLiteral("Camera did not come back after the firmware update."));
    // The handle from init is given back through stop, close and release even though it was never
    // opened.
    EXPECT_EQ(gateway->log, (QStringList{"discover", "init(1)=12", "stop(12)", "close(12)", "release(12)"}));

    // Not in the discovery at all.
    gateway->discovery.removeLast();
    gateway->log.clear();
    EXPECT_EQ(failureOf(preparer.prepareAgain(before)),
              QStringLiteral("Camera did not come back after the firmware update."));
    // No entry has the path, so the search ends after the discovery and no handle is made.
    EXPECT_EQ(gateway->log, QStringList{"discover"});
    EXPECT_TRUE(store->preparedRows().isEmpty());
}

TEST(MultiFirmwarePreparationGuard, AnswersOnlyForTheMainPreviewCameraAndBatchSessionsComeFirst) {
    auto mainStore = std::make_shared<LocalCameraMainSessionStore>();
    MainSessionMultiFirmwareCameraAvailabilityGuard guard(*mainStore);
    // With no main session there is no owner and no context for any path, and asking is not an
    // error.
    EXPECT_FALSE(guard.isOwnedByMainSession(QStringLiteral("/dev/video0")));
    EXPECT_FALSE(guard.mainSessionCameraContext(QStringLiteral("/dev/video0")));

    auto camera = std::make_shared<const UsbLocalCamera>(
        QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"), ZnCameraInterfaceType::usb,
        QList<LocalCameraFormatEntity>{}, std::nullopt, ZnUsbDeviceSpeed::superSpeed, QString(), QString(),
        QString(), QString(), QString());
    LocalCameraDescriptor descriptor{QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"), 0,
                                     QString()};
    // Places a main session with handle 7 on /dev/video0. The guard and the resolver read the
    // store when asked, so objects built earlier see it too.
    mainStore->mainLocalSession.emplace(
        camera, LocalCameraSession{QStringLiteral("main-/dev/video0"), descriptor, ZnCameraInterfaceType::usb,
                                   ZnCameraHandle{7}, true});
    EXPECT_TRUE(guard.isOwnedByMainSession(QStringLiteral("/dev/video0")));
    // Ownership goes by path: a main session on one camera says nothing about another.
    EXPECT_FALSE(guard.isOwnedByMainSession(QStringLiteral("/dev/video6")));
    const auto context = guard.mainSessionCameraContext(QStringLiteral("/dev/video0"));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->deviceName, QStringLiteral("HZC-AR0234-C"));
    EXPECT_EQ(context->interfaceType, ZnCameraInterfaceType::usb);

    auto batch = std::make_shared<MultiFirmwareSessionStore>();
    const MultiFirmwareCameraHandleResolver batchHandles(*batch);
    const MainFirmwareCameraHandleResolver mainHandles(*mainStore);
    // The resolvers are asked in this order and the first one with a handle wins, so the batch has
    // to stand before the main session.
    CompositeFirmwareCameraHandleResolver handles({&batchHandles, &mainHandles});
    // The batch store is still empty, so the question falls through to the main session and gives
    // 7.
    EXPECT_EQ(handles.getActiveHandle(QStringLiteral("/dev/video0")), ZnCameraHandle{7});
    EXPECT_FALSE(handles.getActiveHandle(QStringLiteral("/dev/video6")));
    // The path and the handle are enough here: the store files the bundle under its descriptor's
    // path, and the resolver returns its session's handle.
    MultiFirmwareSessionBundle bundle;
    bundle.descriptor.devicePath = QStringLiteral("/dev/video0");
    bundle.session.handle = ZnCameraHandle{12};
    batch->set(bundle);
    // Both stores now know the path, and the batch's 12 hides the main session's 7. With the order
    // reversed, firmware calls of the batch would go to the preview's handle.
    EXPECT_EQ(handles.getActiveHandle(QStringLiteral("/dev/video0")), ZnCameraHandle{12});
}

// Adds the layer that turns a prepared camera into a row, with a scripted repository for the
// installed versions, the catalogue and the artifacts.
class MultiFirmwarePreparationRow : public MultiFirmwarePreparation {
protected:
    // Makes a new use case per call, over the fixture's shared preparer and repository, so
    // sessions carry over between calls. The timeout bounds the reading of a version; tests with a
    // hanging reading pass a short one.
    PrepareMultiFirmwareCameraUseCase useCase(int readTimeoutMs = 3000) {
        return PrepareMultiFirmwareCameraUseCase(preparer, *repo, versions, detail, FirmwareCameraPolicy{},
                                                 readTimeoutMs);
    }
    // Writes each version as text and marks the beta ones, so a list comparison checks the order
    // and the channel together.
    static QStringList texts(const QList<FirmwareVersion>& versions) {
        QStringList out;
        for (const auto& v : versions)
            out << v.version + (v.channel == FirmwareChannel::beta ? "(beta)" : "");
        return out;
    }
    // Must stay above the two use cases below, which are built from it; members are initialised in
    // the order they are declared.
    std::shared_ptr<MultiFwRepository> repo = std::make_shared<MultiFwRepository>();
    const GetFirmwareVersionsUseCase versions{*repo};
    const GetFirmwareVersionDetailUseCase detail{*repo};
};

TEST_F(MultiFirmwarePreparationRow, ReadsVersionsListsBetaFirstAndPicksTargetsWithTheirArtifacts) {
    gateway->add(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"));
    // Installed versions are keyed by path and kind, the catalogue below by product, kind and
    // channel. The padded " 2.1.4 " must reach the row trimmed.
    repo->currentVersions = {{"/dev/video0/uvc", " 2.1.4 "}, {"/dev/video0/sensor", "1.0.9"}};
    repo->catalogue = {{"HZC-AR0234-C/uvc/stable", {"2.2.0", "2.1.4"}},
                       {"HZC-AR0234-C/uvc/beta", {"2.3.0-rc1"}},
                       {"HZC-AR0234-C/sensor/stable", {"1.1.0"}},
                       {"HZC-AR0234-C/sensor/beta", {}}};
    // The same camera is prepared twice, first without and then with developer mode. That flag
    // alone decides whether beta versions are offered.
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        const MultiFirmwareCameraRow row = await(useCase()(device(0), developer));
        EXPECT_EQ(row.prepareStatus, MultiFirmwarePrepareStatus::ready);
        EXPECT_EQ(row.statusMessage, QStringLiteral("Ready"));
        EXPECT_EQ(row.deviceName, QStringLiteral("HZC-AR0234-C"));
        EXPECT_EQ(row.interfaceType, ZnCameraInterfaceType::usb);
        EXPECT_EQ(row.currentUvcVersion, QStringLiteral("2.1.4"));
        EXPECT_EQ(row.currentSensorVersion, QStringLiteral("1.0.9"));
        if (developer) {
            EXPECT_EQ(texts(row.uvcVersions), (QStringList{"2.3.0-rc1(beta)", "2.2.0", "2.1.4"}));
            // In developer mode 2.3.0-rc1 is above 2.2.0 and becomes the target: the highest
            // version is picked, whatever its channel.
            EXPECT_EQ(row.selectedUvcTarget->version, QStringLiteral("2.3.0-rc1"));
            // The beta catalogue for the sensor is empty, so developer mode adds nothing and the
            // list stays as in normal mode.
            EXPECT_EQ(texts(row.sensorVersions), QStringList{"1.1.0"});
        } else {
            EXPECT_EQ(texts(row.uvcVersions), (QStringList{"2.2.0", "2.1.4"}));
            EXPECT_EQ(row.selectedUvcTarget->version, QStringLiteral("2.2.0"));
            EXPECT_EQ(texts(row.sensorVersions), QStringList{"1.1.0"});
        }
        ASSERT_TRUE(row.selectedUvcArtifact);
        // The artifact must belong to the chosen target. If it lagged behind, the batch would
        // flash a different version from the one shown.
        EXPECT_EQ(row.selectedUvcArtifact->version, row.selectedUvcTarget->version);
        ASSERT_TRUE(row.selectedSensorArtifact);
        EXPECT_EQ(row.selectedSensorArtifact->artifactName, QStringLiteral("HZC-AR0234-C_1.1.0.bin"));
        EXPECT_TRUE(row.isUpdatable());
    }
}

TEST_F(MultiFirmwarePreparationRow, UnreadableThingsShowAsMissingWithoutFailingThePreparation) {
    gateway->add(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"));
    gateway->add(QStringLiteral("AP1302-AR0830-C"), QStringLiteral("/dev/video2"),
                 QStringLiteral("MIPI_CSI2"));
    gateway->add(QStringLiteral("NET-CAM"), QStringLiteral("/dev/video12"), QStringLiteral("ETHERNET"));
    // "hang" makes the reading wait without answering, and the blank one answers with nothing
    // useful. The 9.9 for the MIPI camera is a decoy that must not show up in its row.
    repo->currentVersions = {{"/dev/video0/uvc", "hang"},
                             {"/dev/video0/sensor", "   "},
                             {"/dev/video2/uvc", "9.9"},
                             {"/dev/video2/sensor", "3.0"}};
    // The first camera has no sensor entry at all, which makes that look-up fail. This differs
    // from an empty list, which is a valid answer with no versions.
    repo->catalogue = {{"HZC-AR0234-C/uvc/stable", {"2.2.0"}}, {"AP1302-AR0830-C/sensor/stable", {"3.1"}}};
    repo->failArtifacts = true;

    // The short timeout of 50 ms gives up on the hanging reading quickly. The rest of the row is
    // still filled in afterwards.
    const MultiFirmwareCameraRow usb = await(useCase(50)(device(0), false));
    EXPECT_EQ(usb.currentUvcVersion, QStringLiteral("N/A")) << "the reading never answered";
    EXPECT_EQ(usb.currentSensorVersion, QStringLiteral("N/A")) << "a blank reading";
    EXPECT_TRUE(usb.sensorVersions.isEmpty()) << "the catalogue failed";
    EXPECT_FALSE(usb.selectedSensorTarget);
    // Each failure stays within its own field: the UVC target is picked from the catalogue even
    // though the current version and the artifact could not be had.
    ASSERT_TRUE(usb.selectedUvcTarget);
    EXPECT_FALSE(usb.selectedUvcArtifact) << "the artifact look-up failed";

    const MultiFirmwareCameraRow mipi = await(useCase(50)(device(1), false));
    EXPECT_EQ(mipi.currentUvcVersion, QStringLiteral("N/A")) << "a MIPI camera has no bridge to read";
    EXPECT_TRUE(mipi.uvcVersions.isEmpty());
    EXPECT_EQ(mipi.currentSensorVersion, QStringLiteral("3.0"));
    // Target 3.1 comes from the catalogue as usual, although the UVC side of this camera is left
    // empty.
    EXPECT_EQ(mipi.selectedSensorTarget->version, QStringLiteral("3.1"));

    const MultiFirmwareCameraRow ethernet = await(useCase(50)(device(2), false));
    EXPECT_EQ(ethernet.interfaceType, ZnCameraInterfaceType::ethernet);
    EXPECT_EQ(ethernet.currentUvcVersion, QStringLiteral("N/A"));
    EXPECT_EQ(ethernet.currentSensorVersion, QStringLiteral("N/A"));
    // An ethernet camera gets neither list, so there is nothing to choose and the row cannot be
    // updated.
    EXPECT_TRUE(ethernet.uvcVersions.isEmpty() && ethernet.sensorVersions.isEmpty());
    EXPECT_FALSE(ethernet.isUpdatable());
    // The three cameras stay open in the store, including the one with nothing to update, so they
    // must be released later like the others.
    EXPECT_EQ(store->preparedRows().size(), 3);
}

TEST_F(MultiFirmwarePreparationRow, AReadingThatAnswersAfterTheUseCaseWentReadsNothingMoreAndFails) {
    gateway->add(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"));
    repo->currentVersions = {{"/dev/video0/uvc", "hang"}, {"/dev/video0/sensor", "1.0.9"}};
    repo->catalogue = {{"HZC-AR0234-C/uvc/stable", {"2.2.0"}}, {"HZC-AR0234-C/sensor/stable", {"1.1.0"}}};
    // Owned by pointers, so the test can free them in the middle of a reading, as happens when the
    // container shuts down.
    auto versionsOwned = std::make_unique<const GetFirmwareVersionsUseCase>(*repo);
    auto detailOwned = std::make_unique<const GetFirmwareVersionDetailUseCase>(*repo);
    // The timeout is a full minute, so the pending reading cannot end by timing out. What ends it
    // is the release further down, after the objects are gone.
    auto owned = std::make_unique<const PrepareMultiFirmwareCameraUseCase>(
        preparer, *repo, *versionsOwned, *detailOwned, FirmwareCameraPolicy{}, 60000);

    bool done = false;
    std::optional<QString> failure;
    auto watch = [](QCoro::Task<MultiFirmwareCameraRow> t, bool* done,
                    std::optional<QString>* failure) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            *failure = errorText(e);
        }
        *done = true;
    };
    auto running = watch((*owned)(device(0), false), &done, &failure);
    // Waits until the reading of the UVC version is really pending, so that the objects are freed
    // at exactly that point.
    ASSERT_TRUE(waitUntil([&] { return repo->hung.waiting() == 1; }));

    // The container ends: the use case and what it borrows go while the reading still waits.
    owned.reset();
    detailOwned.reset();
    versionsOwned.reset();
    repo->hung.release();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // After the late answer, the next step would have been the version lists. The zero shows that
    // the coroutine noticed the end before taking it.
    EXPECT_EQ(repo->versionListReads, 0) << "nothing is read through the freed use cases";
    // The preparation must fail rather than return a half-filled row that could pass for a real
    // one.
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(QStringLiteral("closed before the camera was read")))
        << failure->toStdString();
}

TEST_F(MultiFirmwarePreparationRow, DemonstrationCamerasGetTheirRowAndASessionOnlyInDeveloperMode) {
    const auto fake = MultiFirmwareDeveloperFakes::fillDeviceList({})[4];
    const MultiFirmwareCameraRow row = await(useCase()(fake, true));
    EXPECT_EQ(row, MultiFirmwareDeveloperFakes::row(fake));
    // The made-up session is stored like any other, so a later look-up by path finds its handle:
    // -900000 minus 4.
    EXPECT_EQ(store->getHandle(fake.devicePath), ZnCameraHandle{-900004});
    EXPECT_TRUE(gateway->log.isEmpty());
    // A target picked later is looked up here too, without the catalogue.
    const auto context = store->get(fake.devicePath)->context;
    // 26.05 is asked for directly, with no catalogue set up in this test. The artifact is made
    // from the kind and the version, which gives "developer-uvc-26.05.00.00.img".
    const auto artifact = await(
        useCase().loadArtifact(context, FirmwareKind::uvc,
                               FirmwareVersion{"26.05.00.00", FirmwareChannel::beta, FirmwareMcuType::none}));
    ASSERT_TRUE(artifact);
    EXPECT_EQ(artifact->artifactName, QStringLiteral("developer-uvc-26.05.00.00.img"));

    gateway->add(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"));
    // Developer mode is still on below, but a real camera must not turn into a demonstration one
    // when it fails to open. The error reaches the caller.
    gateway->byIndex[0].openError = QStringLiteral("Failed to open camera (code: -4)");
    EXPECT_THROW(await(useCase()(device(0), true)), std::exception) << "a camera that cannot be opened fails";
}

}  // namespace
}  // namespace zv::test
