/*
 * Runs the camera gateway against a fake SDK that records each call it gets as a line of text, so
 * a test can compare calls, answers and log entries as plain values. The fixture supplies the
 * shared `sdk` fake and the captured `logs`. Answers that matter during construction have to be
 * set before the gateway is built, because its constructor already calls the SDK. The flash tests
 * share one table of cases and one coroutine that reads a stream into a comparable record.
 */
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "local_camera_gateway/gateway_fixture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::await;

// The 5 reappears as the first argument in the expected call texts, such as "setFormat(5,4)", so
// the two have to change together.
const ZnCameraHandle kHandle{5};

using GatewayTest = test::SdkTest;

struct ForwardCase {
    const char* label;
    std::function<QCoro::Task<>(QuorbelDeviceDatasource&)> call;
    QString expectedSdkCall;
};

// Gives tasks with different result types the one type that the case table can hold. The task is
// taken by value, so this coroutine owns it until it finishes. The result is dropped, but an
// exception still comes out of the co_await and reaches the test.
template <class T>
QCoro::Task<> discard(QCoro::Task<T> t) {
    co_await std::move(t);
}

TEST_F(GatewayTest, ForwardsEachOperationToItsSdkMethodWithTheSameArguments) {
    // Expected texts show enum values and hexadecimal arguments as decimal numbers: 0x10 appears
    // as 16, 0x3000 as 12288 and `exposure` as 14. Rows whose gateway method already returns a
    // task without a result need no `discard`.
    const std::vector<ForwardCase> cases{
        {"discover", [](auto& g) { return discard(g.discoverDevices()); }, "discoverCameraDevices()"},
        {"init", [](auto& g) { return discard(g.initDevice(3)); }, "initializeCameraDevice(3)"},
        {"release", [](auto& g) { return g.releaseHandle(kHandle); }, "releaseCameraHandle(5)"},
        {"set format", [](auto& g) { return g.setFormat(kHandle, 4); }, "setFormat(5,4)"},
        {"uvc firmware", [](auto& g) { return discard(g.getUvcFirmwareVersion(kHandle)); },
         "getUSBFirmwareVersion(5)"},
        {"kroa firmware", [](auto& g) { return discard(g.getKroaFirmwareVersion(kHandle)); },
         "getKROAFirmwareVersion(5)"},
        {"uvc get",
         [](auto& g) { return discard(g.getUvcProperty(kHandle, ZnUvcImageProperties::exposure)); },
         "getUVCImageProcessing(5,14)"},
        {"uvc set", [](auto& g) { return g.setUvcProperty(kHandle, ZnUvcImageProperties::focus, 30, 1); },
         "setUVCImageProcessing(5,16,30,1)"},
        {"uvc range",
         [](auto& g) { return discard(g.getUvcPropertyRange(kHandle, ZnUvcImageProperties::gain)); },
         "getUVCImageProcessingRange(5,9)"},
        {"isp get", [](auto& g) { return discard(g.getIspProperty(kHandle, ZnIspImageProperties::denoise)); },
         "getISPImageProcessing(5,14)"},
        {"isp set", [](auto& g) { return g.setIspProperty(kHandle, ZnIspImageProperties::ehdrMode, 2); },
         "setISPImageProcessing(5,22,2)"},
        {"isp range",
         [](auto& g) { return discard(g.getIspPropertyRange(kHandle, ZnIspImageProperties::ehdrRatioMax)); },
         "getISPImageProcessingRange(5,26)"},
        {"isp default", [](auto& g) { return g.setIspPropertiesDefault(kHandle); },
         "setISPImageProcessingDefault(5)"},
        {"osp flag", [](auto& g) { return discard(g.setOSPProfileFlag(kHandle, 2)); },
         "setOSPProfileFlag(5,2)"},
        {"profile", [](auto& g) { return g.loadProfileConfig(kHandle, QStringLiteral("/tmp/p.json")); },
         "loadProfileConfig(5,/tmp/p.json)"},
        {"i2c write",
         [](auto& g) {
             return g.genericI2CWrite(kHandle, 0x10, 2, 0x3000, 2, {10, 86});
         },
         "genericI2CWrite(5,16,2,12288,2,[10 86])"},
        {"i2c read", [](auto& g) { return discard(g.genericI2CRead(kHandle, 0x10, 2, 0x3000, 4)); },
         "genericI2CRead(5,16,2,12288,4)"},
        {"sensor write", [](auto& g) { return g.sensorRegisterWrite(kHandle, 1, 0x3000, 7); },
         "sensorRegisterWrite(5,1,12288,7)"},
        {"ap1302 write", [](auto& g) { return g.ap1302I2CWrite(kHandle, 0x0010, 613); },
         "ap1302I2CWrite(5,16,613)"},
        {"zantri check value", [](auto& g) { return discard(g.isZantriCameraFunction()(kHandle)); },
         "isZantriCamera(5)"},
    };
    for (const auto& c : cases) {
        // The fake is shared by all rows, so calls left by the previous row have to go first.
        sdk->calls.clear();
        QuorbelDeviceDatasourceImpl gateway;
        // Building the gateway records its own log level request. Taking it out leaves just what
        // the operation under test sent.
        sdk->calls.removeAll(QStringLiteral("setLogLevel(2)"));
        await(c.call(gateway));
        // The whole list is compared, so an operation that calls the SDK twice, or makes an extra
        // call, fails as well as one with wrong arguments.
        EXPECT_EQ(sdk->calls, QStringList{c.expectedSdkCall}) << c.label;
    }
}

TEST_F(GatewayTest, ConstructionRequestsInfoLevelLogging) {
    QuorbelDeviceDatasourceImpl gateway;
    // Nothing is awaited here: the request must already be recorded when the constructor returns.
    EXPECT_EQ(sdk->calls, QStringList{QStringLiteral("setLogLevel(2)")});
    // Compares addresses, so the gateway has to use the shared SDK instance itself and not an
    // equal copy.
    EXPECT_EQ(&gateway.sdk(), &ZantriSDK::instance());
}

TEST_F(GatewayTest, RejectedIndexGivesTheSdksValueAndTheFollowingOpenFails) {
    // Both answers are negative because the refusal shows in two steps: `initDevice` hands -3 back
    // as an ordinary handle value without throwing, and only `openCamera` turns its result into an
    // exception.
    sdk->initAnswer = -3;
    sdk->openResult = -3;
    QuorbelDeviceDatasourceImpl gateway;
    const ZnCameraHandle handle = await(gateway.initDevice(9));
    EXPECT_EQ(handle.value, -3);
    try {
        await(gateway.openCamera(handle));
        // Without this line a gateway that swallowed the error would pass, since the checks in the
        // catch block would not run.
        FAIL() << "open must fail";
    } catch (const PlainException& e) {
        // The facade's own text, not rewrapped by the gateway.
        EXPECT_EQ(errorText(e), QStringLiteral("Exception: Failed to open camera (code: -3)"));
    }
}

TEST_F(GatewayTest, ChannelErrorsReachTheCallerUnchanged) {
    sdk->discoveryError = PlatformException(QStringLiteral("TIMEOUT"), QStringLiteral("no answer"));
    QuorbelDeviceDatasourceImpl gateway;
    try {
        await(gateway.discoverDevices());
        FAIL() << "discovery must fail";
    } catch (const PlatformException& e) {
        // The handler names the exact type and then checks the code, so an error wrapped in
        // another type escapes it and fails the test. The exception was made from two values, and
        // its text prints null for the other two.
        EXPECT_EQ(e.code(), QStringLiteral("TIMEOUT"));
        EXPECT_EQ(errorText(e), QStringLiteral("PlatformException(TIMEOUT, no answer, null, null)"));
    }
}

TEST_F(GatewayTest, FailedLogLevelRequestIsOnlyAWarning) {
    sdk->setLogLevelError = PlatformException(QStringLiteral("E"), QStringLiteral("refused"));
    QuorbelDeviceDatasourceImpl gateway;  // must not throw
    // A constructor cannot co_await, so the refusal may be handled only after it has returned.
    // Settling lets that work finish before the log is read.
    test::settle();
    const auto entries = logs.withTag(QStringLiteral("ZantriSDK"));
    // Stops the test here if the entry is missing, since the checks below index into the list.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::warning);
    EXPECT_EQ(
        entries[0].message,
        QStringLiteral("Failed to set SDK log level to INFO: PlatformException(E, refused, null, null)"));
}

TEST_F(GatewayTest, SdkLogLinesAreForwardedAtTheMatchingLevel) {
    struct Case {
        ZnLogLevel sdkLevel;
        std::optional<LogLevel> expected;  // none: no entry reaches the log
    };
    // trace and debug are written at debug level, below the logger's minimum.
    const std::vector<Case> cases{
        {ZnLogLevel::trace, std::nullopt},    {ZnLogLevel::debug, std::nullopt},
        {ZnLogLevel::info, LogLevel::info},   {ZnLogLevel::warn, LogLevel::warning},
        {ZnLogLevel::error, LogLevel::error}, {ZnLogLevel::critical, LogLevel::error},
        {ZnLogLevel::off, std::nullopt},
    };
    QuorbelDeviceDatasourceImpl gateway;
    for (const auto& c : cases) {
        logs.clear();
        // The log is read straight after the signal with no settling between, so forwarding has to
        // happen within the emit.
        emit sdk->logStream.messageAdded(ZnSdkLogMessage{c.sdkLevel, QStringLiteral("sensor says hi")});
        const auto entries = logs.withTag(QStringLiteral("ZantriSDK"));
        if (!c.expected) {
            EXPECT_TRUE(entries.empty()) << znName(c.sdkLevel).toStdString();
            continue;
        }
        ASSERT_EQ(entries.size(), 1u) << znName(c.sdkLevel).toStdString();
        EXPECT_EQ(entries[0].level, *c.expected);
        EXPECT_EQ(entries[0].message, QStringLiteral("sensor says hi"));
        EXPECT_FALSE(entries[0].error.has_value());
        // The SDK's own level travels as data beside the message. It is what still tells
        // `critical` from `error` once both are logged as error.
        ASSERT_TRUE(entries[0].data.has_value());
        ASSERT_EQ(entries[0].data->size(), 1u);
        EXPECT_EQ(entries[0].data->at(0).first, QStringLiteral("sdkLogLevel"));
        EXPECT_EQ(entries[0].data->at(0).second.toString(), znName(c.sdkLevel));
    }
}

TEST_F(GatewayTest, DisposingTheContainerEndsLogForwarding) {
    // Held by pointer so that the test can destroy the container halfway through.
    auto container = std::make_unique<ProviderContainer>();
    // The deleter does nothing because the SDK instance is not the container's to own; a normal
    // deleter would destroy it on `reset`.
    container->overrideWith(zantriSdkProvider,
                            std::shared_ptr<ZantriSDK>(&ZantriSDK::instance(), [](ZantriSDK*) {}));
    auto& gateway = container->read(quorbelDeviceDatasourceProvider);
    EXPECT_EQ(&container->read(quorbelDeviceDatasourceProvider), &gateway);  // one per container

    // Proves that forwarding worked while the container lived, so the silence afterwards means
    // something.
    emit sdk->logStream.messageAdded(ZnSdkLogMessage{ZnLogLevel::error, QStringLiteral("before")});
    // Destroys the gateway along with the container, so the `gateway` reference must not be used
    // past this point.
    container.reset();
    emit sdk->logStream.messageAdded(ZnSdkLogMessage{ZnLogLevel::error, QStringLiteral("after")});

    const auto entries = logs.withTag(QStringLiteral("ZantriSDK"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, QStringLiteral("before"));
}

// ---- firmware flash streams ----

struct Collected {
    QList<int> values;
    std::optional<QString> error;
    // Counted apart from `error`, which keeps just the last text, so a stream that reports a
    // failure twice is noticed.
    int errors = 0;
    // Stays false when the read limit runs out first, which tells a stream that ended from one
    // that never does.
    bool ended = false;
};

// Reads the stream to its end; after an error keeps reading to prove the stream then ends.
QCoro::Task<Collected> collect(EventStream<int> stream) {
    Collected c;
    // The limit counts values and errors alike and keeps a stream that fails on every read from
    // hanging the test. A good flash with three values needs four reads, the last one giving the
    // empty end marker.
    for (int guard = 0; guard < 100; ++guard) {
        try {
            auto v = co_await stream.next();
            if (!v) {
                c.ended = true;
                break;
            }
            c.values.append(*v);
        } catch (const std::exception& e) {
            // There is no break here: reading goes on, and the next read has to report the end.
            ++c.errors;
            c.error = errorText(e);
        }
    }
    co_return c;
}

struct FlashCase {
    const char* label;
    std::function<EventStream<int>(QuorbelDeviceDatasource&)> start;
    QString expectedSdkCall;
    // When empty, the text is not compared and the test checks just that one error came.
    QString failureText;
};

const std::vector<FlashCase>& flashCases() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. The -4 in the failure texts is the result that the failing test passes to
    // `finishFlash`.
    static const std::vector<FlashCase> cases{
        {"sensor", [](auto& g) { return g.flashSensorFirmware(kHandle, QStringLiteral("/fw/s.bin")); },
         "upgradeSensorFW(5,/fw/s.bin)", "Exception: Failed to upgrade sensor firmware (code: -4)"},
        {"fx3", [](auto& g) { return g.flashFX3Firmware(kHandle, 1, QStringLiteral("/fw/f.img")); },
         "upgradeFX3FW(5,1,/fw/f.img)", "Exception: Failed to upgrade FX3 firmware (code: -4)"},
        {"program mode",
         [](auto& g) { return g.upgradeUSBFirmwareWithProgramMode(kHandle, 2, QStringLiteral("/fw/u.img")); },
         "upgradeUSBFirmwareWithProgramMode(5,2,/fw/u.img)", ""},
    };
    return cases;
}

TEST_F(GatewayTest, FlashStartsAtTheCallAndBuffersProgressUntilListened) {
    for (const auto& c : flashCases()) {
        sdk->calls.clear();
        QuorbelDeviceDatasourceImpl gateway;
        EventStream<int> stream = c.start(gateway);
        // Checked before the stream is read, so a flash that started only on the first read would
        // fail. `contains` is used because the constructor's log level request is in the list too.
        EXPECT_TRUE(sdk->calls.contains(c.expectedSdkCall)) << c.label;

        // Progress arrives before anyone listens.
        sdk->flashProgress(5);
        sdk->flashProgress(40);
        sdk->flashProgress(100);
        // The successful result also comes before any reader, so the end has to queue behind the
        // three values and not replace them.
        sdk->finishFlash(0);
        test::settle();
        const Collected got = await(collect(stream));
        EXPECT_EQ(got.values, (QList<int>{5, 40, 100})) << c.label;
        EXPECT_EQ(got.errors, 0) << c.label;
        EXPECT_TRUE(got.ended) << c.label;

        // Late progress after the end is dropped, not an error.
        sdk->flashProgress(7);
    }
}

TEST_F(GatewayTest, FailedFlashEndsWithExactlyOneErrorAfterTheProgressSoFar) {
    for (const auto& c : flashCases()) {
        QuorbelDeviceDatasourceImpl gateway;
        EventStream<int> stream = c.start(gateway);
        sdk->flashProgress(10);
        sdk->flashProgress(20);
        // The failure is known before reading starts, yet 10 and 20 must still come out ahead of
        // the error.
        sdk->finishFlash(-4);
        const Collected got = await(collect(stream));
        EXPECT_EQ(got.values, (QList<int>{10, 20})) << c.label;
        EXPECT_EQ(got.errors, 1) << c.label;
        EXPECT_TRUE(got.ended) << c.label;
        if (!c.failureText.isEmpty()) {
            EXPECT_EQ(got.error, c.failureText) << c.label;
        }
    }
}

TEST_F(GatewayTest, FlashRefusedAtOnceYieldsOneErrorThenTheEnd) {
    // The flash gets its result as it starts, with no `finishFlash` call, and the reader must
    // still see the error although it begins later. The -9 returns in the error text.
    sdk->immediateFlashResult = -9;
    QuorbelDeviceDatasourceImpl gateway;
    const Collected got = await(collect(gateway.flashSensorFirmware(kHandle, QStringLiteral("/fw/s.bin"))));
    EXPECT_TRUE(got.values.isEmpty());
    EXPECT_EQ(got.errors, 1);
    EXPECT_EQ(got.error, QStringLiteral("Exception: Failed to upgrade sensor firmware (code: -9)"));
    EXPECT_TRUE(got.ended);
}

}  // namespace
}  // namespace zv
