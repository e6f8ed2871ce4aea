/*
 * Checks how a main preview start builds its list of frame sinks, and how what those sinks receive
 * ends up in the preview's state, the software frame store and the frame-rate label. No camera is
 * involved: SinkCapturingService takes the stream service's place, calls the sink builder on each
 * start and keeps the result, and the tests push packets and errors into the kept sinks by hand.
 * SharedSinks turns a list into readable names, so that order and identity can be compared. The
 * store and label tests at the end work directly on their providers and widget, so a start has to
 * come first only where sinks or a rate are needed.
 */
#include <QLabel>

#include <gtest/gtest.h>

#include "camera_selection_fixture.h"
#include "features/camera_preview/data/services/main_preview_local_stream_sink_factory.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/domain/usecases/start_main_local_preview_stream_usecase.h"
#include "features/camera_preview/presentation/widgets/fps_display.h"
#include "features/focus_assist/data/services/main_preview_focus_frame_sink.h"
#include "features/focus_assist/di/focus_assist_providers.h"
#include "features/local_camera/data/services/streaming/sinks/callback_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/diagnostic_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/framepost_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/software_render_frame_sink.h"
#include "features/local_camera/di/main_preview_stream_providers.h"
#include "features/local_camera/domain/services/main_local_preview_stream_service.h"
#include "features/video_texture/domain/services/video_frame_output.h"
#include "preview_stream_control_fixture.h"

namespace zv::test {
namespace {

// Used as plain keys here; no device is opened under these paths.
const QString kPath0 = QStringLiteral("/dev/video0");
const QString kPath2 = QStringLiteral("/dev/video2");

// A shared sink that does nothing; only its identity matters.
class PassiveSink final : public LocalCameraFrameSink {
public:
    QCoro::Task<> onStart(const LocalCameraStreamSession&) override { co_return; }
    QCoro::Task<> onFrame(const LocalCameraFramePacket&) override { co_return; }
    QCoro::Task<> onStop(const LocalCameraStreamSession&) override { co_return; }
    QCoro::Task<> onError(const LocalCameraStreamErrorEvent&) override { co_return; }
    // Needed to complete the interface; the sink's handlers do nothing that could fail.
    LocalCameraFrameSinkFailurePolicy failurePolicy() const override {
        return LocalCameraFrameSinkFailurePolicy::nonFatal;
    }
};

// The main local stream service as far as the preview sees it: it builds the sink list the way
// the real one does (once per start, with the context) and keeps it for the test to drive.
class SinkCapturingService final : public MainLocalPreviewStreamService {
public:
    // Read while a start builds its sink context, so a test must set it before starting; a later
    // change affects the next start only.
    bool softwareRendering = false;
    // One list per start. Keeping the earlier lists also keeps their sinks alive, so a sink of a
    // later start cannot get the address of a freed one and look shared by accident.
    std::vector<LocalCameraFrameSinkList> builds;
    QStringList calls;

    QCoro::Task<StartedMainLocalPreviewStream> start(SinkBuilder sinkBuilder,
                                                     QString expectedDevicePath) override {
        calls << QStringLiteral("start:") + expectedDevicePath;
        // The builder runs within the start itself, so the list is available as soon as the
        // awaited start returns.
        builds.push_back(
            sinkBuilder(MainLocalPreviewStreamSinkContext{expectedDevicePath, softwareRendering}));
        // Fixed values that the use case test finds again in the preview target, with cameraName
        // turning up there as displayName.
        StartedMainLocalPreviewStream started{.id = expectedDevicePath,
                                              .devicePath = expectedDevicePath,
                                              .cameraName = QStringLiteral("HZC-AR0234-C"),
                                              .streamKey = LocalCameraStreamKey::main(expectedDevicePath),
                                              .width = 64,
                                              .height = 48,
                                              .pixelFormat = 1};
        co_return started;
    }
    // Only logs, for example "stop:/dev/video0:workerFatalError". The kept sink lists are
    // untouched, so the order and the reason of stops can be checked afterwards.
    QCoro::Task<> stop(QString devicePath, LocalCameraStreamStopReason reason) override {
        calls << QStringLiteral("stop:") + devicePath + QStringLiteral(":") + memberName(reason);
        co_return;
    }
};

// Three separate objects of the same type, which only their addresses tell apart.
struct SharedSinks {
    std::shared_ptr<LocalCameraFrameSink> snapshot = std::make_shared<PassiveSink>();
    std::shared_ptr<LocalCameraFrameSink> recording = std::make_shared<PassiveSink>();
    std::shared_ptr<LocalCameraFrameSink> focus = std::make_shared<PassiveSink>();

    // The shared sinks are recognised by identity first, since all three have the same type and no
    // cast could separate them. The others are new on each start, so their type names them.
    // Anything else, a null entry included, becomes "?" and shows up in the failed comparison.
    QString kindOf(const std::shared_ptr<LocalCameraFrameSink>& sink) const {
        if (sink == snapshot) return QStringLiteral("snapshot");
        if (sink == recording) return QStringLiteral("recording");
        if (sink == focus) return QStringLiteral("focus");
        if (std::dynamic_pointer_cast<DiagnosticFrameSink>(sink)) return QStringLiteral("diagnostic");
        if (std::dynamic_pointer_cast<SoftwareRenderFrameSink>(sink))
            return QStringLiteral("software render");
        if (std::dynamic_pointer_cast<FramepostFrameSink>(sink)) return QStringLiteral("texture upload");
        if (std::dynamic_pointer_cast<CallbackFrameSink>(sink)) return QStringLiteral("callback");
        return QStringLiteral("?");
    }
    // Keeps the list's order and length, so one comparison catches a missing, an extra and a
    // misplaced sink.
    QStringList kinds(const LocalCameraFrameSinkList& list) const {
        QStringList out;
        for (const auto& sink : list) out << kindOf(sink);
        return out;
    }
};

// Fills the error callback's place in the factory calls that only inspect the list; no packet or
// error is sent there, so it is not reached.
QCoro::Task<> awaitNothing(int, int) { co_return; }

// The texture upload sink borrows an output; these tests only look at the list.
std::shared_ptr<VideoFrameOutput> nullOutput() {
    class NullFrameOutput final : public VideoFrameOutput {
    public:
        void uploadNativeFrame(std::uintptr_t, int, int, int, int, int) override {}
    };
    return std::make_shared<NullFrameOutput>();
}
QCoro::Task<> takeNoFrame(int, QByteArray, int, int, int, double) { co_return; }

TEST(MainPreviewSinkListTest, TheListKeepsItsOrderWithOrWithoutSoftwareRenderingAndTheFocusSink) {
    // Software rendering swaps one entry in place, "software render" for "texture upload", and a
    // missing focus sink closes the gap behind "diagnostic". The callback sink stays last
    // throughout, which the wiring test below relies on.
    struct Case {
        bool softwareRendering;
        bool focus;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {true, true, {"diagnostic", "focus", "snapshot", "recording", "software render", "callback"}},
        {false, true, {"diagnostic", "focus", "snapshot", "recording", "texture upload", "callback"}},
        {true, false, {"diagnostic", "snapshot", "recording", "software render", "callback"}},
        {false, false, {"diagnostic", "snapshot", "recording", "texture upload", "callback"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "software " << c.softwareRendering << " focus " << c.focus);
        SharedSinks shared;
        // A null focus sink has to be left out of the list, not added as an empty entry.
        MainPreviewLocalStreamSinkFactory factory(shared.snapshot, shared.recording, nullOutput(),
                                                  c.focus ? shared.focus : nullptr);
        const LocalCameraFrameSinkList list = factory.build(
            c.softwareRendering, awaitNothing, [](int, double) {}, takeNoFrame);
        EXPECT_EQ(shared.kinds(list), c.expected);
    }
    // The collaborators that do not exist yet are left out, the order of the rest kept.
    MainPreviewLocalStreamSinkFactory bare(nullptr, nullptr, nullOutput(), nullptr);
    EXPECT_EQ(SharedSinks{}.kinds(bare.build(
                  false, awaitNothing, [](int, double) {}, takeNoFrame)),
              QStringList({"diagnostic", "texture upload", "callback"}));
}

TEST(MainPreviewSinkListTest, TwoStartsShareTheSnapshotRecordingAndFocusSinksAndGetNewOthers) {
    SharedSinks shared;
    // One factory serves both starts, as the builder lambda shares its ownership. It holds the
    // three shared sinks, and that is what makes them the same in both lists.
    auto factory = std::make_shared<MainPreviewLocalStreamSinkFactory>(shared.snapshot, shared.recording,
                                                                       nullOutput(), shared.focus);
    auto service = std::make_shared<SinkCapturingService>();
    StartMainLocalPreviewStreamUseCase start(
        *service,
        [factory](bool sw, auto onError, auto onStats, auto onFrame) {
            return factory->build(sw, onError, onStats, onFrame);
        },
        nullptr, nullptr, nullptr);
    const LocalCameraPreviewTarget target = await(start.call(kPath0));
    EXPECT_EQ(target.id, kPath0);
    EXPECT_EQ(target.devicePath, kPath0);
    EXPECT_EQ(target.displayName, "HZC-AR0234-C");
    EXPECT_EQ(target.streamKey, LocalCameraStreamKey::main(kPath0));
    EXPECT_EQ(target.width, 64);
    EXPECT_EQ(target.pixelFormat, 1);
    await(start.call(kPath0));

    ASSERT_EQ(service->builds.size(), 2u);
    const LocalCameraFrameSinkList& first = service->builds[0];
    const LocalCameraFrameSinkList& second = service->builds[1];
    // Six entries: diagnostic, focus, snapshot, recording, texture upload and callback. Asserting
    // both sizes first keeps the indexing in the loop within the second list.
    ASSERT_EQ(first.size(), 6u);
    ASSERT_EQ(second.size(), 6u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        const QString kind = shared.kindOf(first[i]);
        SCOPED_TRACE(kind.toStdString());
        const bool isShared = kind == "focus" || kind == "snapshot" || kind == "recording";
        // Works in both directions: a shared sink must be the same object in both lists, and any
        // other must be a different one, so no state is carried from one start to the next.
        EXPECT_EQ(first[i] == second[i], isShared);
    }
}

// The real providers from the preview notifier down to the main local stream service, which the
// test replaces to reach the sinks the preview asked for.
class PreviewSinkWiringTest : public ::testing::Test, public CameraSelectionFixture {
protected:
    void SetUp() override {
        // Replaced before the options are started and a camera is selected, because a provider
        // read earlier would already hold the real service.
        container.overrideWith<MainLocalPreviewStreamService>(mainLocalPreviewStreamServiceProvider, service);
        startWithOptions();
        select(kUsb0);
        ASSERT_TRUE(preview().state().target);
    }
    CameraPreviewNotifier& preview() { return container.read(cameraPreviewNotifierProvider); }
    // Reads from the latest start, so at least one start must have been made. An index past the
    // end throws instead of reading beyond the list.
    std::shared_ptr<LocalCameraFrameSink> sink(std::size_t index) const {
        return service->builds.back().at(index);
    }

    std::shared_ptr<SinkCapturingService> service = std::make_shared<SinkCapturingService>();
};

TEST_F(PreviewSinkWiringTest, RatesAndFatalErrorsReachTheNotifierUnderTheDevicePathWhateverTheSlotKey) {
    EXPECT_TRUE(isSucceeded(await(preview().startStreaming())));
    ASSERT_EQ(service->builds.size(), 1u);
    // The callback sink is taken by its place at the end of the list, and the cast below confirms
    // the type.
    const auto callback = sink(service->builds.back().size() - 1);
    ASSERT_TRUE(std::dynamic_pointer_cast<CallbackFrameSink>(callback));

    // A key with a slot index gives another slot key than the main key's hash.
    const LocalCameraStreamKey slotted = LocalCameraStreamKey::simulationSlot(3, kUsb0);
    ASSERT_EQ(CallbackFrameSink::slotKey(slotted), 3);
    // The packet carries slot key 3, yet the rate must reach the notifier for /dev/video0. A rate
    // filed under the slot number would not match the current target and latestFps would stay
    // empty.
    await(callback->onFrame(LocalCameraFrameStatsPacket(slotted, 29.5)));
    EXPECT_EQ(preview().state().latestFps, 29.5);

    // Awaiting the sink covers the whole chain: the error goes to the notifier, which stops the
    // service before the call returns. The state can therefore be checked at once.
    await(callback->onError(LocalCameraStreamErrorEvent(slotted, 7)));
    EXPECT_FALSE(preview().state().isStreaming) << "the sink waited for the stop";
    EXPECT_EQ(preview().state().errorMessage, "Streaming stopped with camera error code 7.");
    EXPECT_EQ(service->calls, QStringList({"start:/dev/video0", "stop:/dev/video0:workerFatalError"}));
}

TEST_F(PreviewSinkWiringTest, SoftwareFramesAreStoredUnderTheDevicePathAndForgottenOnStop) {
    // Set before the start, as the service passes the flag to the builder at that moment.
    service->softwareRendering = true;
    EXPECT_TRUE(isSucceeded(await(preview().startStreaming())));
    // The focus sink borrows the frame before the sink that consumes it.
    EXPECT_EQ(sink(1), container.readShared(mainPreviewFocusFrameSinkProvider));
    // Without snapshot and recording sinks the list is diagnostic, focus, software render,
    // callback, which puts the software sink at index 2.
    const auto software = std::dynamic_pointer_cast<SoftwareRenderFrameSink>(sink(2));
    ASSERT_TRUE(software) << "no snapshot or recording sink exists yet";

    // 64 * 48 pixels at two bytes each make 6144 bytes. The fill is not zero, so a frame that was
    // merely allocated and not copied would fail the comparison below.
    QByteArray pixels(64 * 48 * 2, '\x5a');
    bool released = false;
    // The lease refers to the memory of pixels without owning it, so pixels has to stay alive and
    // unchanged until the frame is handled. The callback frees nothing and just records the
    // release.
    auto lease = std::make_shared<LocalCameraNativeBufferLease>(
        reinterpret_cast<std::intptr_t>(pixels.data()), pixels.size(),
        [&released](std::int64_t, std::int64_t) { released = true; });
    await(software->onFrame(
        LocalCameraRegularFramePacket(LocalCameraStreamKey::simulationSlot(5, kUsb0), 64, 48, 1, 30, lease)));
    // The test still holds its own pointer to the lease, so this can only be true if the buffer
    // was released explicitly and not by the last reference going away.
    EXPECT_TRUE(released);
    auto& frames = container.read(mainPreviewSoftwareRenderingFramesProvider);
    ASSERT_TRUE(frames.state().contains(kUsb0));
    const auto frame = frames.state().value(kUsb0);
    EXPECT_EQ(frame->bytes, pixels);
    EXPECT_EQ(frame->width, 64);
    EXPECT_EQ(frame->height, 48);
    EXPECT_EQ(frame->format, LocalCameraImageFormat::yuy2);
    // The provider for a single path must give the same frame as the store's entry for that path.
    EXPECT_EQ(container.read(mainPreviewSoftwareRenderingFrameProvider, kUsb0).state(), frame);

    EXPECT_TRUE(isSucceeded(await(preview().stopStreaming())));
    EXPECT_FALSE(frames.state().contains(kUsb0));
}

// --- software frame store ------------------------------------------------------------------------

TEST(MainPreviewSoftwareFramesTest, DevicesAreKeptApartAndClearingAnAbsentPathNotifiesNoOne) {
    ProviderContainer container;
    auto& frames = container.read(mainPreviewSoftwareRenderingFramesProvider);
    // Each of these follows one path of the store. They are read before any frame is set, so their
    // listeners see every change from the empty state on.
    auto& frame0 = container.read(mainPreviewSoftwareRenderingFrameProvider, kPath0);
    auto& frame2 = container.read(mainPreviewSoftwareRenderingFrameProvider, kPath2);
    int storeChanges = 0, changes0 = 0, changes2 = 0;
    QObject context;
    frames.listen(&context, [&](const auto&, const auto&) { ++storeChanges; });
    frame0.listen(&context, [&](const auto&, const auto&) { ++changes0; });
    frame2.listen(&context, [&](const auto&, const auto&) { ++changes2; });

    // Three sets give three store changes, but path 0 gets two of them and path 2 one. The third
    // set replaces the first frame, so "c" is what remains.
    frames.setFrame(kPath0, LocalCameraImageFormat::yuy2, QByteArray("a"), 1, 1);
    frames.setFrame(kPath2, LocalCameraImageFormat::rgba, QByteArray("b"), 2, 2);
    frames.setFrame(kPath0, LocalCameraImageFormat::yuy2, QByteArray("c"), 1, 1);
    EXPECT_EQ(storeChanges, 3);
    EXPECT_EQ(changes0, 2);
    EXPECT_EQ(changes2, 1);
    ASSERT_TRUE(frame0.state());
    EXPECT_EQ(frame0.state()->bytes, "c");

    // The fourth store change. Path 2 must keep both its frame and its count.
    frames.clearDevice(kPath0);
    EXPECT_FALSE(frame0.state());
    ASSERT_TRUE(frame2.state());
    EXPECT_EQ(frame2.state()->bytes, "b");
    EXPECT_EQ(changes2, 1);

    // The first path is already cleared and the second was never set. Neither call may notify, so
    // the total stays at 3 sets + 1 clear = 4.
    frames.clearDevice(kPath0);
    frames.clearDevice(QStringLiteral("/dev/video9"));
    EXPECT_EQ(storeChanges, 4) << "nothing removed, no new state";
}

TEST(MainPreviewSoftwareFramesTest, SoftwareRenderingFollowsTheSwitchValueOne) {
    // Null means the variable was not set at all. It is then left unset at the end, while an empty
    // value is put back.
    const QByteArray saved = qgetenv("LIBGL_ALWAYS_SOFTWARE");
    for (const auto& [value, expected] :
         {std::pair{"1", true}, std::pair{"0", false}, std::pair{"true", false}}) {
        qputenv("LIBGL_ALWAYS_SOFTWARE", value);
        // A new container for each value, so that the provider is built anew and cannot answer
        // with the result of the previous round.
        ProviderContainer container;
        EXPECT_EQ(container.read(isMainPreviewSoftwareRenderingProvider), expected) << value;
    }
    qunsetenv("LIBGL_ALWAYS_SOFTWARE");
    // An unset variable counts as off. This calls the reading function directly, without a
    // container in between.
    EXPECT_FALSE(readMainPreviewSoftwareRenderingSwitch());
    if (!saved.isNull()) qputenv("LIBGL_ALWAYS_SOFTWARE", saved);
}

// --- frame-rate label ----------------------------------------------------------------------------

class FpsDisplayTest : public ::testing::Test, public PreviewStreamControlFixture {
protected:
    // Done in the constructor, after the fixture base has created the notifier and before a test
    // builds a label from the container.
    FpsDisplayTest() { container.overrideWith(cameraPreviewNotifierProvider, preview); }
};

TEST_F(FpsDisplayTest, ShowsZeroAfterAStartUntilARateAndTheNextTickAndResetsOnStop) {
    targets->push(localPreviewTarget(kPath0));
    // A short refresh interval keeps the wait for the next tick brief.
    FpsDisplay display(container, nullptr, /*refreshMs=*/30);
    display.show();
    // The width is the same for an empty and a filled label, so neighbouring widgets do not move
    // when a rate appears.
    EXPECT_EQ(display.width(), 120);
    EXPECT_EQ(display.text(), "");
    EXPECT_FALSE(display.isTimerRunning());

    ASSERT_TRUE(isSucceeded(start()));
    EXPECT_EQ(display.text(), "FPS: 0.0");
    EXPECT_TRUE(display.isTimerRunning());
    // Nothing returns to the event loop between this call and the next check, so no tick can slip
    // in and the old text must still be there.
    preview->setLocalPreviewFps(kPath0, 29.94);
    EXPECT_EQ(display.text(), "FPS: 0.0") << "the label reads the rate only on its tick";
    // One decimal is shown, so 29.94 appears as 29.9.
    EXPECT_TRUE(waitUntil([&] { return display.text() == "FPS: 29.9"; }, 20000))
        << display.text().toStdString();
    EXPECT_EQ(display.width(), 120);

    ASSERT_TRUE(isSucceeded(stop()));
    EXPECT_EQ(display.text(), "");
    // The stored figure is reset along with the text; otherwise the start below would open with
    // the old 29.9 instead of 0.0.
    EXPECT_EQ(display.displayedFps(), 0);
    EXPECT_FALSE(display.isTimerRunning());

    ASSERT_TRUE(isSucceeded(start()));
    EXPECT_EQ(display.text(), "FPS: 0.0") << "a new start shows the label at once";
}

TEST_F(FpsDisplayTest, ABralixPreviewShowsNoRate) {
    // The device entry is added before its target is pushed, so the camera's state can be found
    // when the start looks for it.
    addBralixEntry(QStringLiteral("127.0.0.2"));
    targets->push(bralixPreviewTarget(QStringLiteral("127.0.0.2")));
    FpsDisplay display(container, nullptr, 30);
    ASSERT_TRUE(isSucceeded(start()));
    // Confirms that the preview really streams, since an empty label would also be right for a
    // stopped one.
    ASSERT_TRUE(state().isStreaming);
    EXPECT_EQ(display.text(), "");
    EXPECT_FALSE(display.isTimerRunning());
    EXPECT_EQ(display.width(), 120);
}

}  // namespace
}  // namespace zv::test
