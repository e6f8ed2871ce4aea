/*
 * Checks snapshots at two levels, with real files in temporary folders. The first tests drive the
 * frame sink itself: captureInto() leaves a request pending, the test hands over a packet or ends
 * the stream, and an Outcome receives the result or the error text. The later ones drive the
 * notifier over a service that holds each capture at a gate, and look at its state, the events
 * heard and the log. In both, the coroutine has to be suspended before the test acts on it, and
 * waitUntil() then gives the event loop time to finish it.
 */
#include <sys/stat.h>
#include <utime.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "capture_tools_fakes.h"
#include "clipwright/clipwright.h"
#include "core/preferences/preference_store.h"
#include "features/capture_tools/data/repositories/preference_store_capture_preferences_repository.h"
#include "features/capture_tools/data/services/capture_frame_encoder.h"
#include "features/capture_tools/data/services/main_preview_snapshot_frame_sink.h"
#include "features/capture_tools/domain/exceptions/capture_tools_exceptions.h"
#include "features/capture_tools/domain/usecases/capture_image_usecase.h"
#include "features/capture_tools/domain/usecases/manage_media_directory_usecase.h"
#include "features/capture_tools/domain/usecases/set_capture_preference_usecases.h"
#include "features/capture_tools/presentation/providers/capture_preferences_notifier.h"
#include "features/capture_tools/presentation/providers/capture_tool_event_notifier.h"
#include "features/capture_tools/presentation/providers/image_capture_notifier.h"
#include "features/capture_tools/presentation/widgets/capture_tool_feedback_listener.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_frame_access_controller.h"
#include "support/fifo_watchdog.h"
#include "support/file_size_limit.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

// Sessions, capture requests and frames are built from this one path, so they refer to the same
// stream.
const QString kSinkCamera = QStringLiteral("/dev/video0");

class FakeFrameAccess final : public LocalCameraStreamFrameAccessController {
public:
    // Goes up before the refusal is thrown, so a refused request counts too.
    int requests = 0;
    bool fail = false;
    QCoro::Task<bool> setPreferDmaBuffer(LocalCameraStreamKey, bool) override { co_return false; }
    void requestRegularFrame(const LocalCameraStreamKey& key) override {
        ++requests;
        if (fail) throw StateError("Local camera stream is not active: " + key.id());
    }
};

// Frames over memory the test owns; counts how often a lease went back.
struct FrameSource {
    // One 4 x 2 frame at two bytes a pixel, 4 * 2 * 2 = 16 bytes. The explicit length leaves out
    // the literal's terminating zero.
    QByteArray pixels = QByteArray("0123456789abcdef", 16);
    int released = 0;

    // The callback captures this and the lease holds a bare address into pixels, so the source
    // must outlive its leases and stay in place.
    std::shared_ptr<LocalCameraNativeBufferLease> lease() {
        return std::make_shared<LocalCameraNativeBufferLease>(
            static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(pixels.constData())), pixels.size(),
            [this](std::int64_t, std::int64_t) { ++released; });
    }
    LocalCameraRegularFramePacket regular() {
        return {LocalCameraStreamKey::main(kSinkCamera), 4, 2, 1, 30.0, lease()};
    }
};

// Holds the outcome of one captureNextFrame.
struct Outcome {
    // Either result or error is filled. Tests wait for done, which is set last on both ways out,
    // before they read the other two.
    std::optional<SnapshotResult> result;
    QString error;
    bool done = false;
};

// A QCoro task runs at once up to its first suspension, so the request is already pending when
// this call returns. Errors are turned into text here, which keeps them from leaving the
// coroutine. The sink and the Outcome are plain pointers and must outlive it.
QCoro::Task<> captureInto(MainPreviewSnapshotFrameSink* sink, SnapshotRequest request, Outcome* out) {
    try {
        auto capturing = sink->captureNextFrame(std::move(request), LocalCameraStreamKey::main(kSinkCamera));
        out->result = co_await std::move(capturing);
    } catch (const std::exception& e) {
        out->error = errorText(e);
    }
    out->done = true;
}

// Keeps the plug-in's folder apart from the media folder, so a test can tell a file that was moved
// from one that was left behind or written straight to its destination.
class SnapshotSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pluginFolder.isValid() && mediaFolder.isValid());
        sink = std::make_shared<MainPreviewSnapshotFrameSink>(*access, encoder, 20);
        // Puts the sink into its streaming state; without an active stream a capture is refused
        // before any frame is asked for.
        await(sink->onStart(session()));
    }
    LocalCameraStreamSession session() const {
        LocalCameraStreamRequest request{LocalCameraStreamKey::main(kSinkCamera), -1, kSinkCamera};
        return {LocalCameraStreamKey::main(kSinkCamera), request, QDateTime()};
    }
    // The format is raw whatever the name says, so the saved bytes can be compared directly with
    // those of the frame.
    SnapshotRequest request(const QString& name = "image.raw") const {
        return {mediaFolder.filePath(name), SavedImageFormat::raw};
    }
    // Hidden files are listed too, so a leftover with a leading dot would not go unnoticed.
    QStringList pluginFiles() const {
        return QDir(pluginFolder.path()).entryList(QDir::Files | QDir::Hidden);
    }

    // Members are destroyed in reverse order: the sink goes before the encoder and the access it
    // refers to, and the encoder before its plug-in.
    QTemporaryDir pluginFolder;
    QTemporaryDir mediaFolder;
    std::shared_ptr<FakeStillgrab> stillgrab = std::make_shared<FakeStillgrab>(pluginFolder.path());
    std::shared_ptr<FakeFrameAccess> access = std::make_shared<FakeFrameAccess>();
    CaptureFrameEncoder encoder{*stillgrab};
    std::shared_ptr<MainPreviewSnapshotFrameSink> sink;
    FrameSource frames;
};

TEST_F(SnapshotSinkTest, TheNextRegularFrameIsEncodedAndItsFileMovedToTheOutputPath) {
    {
        // A file that was there before the capture: the sink has to pick the new one, not just
        // whatever the folder holds.
        QFile old(pluginFolder.filePath("older.jpg"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    Outcome out;
    // Neither sub nor folder exists yet, so the sink must make both on the way to the output path.
    auto capture = captureInto(sink.get(), request("sub/folder/image.raw"), &out);
    // No event loop has run since the call, so the frame was asked for synchronously, before the
    // capture suspended.
    EXPECT_EQ(access->requests, 1);

    // Kept in a local so that its lease can still be examined after the sink is done with the
    // frame.
    const LocalCameraRegularFramePacket frame = frames.regular();
    await(sink->onFrame(frame));
    // Awaiting onFrame() covers the sink's side only; the suspended capture may still need a turn
    // of the event loop to store its result.
    ASSERT_TRUE(waitUntil([&] { return out.done; }));
    ASSERT_TRUE(out.result) << out.error.toStdString();
    EXPECT_EQ(*out.result,
              (SnapshotResult{mediaFolder.filePath("sub/folder/image.raw"), SavedImageFormat::raw, 4, 2, 1,
                              std::nullopt, mediaFolder.filePath("sub/folder/image.txt")}));
    QFile saved(out.result->path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), frames.pixels);
    // One entry: the plug-in was told the format once, and raw reaches it as 3.
    EXPECT_EQ(stillgrab->formats, std::vector<int>{3});
    EXPECT_EQ(pluginFiles(), QStringList{"older.jpg"}) << "only the new file is taken";
    EXPECT_FALSE(frame.bufferLease().consumed()) << "the sink only borrows";
    EXPECT_EQ(frames.released, 0);
}

// Raw bytes say nothing about themselves: a description beside them gives their size and format, as
// the raw frame dumps have, and calls an MJPG camera's bytes what they are.
TEST_F(SnapshotSinkTest, ARawSnapshotIsDescribedBesideIt) {
    Outcome out;
    auto capture = captureInto(sink.get(), request("image.raw"), &out);
    await(sink->onFrame(frames.regular()));
    ASSERT_TRUE(waitUntil([&] { return out.done; }));
    ASSERT_TRUE(out.result) << out.error.toStdString();
    EXPECT_EQ(out.result->descriptionPath, mediaFolder.filePath("image.txt"));
    QFile description(mediaFolder.filePath("image.txt"));
    ASSERT_TRUE(description.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(description.readAll()).split('\n');
    // Eight fixed lines and the timestamp. A line break at the end would make split() return a
    // tenth, empty entry.
    ASSERT_EQ(lines.size(), 9) << lines.join('|').toStdString();
    // The values follow from the frame: 4 x 2 pixels in format 1, which takes two bytes a pixel,
    // give dataSize=16. The file is named without its folder.
    EXPECT_EQ(lines.mid(0, 8),
              (QStringList{"source=snapshot", "file=image.raw", "format=1", "formatName=YUY2", "width=4",
                           "height=2", "dataSize=16",
                           "content=uncompressed YUY2 frame, rows tightly packed, top row first"}));
    // Only the key is compared, since the time differs from run to run.
    EXPECT_TRUE(lines[8].startsWith("timestamp=")) << lines[8].toStdString();

    // Called directly, because the frame source here delivers format 1 only. Format 4 has to come
    // out as MJPG, with content that says JPEG; 51234 bytes is also far from the 1280 * 720 * 2 =
    // 1843200 of an uncompressed frame.
    const QString mjpg =
        MainPreviewSnapshotFrameSink::rawDescription("/m/shot.raw", 1280, 720, 4, 51234, QDateTime());
    EXPECT_TRUE(mjpg.contains("\nformatName=MJPG\n")) << mjpg.toStdString();
    EXPECT_TRUE(mjpg.contains("\ncontent=JPEG image")) << mjpg.toStdString();

    // Pictures need no description.
    Outcome png;
    // Shares the stem of the raw snapshot on purpose: an attempt to describe the picture would run
    // into the existing image.txt and show up as a note.
    auto second = captureInto(sink.get(), {mediaFolder.filePath("image.png"), SavedImageFormat::png}, &png);
    await(sink->onFrame(frames.regular()));
    ASSERT_TRUE(waitUntil([&] { return png.done; }));
    ASSERT_TRUE(png.result) << png.error.toStdString();
    EXPECT_FALSE(png.result->note);
    EXPECT_FALSE(png.result->descriptionPath);
    EXPECT_EQ(QDir(mediaFolder.path()).entryList(QDir::Files),
              (QStringList{"image.png", "image.raw", "image.txt"}));
}

// A description that cannot be written does not cost the frame: the raw snapshot is kept, and its
// result says which description is missing and why.
TEST_F(SnapshotSinkTest, ARawSnapshotWhoseDescriptionCannotBeWrittenIsKeptWithTheReason) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QString why;
    };
    // Declared outside the cases because the second one sets it from its lambda and the loop lifts
    // it again.
    std::unique_ptr<FileSizeLimit> limit;
    const std::vector<Case> cases{
        {"the description's name is taken",
         [&] {
             // Creates an empty file where the description of taken.raw would go. Its size is
             // checked at the end to prove that nothing was written into it.
             QFile taken(mediaFolder.filePath("taken.txt"));
             ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
         },
         "something already exists at " + mediaFolder.filePath("taken.txt")},
        // Room for the 16-byte frame, none for its description of some 200 bytes.
        {"the disk takes no more", [&] { limit = std::make_unique<FileSizeLimit>(64); }, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Derived from the expected reason: the text that starts with "something" belongs to the
        // occupied name, the other to the size limit.
        const QString stem = c.why.startsWith("something") ? "taken" : "full";
        c.prepare();
        Outcome out;
        auto capture = captureInto(sink.get(), request(stem + ".raw"), &out);
        await(sink->onFrame(frames.regular()));
        ASSERT_TRUE(waitUntil([&] { return out.done; }));
        // Lifted before the checks, so that neither they nor a later write run under the limit. In
        // the first case there is none and the reset does nothing.
        limit.reset();
        ASSERT_TRUE(out.result) << out.error.toStdString();
        EXPECT_EQ(out.result->path, mediaFolder.filePath(stem + ".raw"));
        // For the second case this reads "Its description full.txt could not be written: File too
        // large."
        EXPECT_EQ(out.result->note, "Its description " + stem + ".txt could not be written: " + c.why + ".");
        EXPECT_FALSE(out.result->descriptionPath) << "the file in its place is not the sink's";
        QFile raw(out.result->path);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        EXPECT_EQ(raw.readAll(), frames.pixels) << "the frame is kept whole";
    }
    // The listing is sorted by name. No full.txt appears although 64 bytes of it would have fitted
    // under the limit, so the partial file was removed.
    EXPECT_EQ(QDir(mediaFolder.path()).entryList(QDir::Files),
              (QStringList{"full.raw", "taken.raw", "taken.txt"}))
        << "no half-written description, and the file in the way is left alone";
    EXPECT_EQ(QFileInfo(mediaFolder.filePath("taken.txt")).size(), 0);
}

TEST_F(SnapshotSinkTest, DmaFramesAndRateReportsLeaveTheSnapshotPending) {
    Outcome out;
    auto capture = captureInto(sink.get(), request(), &out);
    // A lease on no descriptor at all: the sink must pass over the packet without trying to read
    // it.
    auto dmaLease = std::make_shared<LocalCameraDmaFdLease>(-1, [](std::int64_t) {});
    await(sink->onFrame(
        LocalCameraDmaFramePacket(LocalCameraStreamKey::main(kSinkCamera), 4, 2, 1, 30.0, dmaLease)));
    await(sink->onFrame(LocalCameraFrameStatsPacket(LocalCameraStreamKey::main(kSinkCamera), 30.0)));
    // Gives the event loop time to finish the capture wrongly; without it, done could be false
    // merely because nothing had run yet.
    settle();
    EXPECT_FALSE(out.done);
    EXPECT_TRUE(stillgrab->captured.empty());
    // No new request is made: the one from the beginning is still waiting and takes this frame.
    await(sink->onFrame(frames.regular()));
    ASSERT_TRUE(waitUntil([&] { return out.done; }));
    EXPECT_TRUE(out.result) << out.error.toStdString();
}

TEST_F(SnapshotSinkTest, APendingSnapshotEndsWithTheStreamsStopOrError) {
    struct Case {
        const char* what;
        std::function<void()> end;
        QString error;
    };
    const std::vector<Case> cases{
        {"stop", [&] { await(sink->onStop(session())); },
         "Snapshot failed because the preview stream stopped."},
        {"error",
         [&] {
             await(sink->onError(LocalCameraStreamErrorEvent(LocalCameraStreamKey::main(kSinkCamera), -3)));
         },
         "Snapshot failed because the preview stream reported an error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp or the round before has already started the stream, so this repeats a start, which
        // the sink has to accept.
        await(sink->onStart(session()));
        Outcome out;
        auto capture = captureInto(sink.get(), request(), &out);
        c.end();
        ASSERT_TRUE(waitUntil([&] { return out.done; }));
        EXPECT_EQ(out.error, c.error);
        // The pending entry is gone: a later frame finds nothing to do.
        await(sink->onStart(session()));
        await(sink->onFrame(frames.regular()));
        // Stays empty over both rounds, since the only frames handed over arrive after the pending
        // request has ended.
        EXPECT_TRUE(stillgrab->captured.empty());
    }
}

TEST_F(SnapshotSinkTest, ASecondRequestIsBusyAndAStoppedStreamIsInactive) {
    Outcome first;
    Outcome second;
    auto one = captureInto(sink.get(), request(), &first);
    // Made while the first request is still waiting for its frame. It has to be refused without
    // disturbing that one.
    auto two = captureInto(sink.get(), request("other.raw"), &second);
    ASSERT_TRUE(waitUntil([&] { return second.done; }));
    EXPECT_EQ(second.error, "A snapshot is already pending for this preview stream.");
    EXPECT_FALSE(first.done);
    // Ends the first request and leaves the sink without a stream, the state that the next request
    // is to meet.
    await(sink->onStop(session()));
    ASSERT_TRUE(waitUntil([&] { return first.done; }));

    Outcome late;
    auto three = captureInto(sink.get(), request(), &late);
    ASSERT_TRUE(waitUntil([&] { return late.done; }));
    EXPECT_EQ(late.error, "No local preview stream is active.");
    // Of the three requests only the first got as far as asking for a frame; the busy one and the
    // late one were turned away earlier.
    EXPECT_EQ(access->requests, 1);

    // A refused frame request ends the pending snapshot with the refusal.
    await(sink->onStart(session()));
    // From here the frame request throws from within captureNextFrame(), after the sink has found
    // the stream active and no other snapshot pending.
    access->fail = true;
    Outcome refused;
    auto four = captureInto(sink.get(), request(), &refused);
    ASSERT_TRUE(waitUntil([&] { return refused.done; }));
    // "Bad state: " comes from the text of StateError, and the id of the main stream's key is the
    // device path itself.
    EXPECT_EQ(refused.error, "Bad state: Local camera stream is not active: " + kSinkCamera);
}

TEST_F(SnapshotSinkTest, EncoderAndFileFailuresEndTheSnapshotWithoutFailingTheStream) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString error;
    };
    const std::vector<Case> cases{
        {"no file written", [&] { stillgrab->writes = false; },
         "Snapshot failed because no image file was created."},
        {"format refused", [&] { stillgrab->formatAnswer = -1; }, "Failed to set image format preference."},
        {"encoding refused", [&] { stillgrab->captureAnswer = -2; }, "Failed to encode snapshot frame."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one plug-in fake, so each round first undoes what the previous one set.
        // An answer of 0 means success.
        stillgrab->writes = true;
        stillgrab->formatAnswer = stillgrab->captureAnswer = 0;
        c.prepare();
        Outcome out;
        auto capture = captureInto(sink.get(), request(), &out);
        // The failure belongs to whoever asked for the snapshot. If it escaped from onFrame() as
        // well, it would reach the caller that delivers the stream's frames.
        EXPECT_NO_THROW(await(sink->onFrame(frames.regular())));
        ASSERT_TRUE(waitUntil([&] { return out.done; }));
        EXPECT_EQ(out.error, c.error);
        // The rounds all use the same output path, so a leftover from one would also make the next
        // fail for the wrong reason.
        EXPECT_FALSE(QFileInfo::exists(request().outputPath));
    }
}

// The plug-in's file is taken in through the opener that never waits: what stands in its place by
// the time it is copied (a pipe, a folder, a link) or a file past the bound is refused saying why,
// and nothing is left at the output path.
TEST_F(SnapshotSinkTest, AnEncodedFileThatIsNoBoundedRegularFileIsNeverCopied) {
    const QString fifo = pluginFolder.filePath("piped.jpg"), folder = pluginFolder.filePath("folded.jpg");
    const QString link = pluginFolder.filePath("linked.jpg"), large = pluginFolder.filePath("large.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(folder));
    // Both files hold 64 bytes, one more than the bound of 63 used below and exactly the bound of
    // the last copy.
    for (const QString& path : {large, pluginFolder.filePath("target.jpg")}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(64, 'j'));
    }
    // The link leads to an ordinary file well within the bound, so it can only be refused for
    // being a link.
    ASSERT_TRUE(QFile::link(pluginFolder.filePath("target.jpg"), link));
    struct Case {
        QString from;
        qint64 maxBytes;
        QString why;
    };
    const Case cases[] = {
        {fifo, MainPreviewSnapshotFrameSink::kMaxEncodedImageBytes,
         "it is a named pipe (FIFO), not a regular file"},
        {folder, MainPreviewSnapshotFrameSink::kMaxEncodedImageBytes, "it is a folder, not a regular file"},
        {link, MainPreviewSnapshotFrameSink::kMaxEncodedImageBytes,
         "it is a symbolic link, not a regular file"},
        {large, 63, "it is larger than 63 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toStdString());
        const QString to = mediaFolder.filePath("copy.jpg");
        // Opening a pipe for reading normally blocks until something opens it for writing, and
        // nothing here does. The watchdog is there for a copy that gets stuck in this way.
        const FifoWatchdog watchdog({fifo}, "the copy of the encoded image");
        try {
            // Called without a sink or a stream, which lets the test choose the source and the
            // bound itself.
            MainPreviewSnapshotFrameSink::copyEncodedImage(c.from, to, c.maxBytes);
            ADD_FAILURE() << "copied";
        } catch (const CaptureToolException& e) {
            EXPECT_EQ(e.message(), "Snapshot failed because the encoded image could not be read: " + c.why);
        }
        // The cases share one destination and the successful copy below uses it too, so it has to
        // be vacant after every refusal.
        EXPECT_FALSE(QFileInfo::exists(to));
    }
    // The bound is inclusive: the same 64 bytes that were refused at 63 pass at 64.
    MainPreviewSnapshotFrameSink::copyEncodedImage(large, mediaFolder.filePath("copy.jpg"), 64);
    EXPECT_EQ(QFileInfo(mediaFolder.filePath("copy.jpg")).size(), 64) << "a file at the bound is copied";
}

TEST_F(SnapshotSinkTest, OfTwoNewFilesTheNewerIsMoved) {
    // Leaves two files behind in one capture, so the sink has to choose by modification time.
    class TwoFileStillgrab final : public FakeStillgrab {
    public:
        using FakeStillgrab::FakeStillgrab;
        QString folder;
        int captureImage(const std::uint8_t*, int, int, int, int) override {
            // The newer file is written first and sorts last by name, so neither the order of
            // writing nor the first name in the folder leads to it by accident.
            for (const char* name : {"b-newer.raw", "a-older.raw"}) {
                QFile f(folder + "/" + name);
                if (!f.open(QIODevice::WriteOnly)) return -3;
                // Each file contains its own name, so the saved bytes tell which of the two was
                // moved.
                f.write(name);
            }
            // The older one by its time stamp, although written last.
            const QByteArray older = QFile::encodeName(folder + "/a-older.raw");
            // Access and modification time, in seconds since the epoch: 1000000 seconds is about
            // eleven and a half days into 1970, older than anything written during the run.
            struct utimbuf times {
                1000000, 1000000
            };
            // A time stamp that could not be set is answered as a failed encoding; otherwise the
            // choice between the files would be left to chance.
            return ::utime(older.constData(), &times) == 0 ? 0 : -3;
        }
    };
    TwoFileStillgrab two(pluginFolder.path());
    // Has to be set before the first capture, as captureImage() builds both paths from it.
    two.folder = pluginFolder.path();
    const CaptureFrameEncoder twoEncoder(two);
    // The fixture's sink is bound to the fixture's own plug-in fake, so this one needs its own
    // encoder and its own onStart().
    MainPreviewSnapshotFrameSink twoSink(*access, twoEncoder, 20);
    await(twoSink.onStart(session()));
    Outcome out;
    auto capture = captureInto(&twoSink, request(), &out);
    await(twoSink.onFrame(frames.regular()));
    ASSERT_TRUE(waitUntil([&] { return out.done; }));
    QFile saved(request().outputPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << out.error.toStdString();
    EXPECT_EQ(saved.readAll(), "b-newer.raw");
    // The older file stays with the plug-in: the sink takes one file for a snapshot and does not
    // clear the folder.
    EXPECT_EQ(pluginFiles(), QStringList{"a-older.raw"});
}

TEST_F(SnapshotSinkTest, AnEntryThatAppearedAtTheOutputPathIsNeitherReplacedNorWrittenThrough) {
    // Stands for a file elsewhere that a link at the output path leads to. Writing through the
    // link would replace "keep".
    const QString victim = mediaFolder.filePath("victim");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    struct Case {
        const char* what;
        std::function<void(const QString&)> plant;
    };
    const std::vector<Case> cases{
        {"file",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("theirs");
         }},
        {"link to a file", [&](const QString& p) { ASSERT_TRUE(QFile::link(victim, p)); }},
        {"dangling link",
         [&](const QString& p) { ASSERT_TRUE(QFile::link(mediaFolder.filePath("nowhere"), p)); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every round gets a path of its own, planted_1.raw to planted_3.raw, because what the
        // earlier rounds planted is still in place.
        const QString target = mediaFolder.filePath(QStringLiteral("planted_%1.raw").arg(++n));
        Outcome out;
        auto capture = captureInto(sink.get(), {target, SavedImageFormat::raw}, &out);
        // The entry appears while the snapshot is already pending, so a look at the path when the
        // request came in would have found it vacant. The sink must notice it when it stores the
        // file.
        c.plant(target);
        await(sink->onFrame(frames.regular()));
        ASSERT_TRUE(waitUntil([&] { return out.done; }));
        EXPECT_EQ(out.error, "Snapshot failed because something already exists at " + target + ".");
    }
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "keep");
    // Opening a dangling link for writing creates the file it names, so the absence of nowhere
    // shows that the link was not followed.
    EXPECT_FALSE(QFileInfo::exists(mediaFolder.filePath("nowhere")));
    QFile theirs(mediaFolder.filePath("planted_1.raw"));
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), "theirs");
}

// ---- The notifier behind the capture button ----

class TestTargetNotifier final : public StateNotifier<std::optional<CaptureTarget>> {
public:
    // No target at first, the state in which a press is answered with "No local preview stream is
    // active".
    TestTargetNotifier() : StateNotifier(std::nullopt) {}
    void set(std::optional<CaptureTarget> target) { setState(std::move(target)); }
};

// A snapshot service that holds each capture until told how it ends, then writes the file at the
// requested path as the sink does; `whileWriting` gets the path once the file is there, before the
// service answers.
class HeldSnapshotService final : public MainPreviewSnapshotService {
public:
    // Filled before the wait at the gate, so a size of 1 tells a test that the capture has arrived
    // and is being held.
    std::vector<SnapshotRequest> requests;
    // Once fired it stays open. A test can therefore fire it before the press and have the
    // capture, and later ones, run straight through.
    std::shared_ptr<LocalCameraOneShot> gate = std::make_shared<LocalCameraOneShot>();
    std::exception_ptr failure;
    std::optional<QString> note;
    std::function<void(const QString&)> whileWriting;

    QCoro::Task<SnapshotResult> captureNextFrame(SnapshotRequest request, LocalCameraStreamKey) override {
        requests.push_back(request);
        // The coroutine keeps its own share of the gate while it is suspended, so replacing the
        // member meanwhile would not destroy what it waits on.
        auto gateCopy = gate;
        auto waiting = gateCopy->wait();
        co_await std::move(waiting);
        // Looked at after the gate, so a test can still set the failure while the capture is held.
        // No file is written in that case.
        if (failure) std::rethrow_exception(failure);
        {
            // The inner block closes the file, which flushes it, before whileWriting gets to
            // delete it. "picture" is 7 bytes, so a shorter write counts as a failure.
            QFile file(request.outputPath);
            if (!file.open(QIODevice::WriteOnly) || file.write("picture") != 7)
                throw CaptureToolException("the held snapshot could not be written: " + request.outputPath);
        }
        // A raw snapshot comes with its description beside it, as the sink writes it.
        std::optional<QString> description;
        if (request.imageFormat == SavedImageFormat::raw) {
            description = MainPreviewSnapshotFrameSink::rawDescriptionPath(request.outputPath);
            QFile file(*description);
            // "source=snapshot" is 15 characters; as with the picture, a short write is an error.
            if (!file.open(QIODevice::WriteOnly) || file.write("source=snapshot") != 15)
                throw CaptureToolException("the held description could not be written: " + *description);
        }
        if (whileWriting) whileWriting(request.outputPath);
        // The size and format are fixed and do not follow the target; the path and the image
        // format are those of the request.
        co_return SnapshotResult{request.outputPath, request.imageFormat, 4, 2, 1, note, description};
    }
};

// A width of 0 makes a target that is present but unusable, which the notifier must report
// differently from a missing one.
CaptureTarget usbTarget(int width = 160) {
    return {LocalCameraStreamKey::main(kSinkCamera), kSinkCamera, "HZC-AR0234-C", width, 120, 1, 30};
}

class ImageCaptureNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        store->setString("media_directory", folder.path());
        store->setString("saved_image_format", "PNG");
        // Made once the store holds the format: it loads at once.
        preferences = std::make_unique<CapturePreferencesNotifier>(preferencesRepository, setImageFormat,
                                                                   setVideoEncoding);
        notifier = std::make_shared<ImageCaptureNotifier>(dependencies(media));
        // Connected before the notifier has finished loading, so an event sent during the load
        // would be heard as well.
        QObject::connect(events.get(), &NotifierBase::changed, [this] { heard.push_back(events->state()); });
        // Loading goes through the event loop. A press before it ends would meet a state without a
        // value.
        ASSERT_TRUE(waitUntil([&] { return !notifier->state().isLoading(); }));
        ASSERT_EQ(notifier->state().value, (ImageCaptureState{folder.path(), false}));
    }
    // The notifier's collaborators over the media folder given.
    ImageCaptureNotifier::Dependencies dependencies(const ManageMediaDirectoryUseCase& mediaDirectory) {
        ImageCaptureNotifier::Dependencies use;
        use.captureImage = &captureImage;
        use.mediaDirectory = &mediaDirectory;
        use.currentTarget = target.get();
        use.preferences = preferences.get();
        use.events = events.get();
        return use;
    }
    // Also false while the state has no value, so tests wait for the end of loading first.
    bool capturing() const { return notifier->state().value && notifier->state().value->isCapturing; }

    // Declared before what borrows them, so that they outlive it.
    QTemporaryDir folder;
    std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
    std::shared_ptr<HeldSnapshotService> service = std::make_shared<HeldSnapshotService>();
    CaptureImageUseCase captureImage{*service};
    ManageMediaDirectoryUseCase media{[this]() -> PreferenceStore& { return *store; },
                                      [] { return QStringLiteral("/nonexistent"); }};
    PreferenceStoreCapturePreferencesRepository preferencesRepository{
        [this]() -> PreferenceStore& { return *store; }};
    FakeStillgrab stillgrab;
    SetImageFormatPreferenceUseCase setImageFormat{stillgrab};
    // Snapshots do not record; it is here because the preferences notifier takes the video use
    // case along with the image one.
    Clipwright recordingPlugin{std::make_shared<FakeClipwrightPlatform>()};
    SetVideoEncodingPreferenceUseCase setVideoEncoding{recordingPlugin};
    std::unique_ptr<CapturePreferencesNotifier> preferences;
    std::shared_ptr<TestTargetNotifier> target = std::make_shared<TestTargetNotifier>();
    std::shared_ptr<CaptureToolEventNotifier> events = std::make_shared<CaptureToolEventNotifier>();
    std::shared_ptr<ImageCaptureNotifier> notifier;
    std::vector<std::shared_ptr<const CaptureToolEvent>> heard;
};

TEST_F(ImageCaptureNotifierTest, TwoQuickPressesTakeOneSnapshotNamedInTheMediaFolder) {
    target->set(usbTarget());
    auto first = notifier->takeSnapshot();
    // Makes sure that the first capture is held at the gate before the second press is made.
    ASSERT_TRUE(waitUntil([&] { return service->requests.size() == 1; }));
    EXPECT_TRUE(capturing());
    // The gate is still closed, so this await can only return if the second press is dropped at
    // once instead of waiting for the first.
    await(notifier->takeSnapshot());
    service->gate->fire();
    ASSERT_TRUE(waitUntil([&] { return !capturing(); }));
    EXPECT_EQ(service->requests.size(), 1u);
    const SnapshotRequest& request = service->requests.front();
    EXPECT_EQ(request.imageFormat, SavedImageFormat::png);
    EXPECT_EQ(QFileInfo(request.outputPath).absolutePath(), folder.path());
    EXPECT_TRUE(QFileInfo(request.outputPath).fileName().startsWith("image_"));
    EXPECT_TRUE(request.outputPath.endsWith(".png"));
    ASSERT_EQ(heard.size(), 1u);
    // The event carries the path of the saved file as its text, not a finished message.
    EXPECT_EQ(heard[0]->kind, CaptureToolEvent::Kind::snapshotSaved);
    EXPECT_EQ(heard[0]->text, request.outputPath);
}

TEST_F(ImageCaptureNotifierTest, ASnapshotSavedWithANoteIsReportedAsSavedWithIt) {
    target->set(usbTarget());
    service->note = QStringLiteral("Its description x.txt could not be written: File too large.");
    // Opened ahead of the press, so the whole capture runs within the single await that follows.
    service->gate->fire();
    await(notifier->takeSnapshot());
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0]->kind, CaptureToolEvent::Kind::snapshotSaved);
    EXPECT_EQ(heard[0]->text, service->requests.at(0).outputPath);
    EXPECT_EQ(heard[0]->note, service->note);
    EXPECT_FALSE(capturing());
}

TEST_F(ImageCaptureNotifierTest, TheFirstSnapshotMakesTheMissingMediaFolderPrivateToTheUser) {
    // A fresh home: the default folder (no choice stored) does not exist yet.
    const QString pictures = folder.filePath("home/Pictures");
    // SetUp stored a folder; with that choice gone, the use case falls back to the default given
    // to it.
    store->remove("media_directory");
    // Lives in the test and is declared before the notifier that borrows it, so it is destroyed
    // after it.
    const ManageMediaDirectoryUseCase defaultOnly([this]() -> PreferenceStore& { return *store; },
                                                  [pictures] { return pictures; });
    auto fresh = std::make_shared<ImageCaptureNotifier>(dependencies(defaultOnly));
    ASSERT_TRUE(waitUntil([&] { return !fresh->state().isLoading(); }));
    EXPECT_FALSE(QFileInfo::exists(pictures)) << "nothing is made before a snapshot";

    target->set(usbTarget());
    auto running = fresh->takeSnapshot();
    ASSERT_TRUE(waitUntil([&] { return service->requests.size() == 1; }));
    service->gate->fire();
    await(std::move(running));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0]->kind, CaptureToolEvent::Kind::snapshotSaved) << heard[0]->text.toStdString();
    EXPECT_EQ(QFileInfo(service->requests.front().outputPath).absolutePath(), pictures);
    // Both levels were missing, and both must be private: a parent folder made with ordinary
    // rights would be open to other users.
    for (const QString& made : {folder.filePath("home"), pictures}) {
        SCOPED_TRACE(made.toStdString());
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // The mask drops the file type and keeps the permission bits together with set-user-id,
        // set-group-id and sticky. A folder made under a common umask of 022 would show 0755 here.
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
    EXPECT_FALSE(store->contains("media_directory")) << "a default is never stored";
}

TEST_F(ImageCaptureNotifierTest, FailuresAreReportedWithTheirTextsAndRepeatedOnesHeardTwice) {
    // No target has been set yet, so this press gives the first of the four expected texts.
    await(notifier->takeSnapshot());
    // Has a stream key but a width of 0: refused for its dimensions before the service is called.
    target->set(usbTarget(0));
    await(notifier->takeSnapshot());
    EXPECT_TRUE(service->requests.empty()) << "a target without a size never reaches the stream";
    target->set(usbTarget());
    service->failure = std::make_exception_ptr(
        CaptureToolStreamInactiveException("Snapshot failed because the preview stream stopped."));
    service->gate->fire();
    await(notifier->takeSnapshot());
    // The same failure once more, with the same text. It has to be heard again, as the user
    // pressed again, so the event must not be dropped for being equal to the last.
    await(notifier->takeSnapshot());

    std::vector<QString> texts;
    for (const auto& e : heard) {
        EXPECT_EQ(e->kind, CaptureToolEvent::Kind::snapshotFailed);
        texts.push_back(e->text);
    }
    const QString stopped =
        "Failed to capture snapshot: Failed to capture image: Snapshot failed because the preview stream "
        "stopped.";
    // In the order of the presses. The service's own words end the last two texts, behind two
    // prefixes added on the way up, while the dimension error carries only the first prefix.
    EXPECT_EQ(texts, (std::vector<QString>{"No local preview stream is active",
                                           "Failed to capture snapshot: Invalid snapshot dimensions.",
                                           stopped, stopped}));
    EXPECT_FALSE(capturing());
}

// A snapshot that fails where the window shows it in red (the media folder a file or a link that leads
// round in a loop, a disk that takes no more) leaves one line of it in the log, with the same words.
TEST_F(ImageCaptureNotifierTest, AFailedSnapshotLeavesOneLineInTheLog) {
    const QString file = folder.filePath("a-file"), loop = folder.filePath("a-loop");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A link that names itself: resolving it goes round until the system gives up with "Too many
    // levels of symbolic links".
    ASSERT_TRUE(QFile::link(loop, loop));
    struct Case {
        const char* what;
        QString mediaFolder;
        QString why;
    };
    const Case cases[] = {
        {"a file", file, "Failed to create directory: " + file + " - Not a directory"},
        {"a loop", loop, "Failed to create directory: " + loop + " - Too many levels of symbolic links"},
        {"a full disk", folder.path(),
         "Snapshot failed because x.png could not be written: No space left on device"},
    };
    // Without a stored choice, the default folder of each case takes effect.
    store->remove("media_directory");
    target->set(usbTarget());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied so that the folder function can hold its own value.
        const QString media = c.mediaFolder;
        const ManageMediaDirectoryUseCase chosen([this]() -> PreferenceStore& { return *store; },
                                                 [media] { return media; });
        auto shown = std::make_shared<ImageCaptureNotifier>(dependencies(chosen));
        ASSERT_TRUE(waitUntil([&] { return !shown->state().isLoading(); }));
        // Set in every round, but it decides only the last one: with the first two folders the
        // attempt already ends when the directory is made, as the expected texts show.
        service->failure = std::make_exception_ptr(CaptureToolException(
            "Snapshot failed because x.png could not be written: No space left on device"));
        service->gate->fire();
        heard.clear();
        // Begun right before the press, so the lines counted below come from this snapshot and not
        // from the set-up.
        LogCapture log;
        await(shown->takeSnapshot());
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_TRUE(heard[0]->isFailure());
        EXPECT_TRUE(heard[0]->text.endsWith(c.why)) << heard[0]->text.toStdString();
        const auto logged = log.withMessage("Snapshot failed");
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].level, LogLevel::error);
        // The log entry carries the whole text that the user gets, prefixes included, so the two
        // can be matched.
        EXPECT_EQ(logged[0].error, heard[0]->text);
    }
}

TEST_F(ImageCaptureNotifierTest, ASnapshotOvertakenByAnotherTargetEndsSilently) {
    target->set(usbTarget());
    auto running = notifier->takeSnapshot();
    ASSERT_TRUE(waitUntil([&] { return service->requests.size() == 1; }));
    // Only the rate changed: still the same target, the snapshot goes on.
    CaptureTarget slower = usbTarget();
    // Publishes a changed target with the same stream and size. Comparing whole targets would
    // wrongly give up the running snapshot here.
    slower.fps = 15;
    target->set(slower);
    EXPECT_TRUE(capturing());

    target->set(std::nullopt);
    // The notifier is idle at once, although the service still holds the capture at its gate.
    EXPECT_FALSE(capturing());
    service->failure = std::make_exception_ptr(
        CaptureToolStreamInactiveException("Snapshot failed because the preview stream stopped."));
    // Lets the abandoned capture fail late. Its error belongs to a stream that the user has
    // already left, so it must reach neither the events nor the state.
    service->gate->fire();
    settle();
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(capturing());
}

// A snapshot whose file or folder goes while it is saved is not reported as saved: the user hears
// that it was lost and why, in the error colour, and the log has one line of it instead of the
// success line.
TEST_F(ImageCaptureNotifierTest, ASnapshotWhoseFileOrFolderWentWhileItWasSavedIsReportedLost) {
    struct Case {
        const char* what;
        bool wholeFolder;
    };
    // The folder last: the fixture's media folder goes with it.
    for (const Case& c :
         {Case{"file deleted", false}, Case{"raw file deleted", false}, Case{"folder deleted", true}}) {
        SCOPED_TRACE(c.what);
        // The raw case is told by its name. It matters because the service then writes a
        // description too, which must disappear along with the lost picture.
        const bool raw = QLatin1String(c.what).startsWith(QLatin1String("raw"));
        // The format reaches the request through the preferences; the codec is passed only because
        // both are updated together.
        ASSERT_TRUE(await(preferences->updatePreferences(raw ? SavedImageFormat::raw : SavedImageFormat::png,
                                                         VideoEncodeType::h264)));
        heard.clear();
        target->set(usbTarget());
        // Runs once the files are written and before the service answers, so the capture itself
        // succeeds and the loss can only be noticed afterwards. It captures the case by reference
        // and is replaced in each round.
        service->whileWriting = [&](const QString& path) {
            if (c.wholeFolder) {
                ASSERT_TRUE(QDir(QFileInfo(path).absolutePath()).removeRecursively());
            } else {
                ASSERT_TRUE(QFile::remove(path));
            }
        };
        service->gate->fire();
        LogCapture log;
        await(notifier->takeSnapshot());
        // Taken from the last request, as the service keeps those of the earlier rounds as well.
        const QFileInfo file(service->requests.back().outputPath);
        // For a deleted file the reason names the file and its folder; when the folder itself
        // went, it names only the folder.
        const QString why = c.wholeFolder
                                ? "its folder " + file.absolutePath() + " was deleted while it was saved."
                                : file.fileName() + " was deleted or moved from " + file.absolutePath() +
                                      " while it was saved.";
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0]->kind, CaptureToolEvent::Kind::snapshotFailed);
        EXPECT_TRUE(heard[0]->isFailure());
        EXPECT_EQ(heard[0]->text, "The snapshot was lost: " + why);
        // The listener puts its headline on a line of its own above the event's text.
        EXPECT_EQ(captureToolFeedbackText(*heard[0]),
                  "Snapshot capture failed!\nThe snapshot was lost: " + why);
        const auto logged = log.withMessage("Snapshot was lost");
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].level, LogLevel::error);
        EXPECT_EQ(logged[0].error, "The snapshot was lost: " + why);
        EXPECT_TRUE(log.withPrefix("Snapshot captured successfully").empty());
        EXPECT_TRUE(log.withMessage("Snapshot failed").empty()) << "one line: the snapshot was lost";
        EXPECT_FALSE(capturing());
        // The System filter adds entries such as dangling links, which Files alone would leave
        // out. For the deleted folder the list is empty because there is nothing to read.
        EXPECT_EQ(QDir(file.absolutePath()).entryList(QDir::Files | QDir::System), QStringList{})
            << "a lost raw snapshot's description goes with it";
    }
}

}  // namespace
}  // namespace zv::test
