/*
 * Drives the session factory, the boot-data reader and the handle lease against a simulated SDK
 * plug-in loaded into a real PluginHost. A test takes a camera through the container's gateway,
 * lets the code under test give it back, then asks the plug-in directly what it still knows about
 * the handle number. The fixture shares one host between the container and those direct questions,
 * so the answers do not depend on the gateway's own view. Set-up loads the plug-in, overrides the
 * host provider, then reads the gateway; tear-down goes the other way.
 */
#include <memory>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/local_camera/data/services/local_camera_handle_lease.h"
#include "features/local_camera/data/services/local_camera_main_session_factory_impl.h"
#include "features/local_camera/di/bootdata_providers.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/domain/exceptions/local_camera_exceptions.h"
#include "local_camera_session/scripted_gateway.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv {
namespace {

// The session services over the simulated SDK plug-in, through the real plug-in host.
class SimulatedSdkSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString loadError = test::loadSimulatedSdk(*host, dir, R"({"timing": {"openMs": 1}})");
        // A fatal failure here leaves gateway and factory null; gtest then skips the test body but
        // still runs TearDown, which has to cope with the null factory.
        ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
        // The override comes before the first read, so the gateway is resolved in a container that
        // already hands out the host with the simulated plug-in.
        container.overrideWith(pluginHostProvider, host);
        gateway = &container.read(quorbelDeviceDatasourceProvider);
        test::await(gateway->discoverDevices());
        factory = std::make_unique<LocalCameraMainSessionFactoryImpl>(*gateway, *preference, *orchestrator);
    }
    void TearDown() override {
        factory.reset();  // it borrows the container's gateway
        container.disposeAll();
        host->shutdown();
    }

    // The simulated SDK's own answer for a call on the handle (-1: unknown handle, -4: not open).
    int rawAnswer(const char* method, int handle) {
        // Goes straight to the host, past the gateway, so it keeps working after the container is
        // disposed. A reply that is not an int32 becomes -999, which equals none of the codes the
        // tests expect (0 and -1).
        const EncodableValue v = test::await(host->invokeMethod(
            QStringLiteral("zantrisdk"), QString::fromLatin1(method), EncodableValue(handle)));
        return v.isInt32() ? *v.getIf<int32_t>() : -999;
    }

    // Members are destroyed in reverse order, so the directory prepared for the plug-in outlives
    // the host that loaded from it.
    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    ProviderContainer container;
    // Borrowed from the container: dangling once disposeAll has run.
    QuorbelDeviceDatasource* gateway = nullptr;
    std::shared_ptr<test::FixedPreference> preference = std::make_shared<test::FixedPreference>();
    std::shared_ptr<test::RecordingOrchestrator> orchestrator =
        std::make_shared<test::RecordingOrchestrator>();
    std::unique_ptr<LocalCameraMainSessionFactoryImpl> factory;
};

TEST_F(SimulatedSdkSessionTest, AcquireOpensTheCameraAndReleaseHandsTheHandleBack) {
    const auto main =
        test::await(factory->acquireMainSession({"HZC", "/dev/video0", 0, "HZC-AR0234-C (/dev/video0)"}));
    // The reference form of dynamic_cast throws std::bad_cast for another camera type, so the
    // checks below cannot run on the wrong one.
    const auto& usb = dynamic_cast<const UsbLocalCamera&>(main.camera());
    EXPECT_EQ(usb.name(), QStringLiteral("HZC-AR0234-C"));
    EXPECT_EQ(usb.usbSpeed(), ZnUsbDeviceSpeed::superSpeed);
    EXPECT_EQ(usb.uid(), QStringLiteral("A1B2C3D4E5F60718"));
    EXPECT_EQ(usb.vendorId(), QStringLiteral("2560"));
    EXPECT_EQ(usb.productId(), QStringLiteral("C1D4"));
    EXPECT_TRUE(usb.selectedFormat().has_value());
    // Copied out before the release, because the number is needed afterwards to ask the SDK about
    // it.
    const int handle = main.session().handle.value;

    // Open: the SDK accepts a stream start on it.
    EXPECT_EQ(rawAnswer("startStreaming", handle), 0);
    test::await(factory->releaseMainSession(main.session(), LocalCameraStreamStopReason::sessionReleased));
    // The whole list is compared, so a second stop, or one addressed in another way, would fail
    // too.
    EXPECT_EQ(orchestrator->calls, QStringList{"stopByDevicePath(/dev/video0)"});
    // The code separates released from merely closed: -4 would mean the SDK still knows the
    // handle.
    EXPECT_EQ(rawAnswer("closeCamera", handle), -1) << "the handle was released";
}

TEST_F(SimulatedSdkSessionTest, ACameraWithoutFormatsIsRefusedAndItsHandleReleased) {
    try {
        test::await(factory->acquireMainSession({"Boot", "/dev/video10", 5, "UnknownBoot (/dev/video10)"}));
        // FAIL returns from the test body, so the handle arithmetic below runs only after the
        // expected exception was caught.
        FAIL() << "a boot-loader device has nothing to stream";
    } catch (const CameraFormatUnavailableException& e) {
        EXPECT_EQ(e.name(), QStringLiteral("UnknownBoot"));
    }
    // Handles are numbered in order: the refused one is the one before the next.
    const ZnCameraHandle next = test::await(gateway->initDevice(5));
    // If the refused camera got handle 1, next is 2 and this asks about 1. The answer -1 means the
    // factory released it on the error path, not just closed it.
    EXPECT_EQ(rawAnswer("closeCamera", next.value - 1), -1);
    // The probing handle was initialised but not opened, so releasing it is enough to leave
    // nothing behind.
    EXPECT_EQ(rawAnswer("releaseCameraHandle", next.value), 0);
}

TEST_F(SimulatedSdkSessionTest, BootdataOfAVersion3CameraComesWithItsLensIdAsText) {
    const auto main =
        test::await(factory->acquireMainSession({"AP", "/dev/video2", 1, "AP1302-AR0830-C (/dev/video2)"}));
    EXPECT_NE(dynamic_cast<const MipiLocalCamera*>(&main.camera()), nullptr);
    const auto snapshot = test::await(container.read(localCameraBootdataReaderProvider).load(main.session()));
    EXPECT_EQ(snapshot.headerVersion, 3);
    ASSERT_TRUE(snapshot.bootdata.has_value());
    const EncodableValue* lens = snapshot.bootdata->find("lensId");
    // Fatal, because the next check dereferences the pointer.
    ASSERT_NE(lens, nullptr);
    EXPECT_TRUE(lens->isString()) << embedder::debugString(*lens);
    test::await(factory->releaseMainSession(main.session(), LocalCameraStreamStopReason::sessionReleased));
}

TEST_F(SimulatedSdkSessionTest, ALeaseEndedAfterItsContainerIsDisposedStillHandsTheHandleBack) {
    const ZnCameraHandle handle = test::await(gateway->initDevice(0));
    ASSERT_TRUE(handle.isValid());
    // Opened first, so that close() has an open camera to give back and not just an initialised
    // handle.
    test::await(gateway->openCamera(handle));
    LocalCameraHandleLease lease(*gateway, handle);
    // The factory holds a reference to the gateway, so it goes before the container that owns the
    // gateway.
    factory.reset();
    container.disposeAll();  // the gateway the lease was made from is gone
    gateway = nullptr;

    // The lease has to reach the SDK without the gateway object it was built from. The host is
    // still alive through the fixture's own shared_ptr, so both this call and the question after
    // it have a plug-in to answer them.
    test::await(lease.close());
    EXPECT_EQ(rawAnswer("closeCamera", handle.value), -1) << "the handle was released";
}

}  // namespace
}  // namespace zv
