/*
 * Drives the stream sinks one at a time, without an orchestrator: each test builds packets by
 * hand, awaits the sink's calls and then looks at the packet's lease and at what was recorded.
 * Ownership is the main thread for the sink that uploads frames: a consumed lease, a ledger entry
 * or neither tells who holds a buffer or descriptor afterwards. The callback sink is checked for
 * the readings it passes on and for its stall timer. The diagnostic sink is steered through
 * environment variables and judged by the files it writes, with a fixed clock so that their names
 * can be predicted. The last tests call the static dump helpers directly on small byte arrays.
 */
#include <cstdlib>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "features/local_camera/data/services/streaming/sinks/callback_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/diagnostic_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/framepost_frame_sink.h"
#include "orchestrator_fixture.h"
#include "support/log_capture.h"

namespace zv::test {
namespace {

// Stamps the current time on each call, so the session given to onStop is a new object with a
// later time than the one given to onStart.
LocalCameraStreamSession sessionFor(const LocalCameraStreamRequest& request) {
    return LocalCameraStreamSession{request.key, request, QDateTime::currentDateTime()};
}

// Serves both upload paths. For a DMA upload, address holds the descriptor number the callback
// received and size is 0.
struct Upload {
    std::uintptr_t address;
    int size, cameraId, width, height, format;
};

class RecordingOutput : public VideoFrameOutput {
public:
    void uploadNativeFrame(std::uintptr_t address, int size, int cameraId, int width, int height,
                           int pixelFormat) override {
        // Throws before recording, so uploads lists only the calls that succeeded.
        if (fail) throw StateError(QStringLiteral("texture gone"));
        uploads.push_back({address, size, cameraId, width, height, pixelFormat});
    }
    bool fail = false;
    std::vector<Upload> uploads;
};

// A descriptor that stands for an SDK buffer: a memfd whose identity (inode) a duplicate shares.
struct DmaBufferFd {
    DmaBufferFd() : fd(::memfd_create("sink-test", MFD_CLOEXEC)) {}
    // The object owns the descriptor and closes it exactly once; a copy would close the same
    // number again, so tests create it in place and pass on only fd.
    ~DmaBufferFd() { ::close(fd); }
    // Lets two different descriptor numbers be recognised as one buffer. A number that is not open
    // gives 0.
    static ino_t inodeOf(int fd) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
    }
    int fd;
};

class FramepostSinkTest : public ::testing::Test {
protected:
    // Like the plug-in, the upload takes over (closes) the descriptor it is handed, also when it fails.
    FramepostSinkTest()
        : sink_(output_, [this](int cameraId, int fd, int width, int height, int format) {
              // The inode has to be read before the close below, after which the number names
              // nothing. It is stored ahead of the possible throw, so dmaInodes_ counts attempts
              // while dmaUploads_ counts successes.
              dmaInodes_.push_back(DmaBufferFd::inodeOf(fd));
              // Takes a snapshot of how many releases had happened by now, which lets a test prove
              // the order of upload and release and not just that both took place.
              dmaReleasesAtUpload_.push_back(int(ledger_.released.size()));
              ::close(fd);
              // Comes after the close so that a failing upload has used up its descriptor too.
              if (failDma_) throw StateError(QStringLiteral("no texture"));
              dmaUploads_.push_back({std::uintptr_t(fd), 0, cameraId, width, height, format});
          }) {}

    // Must be declared before sink_, whose initializer takes it. The callback reaches the other
    // members through this, and runs only once a test delivers a frame, when ledger_ further down
    // has been built as well.
    RecordingOutput output_;
    std::vector<Upload> dmaUploads_;
    std::vector<ino_t> dmaInodes_;
    std::vector<int> dmaReleasesAtUpload_;
    bool failDma_ = false;
    FramepostFrameSink sink_;
    const LocalCameraStreamKey key_ = LocalCameraStreamKey::simulationSlot(2, QStringLiteral("/dev/video2"));
    ReleaseLedger ledger_;
};

// Sends the same kind of frame before, during and after the session. Only the middle one may
// change hands; the early and late leases must stay unconsumed, because nobody has taken their
// buffers over.
TEST_F(FramepostSinkTest, HandsBuffersAndDescriptorsOverOnlyBetweenStartAndStop) {
    EXPECT_EQ(sink_.failurePolicy(), LocalCameraFrameSinkFailurePolicy::fatal);
    LocalCameraStreamRequest request = requestFor(key_);
    request.cameraId = 1001;
    const auto early = regularPacket(key_, 0x100, ledger_, 640, 480, 1);
    await(sink_.onFrame(*early));  // before onStart: ignored
    EXPECT_FALSE(early->bufferLease().consumed());

    await(sink_.onStart(sessionFor(request)));
    const DmaBufferFd buffer;
    const auto frame = regularPacket(key_, 0x200, ledger_, 640, 480, 1);
    const auto dma = dmaPacket(key_, buffer.fd, ledger_);
    await(sink_.onFrame(*frame));
    await(sink_.onFrame(*dma));
    // Carries no image. The upload counts of exactly one below show that it caused no upload on
    // either path.
    await(sink_.onFrame(LocalCameraFrameStatsPacket(key_, 30)));
    EXPECT_TRUE(frame->bufferLease().consumed());
    EXPECT_EQ(ledger_.count(0x200), 0);  // taken over by the plug-in, not given back
    // The plug-in got a duplicate of the SDK's descriptor; the original went back to the SDK once
    // (after the upload), so a fixed buffer queue gets every buffer back.
    EXPECT_TRUE(dma->fdLease().consumed());
    // Both packets are still alive here, so this release comes from the sink's own handling and
    // not from a packet being destroyed.
    EXPECT_EQ(ledger_.count(buffer.fd), 1);
    ASSERT_EQ(dmaInodes_.size(), 1u);
    EXPECT_EQ(dmaInodes_[0], DmaBufferFd::inodeOf(buffer.fd));
    // Zero means that nothing at all had been released when the callback ran, so the SDK could not
    // refill the buffer while it was being handed over.
    EXPECT_EQ(dmaReleasesAtUpload_[0], 0);
    ASSERT_EQ(output_.uploads.size(), 1u);
    const Upload& u = output_.uploads[0];
    EXPECT_EQ(u.address, 0x200u);
    // Two bytes per pixel: 640 * 480 * 2 = 614400.
    EXPECT_EQ(u.size, 640 * 480 * 2);
    EXPECT_EQ(u.cameraId, 1001);
    EXPECT_EQ(u.width, 640);
    EXPECT_EQ(u.height, 480);
    EXPECT_EQ(u.format, 1);
    ASSERT_EQ(dmaUploads_.size(), 1u);
    // The SDK's descriptor is still open, so a duplicate necessarily has another number. Equal
    // numbers would mean the callback had closed the original.
    EXPECT_NE(dmaUploads_[0].address, std::uintptr_t(buffer.fd));
    EXPECT_EQ(dmaUploads_[0].cameraId, 1001);
    EXPECT_EQ(dmaUploads_[0].format, 3);

    await(sink_.onStop(sessionFor(request)));
    const auto late = regularPacket(key_, 0x300, ledger_);
    await(sink_.onFrame(*late));
    EXPECT_FALSE(late->bufferLease().consumed());
    EXPECT_EQ(output_.uploads.size(), 1u);
}

// On the regular path the sink itself returns the buffer when the upload throws. The packet is
// still alive at the ledger check, so the single release is not the work of its destructor. The
// exception must still reach the caller, as the sink's failure policy is fatal.
TEST_F(FramepostSinkTest, FailedRegularUploadGivesTheBufferBackAndRethrows) {
    LogCapture log;
    await(sink_.onStart(sessionFor(requestFor(key_))));
    output_.fail = true;
    const auto frame = regularPacket(key_, 0x400, ledger_);
    EXPECT_THROW(await(sink_.onFrame(*frame)), StateError);
    EXPECT_EQ(ledger_.count(0x400), 1);
    ASSERT_EQ(log.withMessage("Failed to upload regular frame").size(), 1u);
    EXPECT_EQ(log.withMessage("Failed to upload regular frame")[0].tag, "FramepostFrameSink");
}

// Unlike a failed regular upload, this one leaves the lease unconsumed and the ledger empty: the
// callback closed only the duplicate, and the original still belongs to the lease. The one
// recorded inode shows that the callback was really reached.
TEST_F(FramepostSinkTest, FailedDmaUploadLeavesTheDescriptorToTheOrchestrator) {
    await(sink_.onStart(sessionFor(requestFor(key_))));
    failDma_ = true;
    const DmaBufferFd buffer;
    const auto dma = dmaPacket(key_, buffer.fd, ledger_);
    EXPECT_THROW(await(sink_.onFrame(*dma)), StateError);
    EXPECT_FALSE(dma->fdLease().consumed());
    EXPECT_EQ(ledger_.count(buffer.fd), 0);
    EXPECT_EQ(dmaInodes_.size(), 1u);
}

TEST_F(FramepostSinkTest, DescriptorThatCannotBeDuplicatedReachesNoPluginAndStaysWithTheStream) {
    await(sink_.onStart(sessionFor(requestFor(key_))));
    // The temporary closes its descriptor at the end of this statement. Do not open anything
    // between here and onFrame: the kernel hands out the lowest free number, which could make this
    // one valid again.
    const int closedFd = DmaBufferFd().fd;  // a number that names nothing now
    const auto dma = dmaPacket(key_, closedFd, ledger_);
    EXPECT_THROW(await(sink_.onFrame(*dma)), StateError);
    EXPECT_TRUE(dmaInodes_.empty());
    EXPECT_FALSE(dma->fdLease().consumed());
}

// A grab stuck in the driver posts no frame rate at all: the owner is told 0 once per stall,
// and nothing after the stream stopped.
TEST(CallbackFrameSinkTest, AStreamWithoutFrameRatesForTheStallLimitReadsZeroOnce) {
    // Declared before the sink, because the callback writes to it by reference.
    std::vector<double> rates;
    CallbackFrameSink sink(
        nullptr, [&](int, double fps) { rates.push_back(fps); }, /*stallMs=*/40);
    const auto key = LocalCameraStreamKey::main(QStringLiteral("/dev/video0"));
    const LocalCameraStreamRequest request = requestFor(key);
    await(sink.onStart(sessionFor(request)));
    await(sink.onFrame(LocalCameraFrameStatsPacket(key, 30)));
    // The second reading is not sent by the test; it has to come from the sink after 40 ms without
    // a frame rate. The 5000 ms are only an upper bound for slow machines.
    ASSERT_TRUE(waitUntil([&] { return rates.size() == 2; }, 5000));
    EXPECT_EQ(rates, (std::vector<double>{30, 0}));
    // Nothing to wait for: more than two stall limits pass without another reading.
    waitUntil([&] { return rates.size() != 2; }, 100);
    EXPECT_EQ(rates.size(), 2u);

    // A new rate after a stall is passed on again. Stopping straight away, before the 40 ms are
    // over, must cancel the pending zero, so the list ends with 25.
    await(sink.onFrame(LocalCameraFrameStatsPacket(key, 25)));
    await(sink.onStop(sessionFor(request)));
    // Used as a pause: it returns early only if an unwanted fourth reading arrives, which the
    // comparison below then reports.
    waitUntil([&] { return rates.size() != 3; }, 100);
    EXPECT_EQ(rates, (std::vector<double>{30, 0, 25}));
}

// Both callbacks get an int that identifies the stream: 3 for simulation slot 3, and the result of
// slotKey for the main stream, compared through that function so that the test does not fix its
// value.
TEST(CallbackFrameSinkTest, PassesFrameRatesAndErrorsBySlotKey) {
    std::vector<std::pair<int, double>> stats;
    std::vector<std::pair<int, int>> errors;
    CallbackFrameSink sink([&](int slot, int code) { errors.emplace_back(slot, code); },
                           [&](int slot, double fps) { stats.emplace_back(slot, fps); });
    EXPECT_EQ(sink.failurePolicy(), LocalCameraFrameSinkFailurePolicy::nonFatal);
    const auto slot = LocalCameraStreamKey::simulationSlot(3, QStringLiteral("/dev/video3"));
    const auto main = LocalCameraStreamKey::main(QStringLiteral("/dev/video0"));
    ReleaseLedger ledger;
    const auto frame = regularPacket(slot, 1, ledger);

    // A rate of 0 is an ordinary reading and must be forwarded, not dropped as empty.
    await(sink.onFrame(LocalCameraFrameStatsPacket(slot, 0)));
    await(sink.onFrame(LocalCameraFrameStatsPacket(main, 29.5)));
    await(sink.onFrame(*frame));
    await(sink.onError(LocalCameraStreamErrorEvent(slot, -999)));

    ASSERT_EQ(stats.size(), 2u);
    EXPECT_EQ(stats[0], (std::pair<int, double>{3, 0.0}));
    EXPECT_EQ(stats[1].first, CallbackFrameSink::slotKey(main));
    EXPECT_EQ(stats[1].second, 29.5);
    EXPECT_EQ(errors, (std::vector<std::pair<int, int>>{{3, -999}}));
    // The sink only observes: a regular frame passes through with its lease untouched and nothing
    // released.
    EXPECT_FALSE(frame->bufferLease().consumed());
    EXPECT_EQ(ledger.count(1), 0);
}

// ---- raw frame dumps ----

class ScopedEnv {
public:
    // A null value removes the variable for the scope. The old value is copied into a string
    // because the pointer from getenv may become invalid once the environment changes.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = std::string(old);
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    // Empty means that the variable did not exist, which differs from existing with an empty value
    // and makes the destructor unset it.
    std::optional<std::string> old_;
};

class FrameDumpTest : public ::testing::Test {
protected:
    // Feeds `frames` regular frames of a YUY2 stream through a new diagnostic sink.
    void stream(int frames, const char* count, const char* start, const char* folder, bool dma = false) {
        // These three objects live until stream returns, so the settings hold while the sink is
        // built, started and fed, and are restored before the test makes its checks.
        ScopedEnv c("QZ_DUMP_CAMERA_FRAME_COUNT", count);
        ScopedEnv s("QZ_DUMP_CAMERA_FRAME_START_INDEX", start);
        ScopedEnv f("QZ_DUMP_CAMERA_FRAMES_DIR", folder);
        sink_ = std::make_unique<DiagnosticFrameSink>(
            [] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123)); });
        await(sink_->onStart(sessionFor(request_)));
        for (int i = 0; i < frames; ++i) {
            std::shared_ptr<LocalCameraFramePacket> packet;
            if (dma) {
                // The loop index merely fills the descriptor field. The case needs packets of the
                // DMA type, not a usable descriptor.
                packet = dmaPacket(key_, i, ledger_);
            } else {
                // The release callback does nothing because pixels_ belongs to the fixture; every
                // frame points at the same bytes.
                auto lease = std::make_shared<LocalCameraNativeBufferLease>(
                    std::int64_t(reinterpret_cast<std::uintptr_t>(pixels_.data())),
                    std::int64_t(pixels_.size()), [](std::int64_t, std::int64_t) {});
                packet = std::make_shared<LocalCameraRegularFramePacket>(key_, 4, 2, 1, 29.97, lease);
            }
            await(sink_->onFrame(*packet));
        }
    }
    // Looks only at the top level of the temporary folder, not into nested ones.
    QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir_;
    const LocalCameraStreamKey key_ = LocalCameraStreamKey::simulationSlot(1, QStringLiteral("/dev/video1"));
    // Reads key_ while it is being initialized, so key_ has to stay declared above it.
    LocalCameraStreamRequest request_ = [this] {
        LocalCameraStreamRequest r = requestFor(key_);
        r.cameraId = 1002;
        r.handleId = 5;
        return r;
    }();
    // 4x2 YUY2: seam bytes at offsets 2 and 4 of each row (differences 40 and 10).
    std::vector<std::uint8_t> pixels_{10, 0, 30, 0, 70, 0, 0, 0, 5, 0, 50, 0, 40, 0, 0, 0};
    std::unique_ptr<DiagnosticFrameSink> sink_;
    ReleaseLedger ledger_;
};

// Frames 10 and 11 of 13 are dumped, two files each. The number after dump_ counts down what is
// left, including the current frame: with a count of 2, frame 10 gets 2 and frame 11 gets 1. The
// nested folder does not exist beforehand, so the dump has to create it.
TEST_F(FrameDumpTest, DumpsTheRequestedFramesWithTheirDescription) {
    const QByteArray folder = dir_.path().toUtf8() + "/nested/dumps";
    stream(13, "2", "10", folder.constData());
    const QString base = "local_camera_slot_1_camera_1002_handle_5_4x2_fmt_1_2024-05-06T07-08-09-123";
    const QStringList written = QDir(QString::fromUtf8(folder)).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(written, (QStringList{base + "_frame_10_dump_2.raw", base + "_frame_10_dump_2.txt",
                                    base + "_frame_11_dump_1.raw", base + "_frame_11_dump_1.txt"}));
    QFile raw(QString::fromUtf8(folder) + "/" + base + "_frame_11_dump_1.raw");
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The raw file is the buffer byte for byte, with no header: 4 * 2 pixels of 2 bytes make 16.
    EXPECT_EQ(raw.readAll(),
              QByteArray(reinterpret_cast<const char*>(pixels_.data()), qsizetype(pixels_.size())));
    QFile meta(QString::fromUtf8(folder) + "/" + base + "_frame_10_dump_2.txt");
    ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
    // seamMean is the average of the two row differences in pixels_: (|30 - 70| + |50 - 40|) / 2 =
    // 25. The text ends without a newline.
    EXPECT_EQ(
        QString::fromUtf8(meta.readAll()),
        "source=local_camera_stream_isolate\nslotIndex=1\ncameraId=1002\nhandleId=5\nformat=1\nwidth=4\n"
        "height=2\ndataSize=16\nfps=29.970\nframeIndex=10\ndumpStartIndex=10\nsoftwareRendering=false\n"
        "preferDmaBuffer=false\nseamMean=25.000\ntimestamp=2024-05-06T07-08-09-123");
    EXPECT_EQ(sink_->dump().dumpCount(), 0);
    // Counts every frame delivered, also those before the start index and after the last dump.
    EXPECT_EQ(sink_->dump().frameCounter(), 13);
}

// A null count or folder leaves that variable unset. countAfter is the number of dumps still
// outstanding at the end.
struct NoDumpCase {
    const char* name;
    const char* count;
    const char* folder;  // "<dir>" for the test's folder
    bool dma;
    std::int64_t countAfter;
};

class NoDumpTest : public FrameDumpTest, public ::testing::WithParamInterface<NoDumpCase> {};

TEST_P(NoDumpTest, WritesNothing) {
    const NoDumpCase& c = GetParam();
    const QByteArray folder = dir_.path().toUtf8();
    // The temporary folder's path is known only at run time, while the cases are fixed beforehand,
    // hence the placeholder.
    const char* dir = c.folder && QByteArray(c.folder) == "<dir>" ? folder.constData() : c.folder;
    stream(3, c.count, nullptr, dir, c.dma);
    EXPECT_TRUE(files().isEmpty()) << files().join(", ").toStdString();
    // Where no folder is configured, this is the telling check: a count still at 2 shows that no
    // dump was made or failed, as either would have lowered it.
    EXPECT_EQ(sink_->dump().dumpCount(), c.countAfter);
}

// A missing or unreadable count reads as 0. A missing or blank folder and a DMA stream leave the
// requested 2 unspent.
INSTANTIATE_TEST_SUITE_P(Cases, NoDumpTest,
                         ::testing::Values(NoDumpCase{"FolderUnset", "2", nullptr, false, 2},
                                           NoDumpCase{"FolderBlank", "2", "  ", false, 2},
                                           NoDumpCase{"CountUnset", nullptr, "<dir>", false, 0},
                                           NoDumpCase{"CountNotANumber", "two", "<dir>", false, 0},
                                           NoDumpCase{"DmaStream", "2", "<dir>", true, 2}),
                         [](const ::testing::TestParamInfo<NoDumpCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(FrameDumpTest, FailureSwitchesDumpingOffAndIsLogged) {
    LogCapture log;
    // A directory cannot be created below a plain file whatever rights the test runs with, so the
    // failure is dependable.
    QFile blocker(dir_.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray folder = dir_.path().toUtf8() + "/blocker/dumps";  // below a plain file
    // Must return normally: the dump failure is logged and does not escape from onFrame. The first
    // frame drops the count from 5 to 0, so the second tries nothing.
    stream(2, "5", nullptr, folder.constData());
    EXPECT_EQ(sink_->dump().dumpCount(), 0);
    const auto errors = log.withMessage("Failed to dump local camera regular frame");
    ASSERT_EQ(errors.size(), 1u);  // off after the first failure
    EXPECT_EQ(errors[0].tag, "LocalCameraFrameDump");
    EXPECT_EQ(dataValue(errors[0].data, "cameraId").toLongLong(), 1002);
}

struct SeamCase {
    const char* name;
    std::int64_t format, width, height;
    std::optional<double> expected;
};

class SeamMeanTest : public ::testing::TestWithParam<SeamCase> {};

TEST_P(SeamMeanTest, ComparesTheBytesBesideTheCentreLine) {
    const SeamCase& c = GetParam();
    // Each row: byte (q-1)*2 is 100 + row, byte q*2 is 90 - row; everything else 0.
    QByteArray bytes(qsizetype(std::max<std::int64_t>(c.width, 1) * c.height * 2), '\0');
    // For width 640 this is 320, so the two marked bytes of the first row are at offsets 638 and
    // 640.
    const std::int64_t q = c.width / 2;
    // Width 1 gives q = 0, and (q - 1) * 2 would then be a negative index.
    if (q >= 1) {
        for (std::int64_t r = 0; r < c.height; ++r) {
            bytes[qsizetype(r * c.width * 2 + (q - 1) * 2)] = char(100 + r);
            bytes[qsizetype(r * c.width * 2 + q * 2)] = char(90 - r);
        }
    }
    // The height comes before the width here, the reverse of the order in SeamCase.
    const auto mean = LocalCameraFrameDump::seamMean(bytes, c.format, c.height, c.width);
    // Asserted so that the comparison below reads c.expected only when it holds a value.
    ASSERT_EQ(mean.has_value(), c.expected.has_value());
    if (mean) {
        EXPECT_DOUBLE_EQ(*mean, *c.expected);
    }
}

// Row r differs by 10 + 2r; over 4 rows the mean is 13.
INSTANTIATE_TEST_SUITE_P(Cases, SeamMeanTest,
                         ::testing::Values(SeamCase{"Yuy2Width640", 1, 640, 4, 13.0},
                                           SeamCase{"UyvyWidth2", 2, 2, 4, 13.0},
                                           SeamCase{"Yuy2Width1", 1, 1, 4, std::nullopt},
                                           SeamCase{"Nv12", 3, 640, 4, std::nullopt}),
                         [](const ::testing::TestParamInfo<SeamCase>& info) {
                             return std::string(info.param.name);
                         });

// One row of width 640 needs 1280 bytes and gets 1278. The bytes at 638 and 640 would still be
// present, so the missing result comes from checking the whole size, not just those two offsets.
TEST(SeamMeanShortDataTest, TooFewBytesHaveNoSeam) {
    EXPECT_FALSE(LocalCameraFrameDump::seamMean(QByteArray(639 * 2, '\1'), 1, 1, 640));
}

// The time has 7 ms, and 7042 microseconds are those 7 ms plus 42, so the fraction grows from 007
// to 007042.
TEST(FileTimestampTest, AddsMicrosecondsOnlyWhenNotZero) {
    const QDateTime t(QDate(2024, 12, 31), QTime(23, 59, 58, 7));
    EXPECT_EQ(LocalCameraFrameDump::fileTimestamp(t), "2024-12-31T23-59-58-007");
    EXPECT_EQ(LocalCameraFrameDump::fileTimestamp(t, 7042), "2024-12-31T23-59-58-007042");
}

}  // namespace
}  // namespace zv::test
