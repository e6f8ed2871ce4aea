/*
 * Sends text register commands through the I2C controller and the real gateway to a simulated SDK
 * plug-in, then compares the result text and the log. SetUp loads the plug-in from scenarioJson,
 * opens the MIPI camera through the gateway and stores it as the main session, the camera the
 * commands run on. Derived fixtures replace scenarioJson in their constructors; this works because
 * googletest calls SetUp only after the whole fixture is constructed.
 */
#include <memory>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/presentation/providers/i2c_controller.h"
#include "local_camera_i2c/i2c_fake_gateway.h"
#include "support/log_capture.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv {
namespace {

// Register commands on the MIPI camera of the simulated SDK plug-in, through the real gateway.
class SimulatedSdkI2CTest : public ::testing::Test {
protected:
    // The host override comes before the first read of the gateway, so that the gateway is built
    // on the plug-in loaded here. A failed ASSERT in here skips the test body, but TearDown still
    // runs.
    void SetUp() override {
        const QString loadError = test::loadSimulatedSdk(*host, dir, scenarioJson);
        ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
        container.overrideWith(pluginHostProvider, host);
        gateway = container.readShared(quorbelDeviceDatasourceProvider);

        const QStringList devices = test::await(gateway->discoverDevices());
        // initDevice takes the position in the discovered list. indexOf gives -1 for a missing
        // name, which the next check turns into a failure that lists what was found.
        const int index = int(devices.indexOf(QStringLiteral("AP1302-AR0830-C (/dev/video2)")));
        ASSERT_GE(index, 0) << devices.join(QStringLiteral("; ")).toStdString();
        handle = test::await(gateway->initDevice(index));
        ASSERT_TRUE(handle.isValid());
        test::await(gateway->openCamera(handle));
        // The session carries the handle that the plug-in gave out, not the default 7 of the fake
        // gateway's fixture, so commands address the camera opened above.
        container.read(localCameraMainSessionStoreProvider).mainLocalSession =
            test::mipiSession(QStringLiteral("/dev/video2"), handle.value);
    }
    // The container is disposed while the plug-in is still up, so what was built on the host can
    // still reach it as it goes.
    void TearDown() override {
        container.disposeAll();
        host->shutdown();
    }

    I2CController& controller() { return container.read(i2cControllerProvider); }

    QByteArray scenarioJson = R"({"timing": {"openMs": 1}})";
    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    ProviderContainer container;
    std::shared_ptr<QuorbelDeviceDatasource> gateway;
    ZnCameraHandle handle;
};

// Each write is followed by a read of the same register, so a value has to survive the trip to the
// plug-in and back. The echo keeps the typed case ("ar"), while 0x55 comes back padded to four
// digits as 0x0055 and the three generic bytes as the six digits 0x0A5601.
TEST_F(SimulatedSdkI2CTest, WritesAreReadBackOnEveryRegisterKind) {
    test::await(
        controller().executeCommand(QStringLiteral("AW, 0x0000, 0xBEEF\n"
                                                   "ar, 0x0000\n"
                                                   "SW, 0, 0x3000, 0x55\n"
                                                   "SR, 0, 0x3000\n"
                                                   "GW, 0x10, 2, 0x3000, 3, 0x0A5601\n"
                                                   "GR, 0x10, 2, 0x3000, 3")));
    EXPECT_EQ(controller().state().lastError, QString());
    EXPECT_EQ(controller().state().lastResult.split('\n'),
              (QStringList{"AW, 0x0000, 0xBEEF -> SUCCESS;", "ar, 0x0000 -> TRUE, 0xBEEF;",
                           "SW, 0, 0x3000, 0x55 -> SUCCESS;", "SR, 0, 0x3000 -> TRUE, 0x0055;",
                           "GW, 0x10, 2, 0x3000, 3, 0x0A5601 -> SUCCESS;",
                           "GR, 0x10, 2, 0x3000, 3 -> TRUE, 0x0A5601;"}));
}

// The first AP1302 read is refused by the SDK (the code kept for an I2C NACK).
class SimulatedSdkI2CRefusalTest : public SimulatedSdkI2CTest {
protected:
    // Assigning replaces the whole scenario, so openMs is repeated. With "times" at 1 the fault is
    // used up by the first AR, and the second AR reads the register normally.
    SimulatedSdkI2CRefusalTest() {
        scenarioJson =
            R"({"timing": {"openMs": 1}, "faults": {"ap1302I2CRead": {"answer": {"result": -8}, "times": 1}}})";
    }
};

TEST_F(SimulatedSdkI2CRefusalTest, ARefusalOfTheSdkFailsOnlyThatLine) {
    test::LogCapture log;
    // The write gives the register a known value other than zero, so the last line proves that the
    // script went on after the refusal.
    test::await(controller().executeCommand(QStringLiteral("AW, 0x0010, 0x1234\nAR, 0x0010\nAR, 0x0010")));
    EXPECT_EQ(controller().state().lastResult,
              QStringLiteral("AW, 0x0010, 0x1234 -> SUCCESS;\n"
                             "AR, 0x0010 -> FALSE; camera error: AP1302 I2C Read failed with code: -8\n"
                             "AR, 0x0010 -> TRUE, 0x1234;"));
    const auto failures = log.withPrefix(QStringLiteral("Command failed: "));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].message.contains(QStringLiteral("-8"))) << failures[0].message.toStdString();
}

// The SDK leaves the register reads unanswered: the lines fail instead of showing a value of 0.
class SimulatedSdkI2CMissingAnswerTest : public SimulatedSdkI2CTest {
protected:
    // There is no "times" here, so the fault does not run out after the first read.
    SimulatedSdkI2CMissingAnswerTest() {
        scenarioJson = R"({"timing": {"openMs": 1}, "faults": {"ap1302I2CRead": {"missing": true},
                           "sensorRegisterRead": {"missing": true}, "genericI2CRead": {"missing": true}}})";
    }
};

TEST_F(SimulatedSdkI2CMissingAnswerTest, AMissingAnswerFailsTheRead) {
    test::LogCapture log;
    test::await(
        controller().executeCommand(QStringLiteral("AR, 0x0000\nSR, 0, 0x3000\nGR, 0x10, 2, 0x3000, 2")));
    EXPECT_EQ(
        controller().state().lastResult,
        QStringLiteral("AR, 0x0000 -> FALSE; camera error: AP1302 I2C Read returned no answer\n"
                       "SR, 0, 0x3000 -> FALSE; camera error: Sensor Register Read returned no answer\n"
                       "GR, 0x10, 2, 0x3000, 2 -> FALSE; camera error: Generic I2C Read returned no answer"));
    // The same failure is worded differently in two places: the result line says "camera error: ",
    // the log entry "Exception: ".
    const auto failures = log.withPrefix(QStringLiteral("Command failed: "));
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[0].message,
              QStringLiteral("Command failed: Exception: AP1302 I2C Read returned no answer"));
    EXPECT_EQ(failures[1].message,
              QStringLiteral("Command failed: Exception: Sensor Register Read returned no answer"));
    EXPECT_EQ(failures[2].message,
              QStringLiteral("Command failed: Exception: Generic I2C Read returned no answer"));
}

}  // namespace
}  // namespace zv
