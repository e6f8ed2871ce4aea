// Snapshots of the simulated USB camera while the main window's preview streams it: the real plug-in
// host with the simulated camera SDK and the image plug-in stand-in, the window's composition, the
// orchestrator and its sink list.
#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "capture_tools_fakes.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/domain/exceptions/capture_tools_exceptions.h"
#include "features/capture_tools/domain/usecases/capture_image_usecase.h"
#include "features/capture_tools/presentation/providers/capture_preferences_notifier.h"
#include "features/capture_tools/presentation/providers/image_capture_notifier.h"
#include "stillgrab/stillgrab.h"
#include "support/capture_road_rig.h"

namespace zv::test {
namespace {

// The device paths here must match the ones in the scenario that start() hands to the rig. This
// camera has no grab script there, so the tests use it wherever the stream has to keep running.
const QString kUsbCamera = QStringLiteral("/dev/video0");
// A few frames, then grabs that time out after a long wait: a snapshot asked for then stays pending,
// and the stream stops without another frame.
const QString kStallingCamera = QStringLiteral("/dev/video2");
// It has the same script as the other stalling camera, so one test can stall twice, the second
// time on a script the first stall has not touched.
const QString kSecondStallingCamera = QStringLiteral("/dev/video4");

// Each test calls start() once, then stream() with one of the paths above, and only then asks for
// snapshots. The helpers that assert return void, because gtest's fatal assertions need that.
class SnapshotRoadTest : public CaptureRoadRig {
protected:
    void start(const char* dmaMode, std::shared_ptr<Stillgrab> stillgrab = nullptr) {
        ASSERT_NO_FATAL_FAILURE(startRoad({.dmaMode = dmaMode,
                                           .scenario = R"({"timing": {"openMs": 1}, "cameras": [
            {"name": "HZC-AR0234-C", "devicePath": "/dev/video0", "interface": "USB",
             "formats": [{"width": 160, "height": 120, "framerate": 30, "format": "YUY2"}]},
            {"name": "HZC-AR0234-C", "devicePath": "/dev/video2", "interface": "USB",
             "formats": [{"width": 160, "height": 120, "framerate": 30, "format": "YUY2"}],
             "grabScript": [0, 0, 0, {"code": -1, "delayMs": 2000}, {"code": -1, "delayMs": 2000},
                            {"code": -1, "delayMs": 2000}]},
            {"name": "HZC-AR0234-C", "devicePath": "/dev/video4", "interface": "USB",
             "formats": [{"width": 160, "height": 120, "framerate": 30, "format": "YUY2"}],
             "grabScript": [0, 0, 0, {"code": -1, "delayMs": 2000}, {"code": -1, "delayMs": 2000},
                            {"code": -1, "delayMs": 2000}]}]})",
                                           .cameras = 3,
                                           .plugins = {"framepost", "stillgrab"},
                                           .stillgrab = std::move(stillgrab)}));
        // The capture state loads asynchronously, and its value is dereferenced in the next check,
        // so loading has to be over first.
        ASSERT_TRUE(waitUntil([&] { return !capture().state().isLoading(); }));
        // The tests count files in the media folder, which only means something if snapshots are
        // directed there.
        ASSERT_EQ(capture().state().value->currentDirectory, media.path());
    }

    ImageCaptureNotifier& capture() { return container.read(imageCaptureProvider); }
    void choose(SavedImageFormat format) {
        ASSERT_TRUE(await(
            container.read(capturePreferencesProvider).updatePreferences(format, VideoEncodeType::h264)));
    }
    QStringList mediaFiles() const {
        // Hidden and system entries are included so that a leftover dotfile or broken link is
        // counted too. A new QDir on each call avoids a cached listing.
        return QDir(media.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    }
    // Returns once a stalling camera's frames have passed and its grabs hang: the worker is in the
    // script's first long grab, and it sent every frame before it.
    void afterTheLastFrame(const ZantrisdkSimFrameStats& before) {
        // The counters are compared with a reading taken before the stream began, so earlier
        // streaming in the same test does not count. The script has three good grabs, so a fourth
        // counted grab means the first 2000 ms one was reached.
        ASSERT_TRUE(waitUntil(
            [&] {
                const ZantrisdkSimFrameStats s = stats();
                return s.buffersHandedOut >= before.buffersHandedOut + 2 && s.grabs >= before.grabs + 4;
            },
            5000));
        // The counters only show what the SDK did; this leaves time for frames already handed out
        // to travel on.
        settle();
    }
    QString stillgrabFolder() { return await(container.read(stillgrabProvider).getDownloadDirectory()); }
};

// All formats are saved from one running stream. Raw comes last on purpose: it stays the chosen
// format for the double press at the end, which therefore adds two files.
TEST_F(SnapshotRoadTest, EachFormatLandsInTheMediaFolderAtTheStreamsSize) {
    start("regular");
    stream(kUsbCamera);
    struct Case {
        SavedImageFormat format;
        const char* decoder;  // none: the frame's own bytes
    };
    for (const Case& c : {Case{SavedImageFormat::bmp, "BMP"}, Case{SavedImageFormat::png, "PNG"},
                          Case{SavedImageFormat::jpg, "JPG"}, Case{SavedImageFormat::raw, nullptr}}) {
        SCOPED_TRACE(displayName(c.format).toStdString());
        choose(c.format);
        // Emptied on each round, so that the single event expected below belongs to this format.
        heard.clear();
        await(capture().takeSnapshot());
        ASSERT_EQ(heard.size(), 1u);
        ASSERT_EQ(heard[0]->kind, CaptureToolEvent::Kind::snapshotSaved) << heard[0]->text.toStdString();
        // The event's text is the saved path on success and the error message on failure, which is
        // why the check above prints it.
        const QFileInfo saved(heard[0]->text);
        EXPECT_EQ(saved.absolutePath(), media.path());
        // The time is written with hyphens instead of colons. It is only precise to the second, so
        // an optional counter such as _1 is accepted before the extension.
        EXPECT_TRUE(saved.fileName().contains(QRegularExpression(
            "^image_\\d{4}-\\d{2}-\\d{2}T\\d{2}-\\d{2}-\\d{2}(_\\d+)?\\." + extension(c.format) + "$")))
            << saved.fileName().toStdString();
        if (c.decoder) {
            // A file that cannot be decoded gives a null image of size 0x0, so the size check also
            // proves the file is readable.
            const QImage image(saved.filePath(), c.decoder);
            EXPECT_EQ(image.size(), QSize(160, 120));
        } else {
            // YUY2 takes two bytes per pixel: 160 * 120 * 2 = 38400, the same number the
            // description must give as dataSize.
            EXPECT_EQ(saved.size(), 160 * 120 * 2) << "YUY2 bytes as delivered";
            // The bytes say nothing about themselves: their description lies beside them.
            QFile description(saved.absolutePath() + "/" + saved.completeBaseName() + ".txt");
            ASSERT_TRUE(description.open(QIODevice::ReadOnly)) << description.fileName().toStdString();
            // Whole lines are compared, so width=160 would not be satisfied by width=1600, and the
            // order of the lines is free.
            const QStringList lines = QString::fromUtf8(description.readAll()).split('\n');
            for (const char* line :
                 {"format=1", "formatName=YUY2", "width=160", "height=120", "dataSize=38400"})
                EXPECT_TRUE(lines.contains(QString::fromLatin1(line)))
                    << line << " in " << lines.join('|').toStdString();
        }
    }
    // BMP, PNG and JPG leave one file each and raw leaves two: 3 + 2 = 5.
    EXPECT_EQ(mediaFiles().size(), 5) << "four pictures and the raw one's description";
    EXPECT_TRUE(QDir(stillgrabFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(preview().state().isStreaming);

    // Two presses in a row: one snapshot.
    heard.clear();
    // The first task is held without being awaited, so the second press arrives while it is under
    // way.
    auto first = capture().takeSnapshot();
    await(capture().takeSnapshot());
    ASSERT_TRUE(waitUntil([&] { return !heard.empty(); }));
    // Gives a second event time to show up; without this wait the count of one would prove little.
    settle();
    EXPECT_EQ(heard.size(), 1u);
    // 5 + 2 = 7; a second snapshot saved by the other press would have made it 9.
    EXPECT_EQ(mediaFiles().size(), 7) << "one more raw snapshot with its description";
}

TEST_F(SnapshotRoadTest, ADmaStreamAnswersWithARequestedRegularFrame) {
    start("dma");
    stream(kUsbCamera);
    // Waits until frames really arrive as file descriptors, so the snapshot is taken from a stream
    // already running in DMA mode.
    ASSERT_TRUE(waitUntil(
        [&] {
            ZantrisdkSimFrameStats s{};
            frameStats(&s);
            return s.fdsHandedOut >= 3;
        },
        10000));
    // Read before the snapshot, because both checks at the end look at growth from here.
    ZantrisdkSimFrameStats before{};
    frameStats(&before);
    choose(SavedImageFormat::png);
    await(capture().takeSnapshot());
    ASSERT_EQ(heard.size(), 1u);
    ASSERT_EQ(heard[0]->kind, CaptureToolEvent::Kind::snapshotSaved) << heard[0]->text.toStdString();
    EXPECT_EQ(QImage(heard[0]->text, "PNG").size(), QSize(160, 120));
    ZantrisdkSimFrameStats after{};
    frameStats(&after);
    EXPECT_GT(after.buffersHandedOut, before.buffersHandedOut) << "a regular frame was asked for";
    EXPECT_GT(after.fdsHandedOut, before.fdsHandedOut) << "the stream stays in DMA mode";
}

// The first half calls the use case directly to see its error; the second goes through the
// notifier, which must stay silent.
TEST_F(SnapshotRoadTest, AStopWhilePendingFailsTheCaptureAndDropsTheNotifiersSnapshot) {
    start("regular");
    const ZantrisdkSimFrameStats first = stats();
    stream(kStallingCamera);
    afterTheLastFrame(first);
    // Copied by value, since stopping the stream changes the current target.
    const CaptureTarget target = *container.read(currentCaptureTargetProvider).state();
    // Unset means still pending, an empty string means success, and any other text is the error.
    std::optional<QString> failure;
    // The lambda captures nothing and takes parameters instead: its closure is a temporary that is
    // gone once the coroutine first suspends, while parameters are kept in the coroutine frame.
    auto capturing = [](const CaptureImageUseCase* useCase, CaptureTarget t, QString path,
                        std::optional<QString>* out) -> QCoro::Task<> {
        try {
            auto task = (*useCase)(path, SavedImageFormat::png, t);
            co_await std::move(task);
            *out = QString();
        } catch (const std::exception& e) {
            *out = errorText(e);
        }
    }(&container.read(captureImageUseCaseProvider), target, media.filePath("pending.png"), &failure);
    settle();
    // Shows the capture was still pending before the stop, so the failure below comes after it.
    EXPECT_FALSE(failure);
    ASSERT_TRUE(isSucceeded(await(preview().stopStreaming())));
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, "Failed to capture image: Snapshot failed because the preview stream stopped.");

    // Through the notifier the stop changes the capture target: no event at all.
    const ZantrisdkSimFrameStats second = stats();
    stream(kSecondStallingCamera);
    afterTheLastFrame(second);
    heard.clear();
    // Not awaited here, because the stream has to be stopped while this snapshot is pending.
    auto snapshot = capture().takeSnapshot();
    settle();
    ASSERT_TRUE(capture().state().value->isCapturing);
    ASSERT_TRUE(isSucceeded(await(preview().stopStreaming())));
    ASSERT_TRUE(waitUntil([&] { return !capture().state().value->isCapturing; }));
    // The flag may drop before a late event is delivered, so wait a little before checking that
    // none came.
    settle(20);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(mediaFiles().isEmpty());
}

TEST_F(SnapshotRoadTest, AnImagePluginThatWritesNothingFailsTheSnapshot) {
    QTemporaryDir emptyFolder;
    auto silent = std::make_shared<FakeStillgrab>(emptyFolder.path());
    silent->writes = false;
    start("regular", silent);
    stream(kUsbCamera);
    await(capture().takeSnapshot());
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0]->kind, CaptureToolEvent::Kind::snapshotFailed);
    // Each layer adds its prefix: the direct use case call in the stop test gives the same text
    // without the first one.
    EXPECT_EQ(heard[0]->text,
              "Failed to capture snapshot: Failed to capture image: Snapshot failed because no image file "
              "was created.");
    // The plug-in was called once with a full frame of 38400 bytes, so the failure arose after the
    // frame was delivered.
    EXPECT_EQ(silent->captured.size(), 1u);
    EXPECT_EQ(silent->captured[0].size(), 160 * 120 * 2);
    EXPECT_TRUE(mediaFiles().isEmpty());
    EXPECT_TRUE(preview().state().isStreaming) << "a failed snapshot leaves the stream alone";
}

}  // namespace
}  // namespace zv::test
