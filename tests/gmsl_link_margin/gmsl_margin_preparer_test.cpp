/*
 * Drives the preparer against a fake SDK gateway that writes each call down as text, and checks
 * how a discovered camera becomes an opened session and how that session is given back. The
 * fixture shares one gateway and one session store with the preparer, so a test can compare the
 * call order, the handles still live and the rows left in the store. The first handle the fake
 * gives out is 101 and the next 102, which is why those numbers recur. Demonstration cameras take
 * a path of their own that leaves the gateway untouched.
 */
#include <memory>

#include <gtest/gtest.h>

#include "features/gmsl_link_margin/data/services/gmsl_margin_local_camera_preparer.h"
#include "features/gmsl_link_margin/domain/entities/gmsl_margin_failures.h"
#include "features/gmsl_link_margin/domain/services/gmsl_margin_session_store.h"
#include "gmsl_test_fakes.h"
#include "support/log_capture.h"

namespace zv {
namespace {

using Preparer = GmslMarginLocalCameraPreparer;

class GmslMarginPreparerTest : public ::testing::Test {
protected:
    GmslMarginPreparerTest() {
        // The array index is the first argument of test::discovered and the number in "init N".
        // Entry 2 combines a blank name with an interface the preparer refuses, for the failure
        // test.
        gateway_->cameras[0] = {QStringLiteral("GM2-AR0233-C"), QStringLiteral("MIPI_CSI2")};
        gateway_->cameras[1] = {QStringLiteral("HZC-AR0234-C"), QStringLiteral("USB")};
        gateway_->cameras[2] = {QStringLiteral("  "), QStringLiteral("ETHERNET")};
    }

    std::shared_ptr<test::FakeGmslGateway> gateway_ = std::make_shared<test::FakeGmslGateway>();
    std::shared_ptr<GmslMarginSessionStore> store_ = std::make_shared<GmslMarginSessionStore>();
    // Built from the two objects above, so it has to stay declared after them.
    Preparer preparer_{*gateway_, *store_};
    test::LogCapture log_;
};

TEST_F(GmslMarginPreparerTest, OpensTheCameraWithoutStreamingAndStoresItsSession) {
    const auto gmsl = test::await(preparer_.prepare(
        test::discovered(0, QStringLiteral("GM2-AR0233-C"), QStringLiteral("/dev/video4"))));
    // The whole list is compared, so one additional SDK call of whatever kind fails the test.
    EXPECT_EQ(gateway_->calls, (QStringList{"init 0", "open 101"})) << "no format, no streaming";
    EXPECT_EQ(gmsl.session.id, "gmsl-margin-/dev/video4");
    EXPECT_EQ(gmsl.session.handle.value, 101);
    EXPECT_TRUE(gmsl.session.isOpen);
    EXPECT_EQ(gmsl.session.interfaceType, ZnCameraInterfaceType::mipiCsi2);
    EXPECT_EQ(gmsl.descriptor,
              (LocalCameraDescriptor{"GM2-AR0233-C", "/dev/video4", 0, "GM2-AR0233-C (/dev/video4)"}));
    EXPECT_TRUE(gmsl.target.isGmslCamera);
    // ASSERT rather than EXPECT, because the next line dereferences the camera.
    ASSERT_TRUE(dynamic_cast<const MipiLocalCamera*>(gmsl.target.camera.get()));
    EXPECT_TRUE(gmsl.target.camera->formats().isEmpty());
    EXPECT_EQ(store_->getHandle(QStringLiteral("/dev/video4")), ZnCameraHandle{101});

    const auto usb = test::await(preparer_.prepare(
        test::discovered(1, QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"))));
    // A camera that is not GMSL is still prepared and stored, merely marked; the single-run use
    // case is what turns it down later.
    EXPECT_FALSE(usb.target.isGmslCamera);
    const auto* camera = dynamic_cast<const UsbLocalCamera*>(usb.target.camera.get());
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->usbSpeed(), ZnUsbDeviceSpeed::superSpeed);
    // Rows are kept per device path, so the second camera joins the first instead of replacing it.
    EXPECT_EQ(store_->preparedRows().size(), 2);
}

TEST_F(GmslMarginPreparerTest, FailedPreparationClosesTheHandleAndStoresNothing) {
    // Unsupported interface, and a blank SDK name that falls back to the discovery text's name.
    EXPECT_THROW(test::await(preparer_.prepare(
                     test::discovered(2, QStringLiteral("ETH-CAM"), QStringLiteral("/dev/video9")))),
                 GmslMarginFailure);
    // The log entry must name path and index, since the thrown failure alone is not checked for
    // them.
    const auto failure = log_.find(QStringLiteral("Failed to prepare GMSL margin camera"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->tag, "GmslMarginLocalCameraPreparer");
    EXPECT_EQ(failure->error, "Unsupported local camera interface type: ZnCameraInterfaceType.ethernet");
    EXPECT_EQ(failure->value(QStringLiteral("devicePath")), QVariant(QStringLiteral("/dev/video9")));
    EXPECT_EQ(failure->value(QStringLiteral("index")), QVariant(2));
    EXPECT_TRUE(gateway_->liveHandles.isEmpty()) << "the handle was released";
    // Init had already handed out 101 when the interface was refused, so leaving without a close
    // would leak it.
    EXPECT_TRUE(gateway_->calls.contains(QStringLiteral("close 101")));
    EXPECT_TRUE(store_->preparedRows().isEmpty());

    // Here the refusal comes from opening, one step later. The gateway's own exception type
    // reaches the caller instead of being turned into a GmslMarginFailure.
    gateway_->cameras[0].failOpen = true;
    EXPECT_THROW(test::await(preparer_.prepare(
                     test::discovered(0, QStringLiteral("GM2-AR0233-C"), QStringLiteral("/dev/video4")))),
                 PlainException);
    EXPECT_TRUE(gateway_->liveHandles.isEmpty());

    // An error code in place of a handle: nothing to close.
    gateway_->cameras[1].initAnswer = -7;
    // Cleared so that the list below covers this attempt alone: -7 must be neither opened nor
    // closed.
    gateway_->calls.clear();
    EXPECT_THROW(test::await(preparer_.prepare(
                     test::discovered(1, QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0")))),
                 GmslMarginFailure);
    EXPECT_EQ(gateway_->calls, QStringList{"init 1"});
}

TEST_F(GmslMarginPreparerTest, PreparingAPathAgainClosesTheFirstSessionFirst) {
    const auto d = test::discovered(0, QStringLiteral("GM2-AR0233-C"), QStringLiteral("/dev/video4"));
    test::await(preparer_.prepare(d));
    const auto second = test::await(preparer_.prepare(d));
    // The old session is stopped, closed and released before the new init, so the device is never
    // held by two handles at once.
    EXPECT_EQ(gateway_->calls, (QStringList{"init 0", "open 101", "stop 101", "close 101", "release 101",
                                            "init 0", "open 102"}));
    EXPECT_EQ(second.session.handle.value, 102);
    EXPECT_EQ(gateway_->liveHandles, QSet<int>{102});
    EXPECT_EQ(store_->preparedRows().size(), 1);
}

TEST_F(GmslMarginPreparerTest, DemonstrationCamerasNeedNoSdk) {
    // The index counts from 0 but the name from 1 with two digits: index 2 gives 03 and index 10
    // gives 11.
    const QString path = Preparer::developerFakeDevicePath(2);
    ASSERT_TRUE(Preparer::isDeveloperFakeDevicePath(path));
    EXPECT_FALSE(Preparer::isDeveloperFakeDevicePath(QStringLiteral("/dev/video0")));
    // As the tool lists it: the discovery text holds a path no scan would take apart.
    const QString text =
        Preparer::developerFakeDeviceName(2) + QStringLiteral(" (") + path + QLatin1Char(')');
    // Both text fields hold "name (path)"; the path also travels in its own field, and the name
    // must still come out clean.
    const QuorbelDiscoveredDevice demo{2, text, text, path};
    const auto fake = test::await(preparer_.prepare(demo));
    EXPECT_EQ(fake.target.deviceName, "PDA-GM2-DEV-03");
    EXPECT_EQ(Preparer::developerFakeDeviceName(10), "PDA-GM2-DEV-11");
    // Negative, so it cannot collide with the fake gateway's handles from 101 up. The rule that a
    // negative init answer is an error does not apply to these cameras.
    EXPECT_EQ(fake.session.handle.value, -910002);
    EXPECT_EQ(fake.session.id, "gmsl-margin-dev-fake-2");
    EXPECT_EQ(fake.session.interfaceType, ZnCameraInterfaceType::usb);
    EXPECT_TRUE(fake.target.isGmslCamera);

    test::await(preparer_.prepare(demo));
    EXPECT_TRUE(log_.find(QStringLiteral("Replacing developer fake GMSL margin camera")));
    EXPECT_EQ(store_->preparedRows().size(), 1);

    test::await(preparer_.releaseAll());
    EXPECT_TRUE(store_->preparedRows().isEmpty());
    EXPECT_TRUE(gateway_->calls.isEmpty()) << "demonstration cameras never reach the SDK";
}

TEST_F(GmslMarginPreparerTest, ReleasingGoesThroughEveryStepEvenWhenOneFails) {
    test::await(preparer_.prepare(
        test::discovered(0, QStringLiteral("GM2-AR0233-C"), QStringLiteral("/dev/video4"))));
    test::await(preparer_.prepare(
        test::discovered(1, QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"))));
    // Set only after both cameras are prepared, so the refusal affects the releases alone.
    gateway_->failClose = true;
    gateway_->calls.clear();
    // Releasing a path that was never prepared does nothing and raises no error.
    test::await(preparer_.releaseDevicePath(QStringLiteral("/dev/nothing")));
    EXPECT_TRUE(gateway_->calls.isEmpty());
    test::await(preparer_.releaseAll());
    // Release still follows the refused close, and the second camera is still handled after the
    // first one's trouble.
    EXPECT_EQ(gateway_->calls,
              (QStringList{"stop 101", "close 101", "release 101", "stop 102", "close 102", "release 102"}));
    EXPECT_TRUE(gateway_->liveHandles.isEmpty());
    const auto warnings = log_.withMessage(
        QStringLiteral("closeCamera failed while releasing GMSL margin camera: Exception: close refused"));
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].level, LogLevel::warning);
    EXPECT_EQ(warnings[0].value(QStringLiteral("handle")), QVariant(101));
    // The stored session is dropped even though its close failed, so no dead handle can be looked
    // up again.
    EXPECT_FALSE(preparer_.getPrepared(QStringLiteral("/dev/video4")));
}

}  // namespace
}  // namespace zv
