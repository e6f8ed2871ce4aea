/*
 * Checks the value types, ownership leases and DMA choice of local camera streaming without
 * opening a camera or starting a worker. Keys, requests, sessions and packets are built directly
 * and compared. Leases get a release callback that records its calls, so the list left at the end
 * shows which resources went back and which passed to a taker. The DMA tests steer the policy
 * through an environment variable and through paths standing for the board's compatible list; the
 * variable belongs to the whole process, so it is set or cleared before each question.
 */
#include <sys/stat.h>
#include <unordered_set>

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "features/local_camera/data/services/streaming/local_camera_stream_isolate.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_event.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_session.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_stop_reason.h"
#include "features/local_camera/domain/services/streaming/local_camera_dma_stream_policy.h"
#include "support/fifo_watchdog.h"

namespace zv::test {
namespace {

// A key is identified by its scope and id. The device path is carried along but takes no part in
// equality or hash, so a slot stays the same key when its camera moves to another path.
TEST(LocalCameraStreamKeys, IdentityIgnoresTheDevicePath) {
    const auto slotA = LocalCameraStreamKey::simulationSlot(2, "/dev/video0");
    const auto slotB = LocalCameraStreamKey::simulationSlot(2, "/dev/video6");
    EXPECT_EQ(slotA, slotB);
    EXPECT_EQ(slotA.hash(), slotB.hash());
    EXPECT_EQ(slotA.id(), "2");
    EXPECT_EQ(slotA.slotIndex(), 2);
    EXPECT_EQ(slotB.devicePath(), "/dev/video6");

    const auto main = LocalCameraStreamKey::main("2");  // same id text, other scope
    EXPECT_NE(main, slotA);
    EXPECT_EQ(main.id(), "2");
    EXPECT_FALSE(main.slotIndex().has_value());
    EXPECT_NE(LocalCameraStreamKey::simulationSlot(3, "/dev/video0"), slotA);

    // Three keys go in and two remain, since slotA and slotB are equal. The standard set uses
    // std::hash and the Qt set uses qHash, so both hash functions are exercised.
    std::unordered_set<LocalCameraStreamKey> set{slotA, slotB, main};
    EXPECT_EQ(set.size(), 2u);
    QSet<LocalCameraStreamKey> qset{slotA, slotB, main};
    EXPECT_EQ(qset.size(), 2);
    EXPECT_EQ(textForm(LocalCameraStreamScope::simulationSlot), "LocalCameraStreamScope.simulationSlot");
}

TEST(LocalCameraStreamRecords, PayloadCopiesTheRequestBackAndForth) {
    const LocalCameraStreamRequest r{LocalCameraStreamKey::simulationSlot(1, "/dev/video2"),
                                     1,
                                     "/dev/video2",
                                     1002,
                                     17,
                                     1280,
                                     720,
                                     3,
                                     true,
                                     true};
    const auto payload = LocalCameraStreamStartPayload::fromRequest(r);
    EXPECT_EQ(payload.toRequest(), r);
    // One flag differs after copyWith(false); setting it back restores equality, which shows that
    // the other fields were copied unchanged.
    EXPECT_NE(r.copyWith(false), r);
    EXPECT_EQ(r.copyWith(false).copyWith(true), r);

    const LocalCameraStreamSession a{r.key, r, QDateTime::fromMSecsSinceEpoch(5)};
    LocalCameraStreamSession b = a;
    EXPECT_EQ(a, b);
    b.startedAt = QDateTime::fromMSecsSinceEpoch(6);
    EXPECT_NE(a, b);
}

TEST(LocalCameraStreamRecords, TextFormsAndCodes) {
    struct Row {
        int64_t code;
        LocalCameraStreamErrorCode member;
        const char* text;
    };
    // The mapping is not reversible: -7 and 0 both become unknown, whose own value is -999, so the
    // original number is lost once converted.
    const std::vector<Row> rows = {
        {-1, LocalCameraStreamErrorCode::timeout, "LocalCameraStreamErrorCode.timeout"},
        {-2, LocalCameraStreamErrorCode::occupied, "LocalCameraStreamErrorCode.occupied"},
        {-3, LocalCameraStreamErrorCode::internalError, "LocalCameraStreamErrorCode.internalError"},
        {-4, LocalCameraStreamErrorCode::bufferCorrupted, "LocalCameraStreamErrorCode.bufferCorrupted"},
        {-7, LocalCameraStreamErrorCode::unknown, "LocalCameraStreamErrorCode.unknown"},
        {0, LocalCameraStreamErrorCode::unknown, "LocalCameraStreamErrorCode.unknown"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(localCameraStreamErrorCodeFromCode(row.code), row.member) << row.code;
        EXPECT_EQ(textForm(row.member), row.text);
    }
    EXPECT_EQ(errorCodeValue(LocalCameraStreamErrorCode::unknown), -999);
    EXPECT_EQ(textForm(LocalCameraStreamIsolateMessageType::requestRegularFrame),
              "LocalCameraStreamIsolateMessageType.requestRegularFrame");
    // Pins the numeric value: a new enumerator placed before this one would shift it and fail
    // here.
    EXPECT_EQ(static_cast<int>(LocalCameraStreamIsolateMessageType::stopped), 8);
    EXPECT_EQ(textForm(LocalCameraStreamStopReason::workerFatalError),
              "LocalCameraStreamStopReason.workerFatalError");
}

struct Freed {
    std::vector<std::pair<int64_t, int64_t>> calls;
    // The callback captures this object by pointer, so a Freed must outlive the leases that use
    // it; the test declares it ahead of them.
    LocalCameraNativeBufferLease::Release release() {
        return [this](int64_t a, int64_t s) { calls.emplace_back(a, s); };
    }
};

TEST(LocalCameraLeases, ANativeBufferEndsExactlyOnce) {
    Freed freed;
    {
        LocalCameraNativeBufferLease lease(100, 8, freed.release());
        // Borrowing passes the callback's result through, 100 + 8 = 108, and leaves the lease in
        // charge of the buffer.
        EXPECT_EQ(lease.borrowAddress([](int64_t a, int64_t s) { return a + s; }), 108);
        EXPECT_THROW(
            lease.consumeAddress([](int64_t, int64_t) { throw std::runtime_error("upload failed"); }),
            std::runtime_error);
        EXPECT_FALSE(lease.consumed()) << "a failed taker leaves the buffer with the lease";
        int64_t taken = 0;
        // Ownership passes when the taker returns normally, so this second attempt succeeds after
        // the one that threw.
        lease.consumeAddress([&](int64_t a, int64_t) { taken = a; });
        EXPECT_EQ(taken, 100);
        try {
            lease.borrowAddress([](int64_t, int64_t) { return 0; });
            ADD_FAILURE() << "borrowed a consumed buffer";
        } catch (const StateError& e) {
            EXPECT_EQ(e.toText(), "Bad state: Native buffer lease has already been consumed.");
        }
        // Does nothing after a successful consume; a release here would free memory the taker
        // already owns.
        lease.releaseIfUnconsumed();
    }
    // Checked outside the block so that the lease's destructor has run as well.
    EXPECT_TRUE(freed.calls.empty()) << "a consumed buffer belongs to its taker";

    {
        LocalCameraNativeBufferLease lease(200, 4, freed.release());
        lease.releaseIfUnconsumed();
        lease.releaseIfUnconsumed();
        // A release ends the lease just as a consume does, so a later taker is refused.
        EXPECT_THROW(lease.consumeAddress([](int64_t, int64_t) {}), StateError);
    }
    { LocalCameraNativeBufferLease dropped(300, 2, freed.release()); }
    // Buffer 200 was released explicitly and once despite two calls, 300 by its destructor; the
    // consumed buffer 100 is absent.
    EXPECT_EQ(freed.calls, (std::vector<std::pair<int64_t, int64_t>>{{200, 4}, {300, 2}}));
}

TEST(LocalCameraLeases, ADmaDescriptorEndsExactlyOnce) {
    std::vector<int64_t> released;
    auto release = [&](int64_t fd) { released.push_back(fd); };
    {
        LocalCameraDmaFdLease lease(7, release);
        EXPECT_EQ(lease.consumeFd(), 7);
        try {
            lease.consumeFd();
            ADD_FAILURE() << "consumed twice";
        } catch (const StateError& e) {
            EXPECT_EQ(e.toText(), "Bad state: DMA fd lease has already been consumed.");
        }
        lease.releaseIfUnconsumed();
    }
    {
        LocalCameraDmaFdLease lease(8, release);
        // The taker throws, so descriptor 8 stays with the lease and can still be released through
        // the packet below.
        EXPECT_THROW(lease.consumeFdWith([](int64_t) { throw std::runtime_error("no"); }),
                     std::runtime_error);
        // The lease lives on the stack, so the shared pointer gets a deleter that does nothing;
        // the default one would delete a local variable. The packet is declared after the lease
        // and is therefore destroyed before it.
        const auto packet = std::make_shared<LocalCameraDmaFramePacket>(
            LocalCameraStreamKey::main("/dev/video2"), 4, 2, 3, 30.0,
            std::shared_ptr<LocalCameraDmaFdLease>(&lease, [](LocalCameraDmaFdLease*) {}));
        packet->releaseIfUnconsumed();
        packet->releaseIfUnconsumed();
    }
    { LocalCameraDmaFdLease dropped(9, release); }
    // Descriptor 7 is missing because it was consumed; 8 appears once although the packet released
    // it twice, and 9 comes from the destructor.
    EXPECT_EQ(released, (std::vector<int64_t>{8, 9}));
}

TEST(LocalCameraFramePackets, EqualityCoversFieldsAndLeaseIdentity) {
    const auto key = LocalCameraStreamKey::main("/dev/video0");
    // Both leases hold the same numbers, so the comparisons below can tell them apart by object
    // identity alone. No release callback is needed, as the address is not real memory.
    auto lease = std::make_shared<LocalCameraNativeBufferLease>(1, 2, nullptr);
    auto other = std::make_shared<LocalCameraNativeBufferLease>(1, 2, nullptr);
    const LocalCameraRegularFramePacket a(key, 4, 2, 1, 30.0, lease);
    EXPECT_EQ(a, LocalCameraRegularFramePacket(key, 4, 2, 1, 30.0, lease));
    EXPECT_NE(a, LocalCameraRegularFramePacket(key, 4, 2, 1, 30.0, other));
    EXPECT_NE(a, LocalCameraRegularFramePacket(key, 4, 2, 1, 29.0, lease));
    const LocalCameraFrameStatsPacket stats(key, 30.0);
    EXPECT_EQ(std::make_tuple(stats.width(), stats.height(), stats.format()), std::make_tuple(0, 0, 0));
    // Both sides carry the same key, zero sizes and rate; the cast to the base type shows that
    // equality also looks at the actual class.
    EXPECT_NE(static_cast<const LocalCameraFramePacket&>(stats), LocalCameraFramePacket(key, 0, 0, 0, 30.0));

    EXPECT_EQ(LocalCameraStreamErrorEvent(key, -2), LocalCameraStreamErrorEvent(key, -2));
    EXPECT_NE(LocalCameraStreamErrorEvent(key, -2), LocalCameraStreamErrorEvent(key, -3));
    EXPECT_NE(static_cast<const LocalCameraStreamEvent&>(LocalCameraStreamStartedEvent(key)),
              LocalCameraStreamStoppedEvent(key));
}

TEST(LocalCameraDmaMode, EnvironmentForcesOrTheCameraKindDecides) {
    struct Row {
        std::optional<const char*> value;
        bool mipi;
        bool embedded;
        bool raspberry;
        bool expected;
    };
    // A recognised word decides alone, with case and surrounding spaces ignored. When the variable
    // is unset or holds another word such as "maybe", the camera decides: a MIPI camera gets DMA
    // unless the build is embedded and the board is a Raspberry Pi. So true, true, true gives
    // false, while true, false, true gives true.
    const std::vector<Row> rows = {
        {"  DMA ", false, false, false, true},   {"on", false, false, false, true},
        {"Force", false, true, true, true},      {"Regular", true, false, false, false},
        {"off", true, false, false, false},      {"FALSE", true, false, false, false},
        {std::nullopt, true, false, true, true}, {std::nullopt, true, true, false, true},
        {std::nullopt, true, true, true, false}, {std::nullopt, false, false, false, false},
        {"maybe", true, true, true, false},      {"maybe", true, false, false, true},
    };
    QTemporaryDir dir;
    // The second path is not created, so it stands for a board without a compatible list.
    const QString pi = dir.filePath("pi"), other = dir.filePath("other");
    QFile piFile(pi);
    ASSERT_TRUE(piFile.open(QIODevice::WriteOnly));
    // The entries are separated by a NUL byte, so the length is given explicitly: 21 + 1 + 12 =
    // 34. Without it the array would end at the NUL. The capital R shows that case does not
    // matter.
    piFile.write(QByteArray("Raspberrypi,5-model-b\0brcm,bcm2712", 34));
    piFile.close();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.value.value_or("<unset>")) + (row.mipi ? " mipi" : " usb"));
        // Each row sets or clears the variable, otherwise the value of the row before would still
        // apply.
        if (row.value) {
            ::setenv(LocalCameraDmaStreamPolicy::kModeVariable, *row.value, 1);
        } else {
            ::unsetenv(LocalCameraDmaStreamPolicy::kModeVariable);
        }
        EXPECT_EQ(
            LocalCameraDmaStreamPolicy::preferDmaBuffer(row.mipi, row.embedded, row.raspberry ? pi : other),
            row.expected);
    }
    ::unsetenv(LocalCameraDmaStreamPolicy::kModeVariable);
    EXPECT_TRUE(LocalCameraDmaStreamPolicy::isRaspberryPi(pi));
    EXPECT_FALSE(LocalCameraDmaStreamPolicy::isRaspberryPi(other)) << "a missing file is not a Raspberry Pi";
}

// The board's compatible list is read without waiting and within its bound: what stands in its place
// is no Raspberry Pi, and the question neither hangs (a pipe without a writer) nor reads on for ever
// (a device that never ends).
TEST(LocalCameraDmaMode, OnlyABoundedRegularFileCanNameTheBoard) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo"), folder = dir.filePath("folder"), large = dir.filePath("large");
    // Opening a pipe for reading normally blocks until a writer appears, and none does here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile largeFile(large);
    ASSERT_TRUE(largeFile.open(QIODevice::WriteOnly));
    // The contents begin with a matching board name, so the refusal must come from the length: 21
    // bytes more than the bound.
    largeFile.write(QByteArray("raspberrypi,4-model-b") +
                    QByteArray(LocalCameraDmaStreamPolicy::kMaxCompatibleBytes, ' '));
    largeFile.close();
    ::unsetenv(LocalCameraDmaStreamPolicy::kModeVariable);
    for (const QString& path : {fifo, folder, QStringLiteral("/dev/zero"), large}) {
        SCOPED_TRACE(path.toStdString());
        const FifoWatchdog watchdog({fifo}, "the Raspberry Pi question");
        EXPECT_FALSE(LocalCameraDmaStreamPolicy::isRaspberryPi(path));
        // The answer depends on the path: had it counted as a Raspberry Pi, an embedded build with
        // a MIPI camera would get false.
        EXPECT_TRUE(LocalCameraDmaStreamPolicy::preferDmaBuffer(true, true, path))
            << "a MIPI camera of an embedded build keeps DMA frames";
    }
}

}  // namespace
}  // namespace zv::test
