// The preparer both batch tools open their cameras with, over a gateway that logs every call.
#include "features/camera_batch/data/services/camera_batch_preparer.h"

#include <memory>
#include <optional>

#include <QStringList>

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "features/local_camera/domain/entities/local_camera_session.h"
#include "support/hanging_answer.h"
#include "support/local_camera_gateway_stub.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

const QString kPreparerTestTag = QStringLiteral("CameraBatchPreparerTest");

// The tool's own failure, so a test sees that the preparer's errors are the tool's.
class ToolFailure : public AppError {
public:
    using AppError::AppError;
    // The bare message, without a prefix; failureOf() adds "ToolFailure: " itself to tell the
    // types apart.
    QString toText() const override { return message(); }
};

// What the tool keeps for one opened camera, built by finishToolCamera(). The tests look it up in
// the store by its device path.
struct ToolBundle {
    QuorbelDiscoveredDevice device;
    LocalCameraSession session;
    QString name;

    const QString& devicePath() const { return device.devicePath; }
};

// "init(0)=10", "open(10)", "formats(10)", "stop(10)", "close(10)", "release(10)"; the format read
// of the tool's own step waits while formatHold is held.
class ToolGateway final : public test::GatewayStub {
public:
    // One list for every logged call, so a test checks the order of opening and closing as well as
    // the calls themselves.
    QStringList log;
    // Padded with spaces on purpose, so the first test can see the name being trimmed.
    QString sdkName = QStringLiteral("  HZC-AR0234-C  ");
    // Serves as the handle and as the error code: 10 opens a camera, while -5 makes the
    // preparation fail.
    int initAnswer = 10;
    bool holdFormats = false;
    test::HangingAnswer formatHold;

    QCoro::Task<ZnCameraHandle> initDevice(int index) override {
        // The answer is logged with the index, so a failed start reads "init(0)=-5".
        log << QStringLiteral("init(%1)=%2").arg(index).arg(initAnswer);
        co_return ZnCameraHandle{initAnswer};
    }
    QCoro::Task<QString> getDeviceName(ZnCameraHandle) override {
        const QString name = sdkName;
        co_return name;
    }
    QCoro::Task<QString> getDeviceInterfaceType(ZnCameraHandle) override { co_return QStringLiteral("USB"); }
    QCoro::Task<> openCamera(ZnCameraHandle h) override {
        log << QStringLiteral("open(%1)").arg(h.value);
        co_return;
    }
    QCoro::Task<QList<EncodableMap>> getFormatList(ZnCameraHandle h) override {
        log << QStringLiteral("formats(%1)").arg(h.value);
        // The call is logged before the wait, so "formats(10)" is in the log while the step is
        // still held.
        if (holdFormats) co_await formatHold.wait();
        co_return QList<EncodableMap>{};
    }
    QCoro::Task<> stopStreaming(ZnCameraHandle h) override { return step(QStringLiteral("stop"), h); }
    QCoro::Task<> closeCamera(ZnCameraHandle h) override { return step(QStringLiteral("close"), h); }
    QCoro::Task<> releaseHandle(ZnCameraHandle h) override { return step(QStringLiteral("release"), h); }

private:
    // The name is taken by value, so the coroutine keeps its own copy.
    QCoro::Task<> step(QString name, ZnCameraHandle h) {
        log << name + QStringLiteral("(%1)").arg(h.value);
        co_return;
    }
};

// The tool's step reads the formats; a camera called "BROKEN" fails it.
QCoro::Task<ToolBundle> finishToolCamera(const CameraBatchHandles& handles, CameraBatchOpenedCamera camera) {
    // The gateway is reached through a reference, and only before the wait; what follows uses
    // camera, which the coroutine holds by value. The preparer may be gone by the time the wait
    // ends, as the last test shows.
    auto read = handles.gateway().getFormatList(camera.handle);
    co_await std::move(read);
    // Checked after the format read, so this failure hits a camera that is already open and has to
    // be closed again.
    if (camera.name == QStringLiteral("BROKEN")) throw PlainException(QStringLiteral("unreadable formats"));
    LocalCameraDescriptor descriptor{camera.name, camera.device.devicePath, camera.device.index,
                                     camera.device.rawName};
    // The session id is "tool-" plus the path, such as "tool-/dev/video0", and the handle goes
    // into the session too.
    co_return ToolBundle{camera.device,
                         LocalCameraSession{QStringLiteral("tool-") + camera.device.devicePath, descriptor,
                                            camera.interfaceType, camera.handle, true},
                         camera.name};
}

CameraBatchPreparer<ToolBundle>::Steps toolSteps() {
    CameraBatchPreparer<ToolBundle>::Steps steps;
    steps.texts.logTag = kPreparerTestTag;
    steps.texts.cameraWords = QStringLiteral("tool camera");
    steps.texts.failedToPrepare = QStringLiteral("Failed to prepare tool camera");
    steps.texts.preparationCut = QStringLiteral("Tool camera preparation cut off");
    // Packs the message into the tool's own exception type. The preparer throws its own errors
    // through this, so a test can tell them from errors raised inside finish.
    steps.failure = [](const QString& message) { return std::make_exception_ptr(ToolFailure(message)); };
    // No name counts as a demonstration camera, so the tests take the path through the gateway.
    steps.isDemonstration = [](const QString&) { return false; };
    steps.finish = &finishToolCamera;
    return steps;
}

class CameraBatchPreparerTest : public ::testing::Test {
protected:
    QuorbelDiscoveredDevice camera() const {
        // The discovery name ends in "-77" and the SDK's does not, so bundle.name reveals which of
        // the two was used.
        return QuorbelDiscoveredDevice::fromDiscoveryText(0, QStringLiteral("HZC-AR0234-C-77 (/dev/video0)"));
    }
    // Runs a preparation to its end and gives its failure as text; nullopt means that it
    // succeeded, and the bundle is dropped.
    std::optional<QString> failureOf(QCoro::Task<ToolBundle>&& task) {
        try {
            test::await(std::move(task));
        } catch (const ToolFailure& e) {
            // The prefix marks the preparer's own failures. Errors from the tool's step come out
            // through errorText() instead, as "Exception: ...".
            return QStringLiteral("ToolFailure: ") + e.message();
        } catch (const std::exception& e) {
            return errorText(e);
        }
        return std::nullopt;
    }

    // Declared before preparer_, which is handed references to the gateway and the store, so both
    // are built before it and outlive it.
    std::shared_ptr<ToolGateway> gateway_ = std::make_shared<ToolGateway>();
    std::shared_ptr<CameraBatchSessionStore<ToolBundle>> store_ =
        std::make_shared<CameraBatchSessionStore<ToolBundle>>();
    CameraBatchPreparer<ToolBundle> preparer_{*gateway_, *store_, toolSteps()};
    test::LogCapture log_;
};

TEST_F(CameraBatchPreparerTest, OpensTheCameraThenRunsTheToolsStepAndHoldsTheHandleUntilReleased) {
    const ToolBundle bundle = test::await(preparer_.prepare(camera()));
    EXPECT_EQ(gateway_->log, (QStringList{"init(0)=10", "open(10)", "formats(10)"}));
    EXPECT_EQ(bundle.name, "HZC-AR0234-C") << "the SDK's name, trimmed";
    EXPECT_EQ(bundle.session.interfaceType, ZnCameraInterfaceType::usb);
    EXPECT_EQ(store_->getHandle(QStringLiteral("/dev/video0")), ZnCameraHandle{10});

    // A blank SDK name falls back to the discovery's; preparing the path again closes the first.
    gateway_->sdkName = QStringLiteral(" ");
    // A second handle number lets the log tell the cameras apart: 10 must be stopped, closed and
    // released before 11 is opened.
    gateway_->initAnswer = 11;
    gateway_->log.clear();
    EXPECT_EQ(test::await(preparer_.prepare(camera())).name, "HZC-AR0234-C-77");
    EXPECT_EQ(gateway_->log,
              (QStringList{"stop(10)", "close(10)", "release(10)", "init(0)=11", "open(11)", "formats(11)"}));

    gateway_->log.clear();
    test::await(preparer_.releaseDevicePath(QStringLiteral("/dev/video0")));
    // The second release finds nothing left for the path and must add no calls to the log.
    test::await(preparer_.releaseDevicePath(QStringLiteral("/dev/video0")));
    EXPECT_EQ(gateway_->log, (QStringList{"stop(11)", "close(11)", "release(11)"})) << "closed once";
    EXPECT_TRUE(store_->preparedRows().isEmpty());
}

TEST_F(CameraBatchPreparerTest, FailuresLeaveNothingOpenAndNothingStored) {
    gateway_->sdkName = QStringLiteral("BROKEN");
    // The step's own exception reaches the caller unchanged, not turned into a ToolFailure.
    EXPECT_EQ(failureOf(preparer_.prepare(camera())), "Exception: unreadable formats");
    EXPECT_EQ(gateway_->log,
              (QStringList{"init(0)=10", "open(10)", "formats(10)", "stop(10)", "close(10)", "release(10)"}));
    const auto logged = log_.find(QStringLiteral("Failed to prepare tool camera"));
    ASSERT_TRUE(logged);
    EXPECT_EQ(logged->tag, kPreparerTestTag);
    EXPECT_EQ(logged->error, "Exception: unreadable formats");

    // An error code in place of a handle: nothing to close, and the tool's own failure.
    gateway_->initAnswer = -5;
    gateway_->log.clear();
    EXPECT_EQ(failureOf(preparer_.prepare(camera())),
              "ToolFailure: Failed to initialize camera device. (code: -5)");
    // No open and no close: without a handle there is nothing to undo.
    EXPECT_EQ(gateway_->log, QStringList{"init(0)=-5"});
    EXPECT_TRUE(store_->preparedRows().isEmpty());
    // Failed preparations must be taken off the count as well, or the preparer would look busy for
    // good.
    EXPECT_EQ(preparer_.preparationsInProgress(), 0);
}

// A cut while the tool's own step runs closes the camera at once; the step's late answer neither
// stores it nor closes it again. A kept path is left to finish.
TEST_F(CameraBatchPreparerTest, ACutDuringTheToolsStepClosesTheCameraOnce) {
    struct Case {
        const char* name;
        // Paths that the cut spares; an empty set cuts every preparation.
        QSet<QString> keep;
        // Compared twice, right after the cut and again once the held step has ended, so a second
        // close would show up.
        QStringList logAfterCut;
        // Empty when the preparation is expected to succeed, in which case the camera must also be
        // in the store.
        std::optional<QString> failure;
    };
    const Case cases[] = {
        {"cut",
         {},
         {"init(0)=10", "open(10)", "formats(10)", "stop(10)", "close(10)", "release(10)"},
         "ToolFailure: Camera preparation was cut off."},
        {"kept", {QStringLiteral("/dev/video0")}, {"init(0)=10", "open(10)", "formats(10)"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture is shared by both cases, so the first one's "cut off" entry would otherwise
        // be found in the second.
        log_.clear();
        auto gateway = std::make_shared<ToolGateway>();
        auto store = std::make_shared<CameraBatchSessionStore<ToolBundle>>();
        CameraBatchPreparer<ToolBundle> preparer(*gateway, *store, toolSteps());
        gateway->holdFormats = true;
        // The outer optional tells whether the preparation has ended, the inner one how: a cut
        // gives the failure text, a kept path an inner nullopt.
        std::optional<std::optional<QString>> outcome;
        // The lambda captures nothing; the task and the result pointer are parameters, which the
        // coroutine keeps while it is suspended.
        auto watch = [](QCoro::Task<ToolBundle> t,
                        std::optional<std::optional<QString>>* out) -> QCoro::Task<> {
            try {
                co_await std::move(t);
                *out = std::optional<QString>();
            } catch (const ToolFailure& e) {
                *out = QStringLiteral("ToolFailure: ") + e.message();
            }
        };
        auto running = watch(preparer.prepare(camera()), &outcome);
        // One waiter proves that the camera is open and the tool's step is under way, the moment
        // at which the cut has to come.
        ASSERT_EQ(gateway->formatHold.waiting(), 1);
        test::await(preparer.cutPreparations(c.keep));
        EXPECT_EQ(gateway->log, c.logAfterCut);

        // Lets the step's late answer in after the cut. For the kept path, this is what allows the
        // preparation to finish.
        gateway->formatHold.release();
        ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(*outcome, c.failure);
        EXPECT_EQ(gateway->log, c.logAfterCut) << "nothing closed twice";
        // Stored exactly when nothing failed.
        EXPECT_EQ(store->get(QStringLiteral("/dev/video0")).has_value(), !c.failure);
        EXPECT_EQ(preparer.preparationsInProgress(), 0);
        // The cut is logged for the preparation it ended and not for the one it spared.
        EXPECT_EQ(log_.find(QStringLiteral("Tool camera preparation cut off")).has_value(),
                  c.failure.has_value());
    }
}

// The preparer only borrows the gateway and the store: a preparation that outlives it fails as cut
// at its next step and ends its camera through the lease, storing nothing.
TEST_F(CameraBatchPreparerTest, APreparationThatOutlivesThePreparerEndsItsCameraAndStoresNothing) {
    auto gateway = std::make_shared<ToolGateway>();
    auto store = std::make_shared<CameraBatchSessionStore<ToolBundle>>();
    // Held by a unique_ptr so that it can be destroyed while its preparation is still waiting; the
    // gateway and the store stay alive.
    auto preparer = std::make_unique<CameraBatchPreparer<ToolBundle>>(*gateway, *store, toolSteps());
    gateway->holdFormats = true;
    // A single optional is enough here: it stays empty while the preparation runs, and "stored"
    // would mean that it wrongly succeeded.
    std::optional<QString> failure;
    auto watch = [](QCoro::Task<ToolBundle> t, std::optional<QString>* out) -> QCoro::Task<> {
        try {
            co_await std::move(t);
            *out = QStringLiteral("stored");
        } catch (const ToolFailure& e) {
            *out = e.message();
        }
    };
    auto running = watch(preparer->prepare(camera()), &failure);
    ASSERT_EQ(gateway->formatHold.waiting(), 1);
    // The format read is still held here, so the preparation resumes only after its preparer is
    // gone.
    preparer.reset();

    gateway->formatHold.release();
    ASSERT_TRUE(test::waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, CameraBatchHandles::kCutOffMessage);
    // The same three closing calls as after an ordinary failure, each made once.
    EXPECT_EQ(gateway->log,
              (QStringList{"init(0)=10", "open(10)", "formats(10)", "stop(10)", "close(10)", "release(10)"}));
    EXPECT_TRUE(store->preparedRows().isEmpty());
}

}  // namespace
}  // namespace zv
