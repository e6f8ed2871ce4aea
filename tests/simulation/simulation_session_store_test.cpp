// Slot sessions (copies, the network camera's desired and streaming formats) and the session store
// (order, replacement, take, handles, updates onto the present session).
#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "features/bralix/data/models/bralix_model.h"
#include "features/simulation/grid/domain/services/simulation_slot_session_store_impl.h"
#include "simulation_test_support.h"

namespace zv {
namespace {

using test::simBralixCamera;
using test::simBralixFormats;
using test::simCameraSession;
using test::simUsbCamera;

// Builds a local session for the store. The two indices stay apart: desired is the format wanted,
// applied the one set on the camera. Both default to none, which suits tests that look at slots,
// paths and handles alone.
std::shared_ptr<const SimulationSlotSession> storeLocal(int slot, const QString& path, int handle,
                                                        std::optional<int> desired = std::nullopt,
                                                        std::optional<int> applied = std::nullopt) {
    return std::make_shared<const LocalSimulationSlotSession>(
        slot, simUsbCamera(path), simCameraSession(path, handle), desired, applied);
}

// The slot's network counterpart: a session with the format list and one codec but no device path
// or SDK handle, so path and handle lookups must pass over it.
std::shared_ptr<const SimulationSlotSession> storeBralix(int slot,
                                                         std::optional<int> desired = std::nullopt) {
    return std::make_shared<const BralixSimulationSlotSession>(
        slot, simBralixCamera(), simBralixFormats(), QList<BralixCodec>{{"h264", "H.264", true}}, desired);
}

TEST(SimulationSessionStoreTest, CopiesNeverClearAnIndexAndKeepTheCameraSession) {
    const LocalSimulationSlotSession session(2, simUsbCamera(), simCameraSession("/dev/video0", 7), 1, 1);
    // A change names just the fields to replace, and an unset field means "keep". Desired goes
    // from 1 to 2 while applied stays 1, so the copy reports a pending change. It follows that a
    // copy cannot be used to clear an index.
    const auto copy = session.copyWith({.desiredFormatIndex = 2});
    EXPECT_EQ(copy.desiredFormatIndex(), 2);
    EXPECT_EQ(copy.appliedFormatIndex(), 1);
    EXPECT_TRUE(copy.hasPendingFormatChange());
    EXPECT_EQ(copy.cameraSession(), session.cameraSession());
    EXPECT_EQ(copy.slotIndex(), 2);
    const auto context = copy.toProfileLocalSessionContext();
    EXPECT_EQ(context.devicePath, "/dev/video0");
    EXPECT_EQ(context.handle, ZnCameraHandle{7});

    // A new camera with format 2 selected leaves the session's own indices at 1 and 1. Pending is
    // judged from those two, not from the camera's selection, so nothing is pending here.
    const auto recamera = session.copyWith({.camera = simUsbCamera("/dev/video0", 2)});
    EXPECT_EQ(recamera.camera()->selectedFormatIndex(), 2);
    EXPECT_FALSE(recamera.hasPendingFormatChange());
    // A local session refuses a network camera instead of changing its kind.
    EXPECT_THROW(session.copyWith({.camera = simBralixCamera()}), ArgumentError);
}

TEST(SimulationSessionStoreTest, BralixDesiredAndStreamingFormats) {
    const auto formats = simBralixFormats();
    struct Case {
        const char* what;
        std::optional<int> desired;
        std::optional<BralixStreamFormat> own;
        std::optional<BralixStreamFormat> expected;
    };
    // This format is not in the list, which makes it tell apart a fallback to the camera's own
    // format from a pick out of the list.
    const BralixStreamFormat own{"H264", 640, 480, 25};
    // The list has three formats. Index 1 picks formats[1]; 3 and -1 fall outside and must fall
    // back to the camera's own format without reading past the list. With neither an index nor an
    // own format the answer is none.
    const Case cases[] = {
        {"inside the list", 1, own, formats[1]},
        {"one past the end", 3, own, own},
        {"negative", -1, own, own},
        {"none", std::nullopt, own, own},
        {"none without an own format", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BralixSimulationSlotSession session(0, simBralixCamera("127.0.0.2", 8080, c.own), formats, {},
                                                  c.desired);
        EXPECT_EQ(session.desiredStreamFormat(), c.expected);
        // The streaming camera is the session's camera with its selected format swapped for the
        // desired one; address and port must come through unchanged.
        const auto streaming = session.streamingCamera();
        EXPECT_EQ(streaming->selectedStreamFormat(), c.expected);
        EXPECT_EQ(streaming->ip(), "127.0.0.2");
        EXPECT_EQ(streaming->port(), 8080);
    }

    // A discovery record stays one.
    BralixEntityFields fields = simBralixCamera()->fields();
    // The session gets the derived record type, and the camera it builds must still be of that
    // type, not cut down to the base. The plain record below must not turn into one.
    const BralixSimulationSlotSession fromModel(0, std::make_shared<const BralixModel>(fields), formats, {},
                                                0);
    EXPECT_NE(dynamic_cast<const BralixModel*>(fromModel.streamingCamera().get()), nullptr);
    EXPECT_EQ(dynamic_cast<const BralixModel*>(
                  BralixSimulationSlotSession(0, simBralixCamera(), formats, {}, 0).streamingCamera().get()),
              nullptr);

    const BralixSimulationSlotSession session(0, simBralixCamera(), formats, {});
    // The lookup compares the given camera's selected format with the session's list. Address "x"
    // and port 1 differ from the session's camera and do not matter.
    EXPECT_EQ(session.resolveDesiredFormatIndex(*simBralixCamera("x", 1, formats[2])), 2);
    EXPECT_EQ(session.resolveDesiredFormatIndex(*simBralixCamera("x", 1, own)), std::nullopt);
    EXPECT_EQ(session.resolveDesiredFormatIndex(*simBralixCamera("x", 1, std::nullopt)), std::nullopt);
}

TEST(SimulationSessionStoreTest, OrderIsFirstStoredAndAReplacedSessionKeepsItsPlace) {
    SimulationSlotSessionStoreImpl store;
    // Slots go in as 5, 1, 2, 0, so neither an ascending nor a descending order could pass for
    // insertion order. Slots 5 and 2 share a device path.
    store.set(storeLocal(5, "/dev/video0", 1));
    store.set(storeBralix(1));
    store.set(storeLocal(2, "/dev/video0", 2));
    store.set(storeLocal(0, "/dev/video2", 3));
    EXPECT_EQ(store.slotIndices(), (QList<int>{5, 1, 2, 0}));
    EXPECT_EQ(store.localSlotIndicesForDevicePath("/dev/video0"), (QList<int>{5, 2}));

    store.set(storeLocal(5, "/dev/video0", 9));
    EXPECT_EQ(store.localSlotIndicesForDevicePath("/dev/video0"), (QList<int>{5, 2})) << "replaced in place";
    EXPECT_EQ(store.getHandle(5), ZnCameraHandle{9});

    const auto taken = store.take(5);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->slotIndex(), 5);
    EXPECT_FALSE(store.get(5));
    // Slot 5 lost its place when it was taken, so storing it again appends it: 1, 2, 0, 5 over the
    // whole store and 2, 5 for the path. Replacing without a take would have kept it first.
    store.set(storeLocal(5, "/dev/video0", 10));
    EXPECT_EQ(store.localSlotIndicesForDevicePath("/dev/video0"), (QList<int>{2, 5})) << "stored anew, last";

    EXPECT_FALSE(store.take(7)) << "a slot without a session";
    EXPECT_EQ(store.slotIndices(), (QList<int>{1, 2, 0, 5}));

    EXPECT_EQ(store.getHandle(1), std::nullopt) << "a network camera session has no SDK handle";
    // A slot without a session gives the same empty answer as a network slot, so a missing handle
    // does not tell the two apart.
    EXPECT_EQ(store.getHandle(6), std::nullopt);
    EXPECT_TRUE(store.hasLocalSessionForDevicePath("/dev/video2"));
    EXPECT_FALSE(store.hasLocalSessionForDevicePath("/dev/video4"));
    EXPECT_EQ(store.localSessionsForDevicePath("/dev/video2").at(0)->cameraSession().handle,
              ZnCameraHandle{3});

    // Through the interface the rest of the application reads.
    const SimulationSlotSessionStore& shared = store;
    EXPECT_EQ(shared.localSlotIndicesForDevicePath("/dev/video0"), (QList<int>{2, 5}));
}

TEST(SimulationSessionStoreTest, UpdatesApplyToThePresentSession) {
    SimulationSlotSessionStoreImpl store;
    store.set(storeLocal(0, "/dev/video0", 1, 0, 0));
    // Another operation stores a new desired index; a later update of the applied index keeps it.
    store.update(0, {.desiredFormatIndex = 2});
    // The update is merged onto what the store holds now, not onto a snapshot from before the
    // first update. Desired 2 therefore survives and the result is 2 and 1.
    const auto after = store.update(0, {.appliedFormatIndex = 1});
    ASSERT_TRUE(after);
    EXPECT_EQ(after->desiredFormatIndex(), 2);
    EXPECT_EQ(after->appliedFormatIndex(), 1);
    EXPECT_EQ(store.get(0), after);

    EXPECT_FALSE(store.update(3, {.desiredFormatIndex = 1})) << "no session, nothing stored";
    EXPECT_FALSE(store.get(3));
    // The third argument is a condition asked about the present session. When it says no, the
    // update returns nothing and applied stays 1 instead of becoming 2.
    const auto refused =
        store.update(0, {.appliedFormatIndex = 2}, [](const SimulationSlotSession&) { return false; });
    EXPECT_FALSE(refused);
    EXPECT_EQ(store.get(0)->appliedFormatIndex(), 1);
}

}  // namespace
}  // namespace zv
