#pragma once

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_orchestrator.h"

namespace zv::test {

// A gateway that records setFormat and getHeaderVersion as "method(handle[,index])". Its
// getHeaderVersion answers a value, fails with a given error, or hangs until released.
class FormatGateway final : public QuorbelDeviceDatasource {
public:
    QStringList calls;
    std::exception_ptr setFormatFailure;
    int headerVersion = 2;
    std::exception_ptr headerFailure;
    bool headerHangs = false;

    // Lets a hanging getHeaderVersion answer headerVersion.
    void releaseHang() { gate_.start(0); }

    QCoro::Task<> setFormat(ZnCameraHandle h, int index) override {
        calls.append(QStringLiteral("setFormat(%1,%2)").arg(h.value).arg(index));
        if (setFormatFailure) std::rethrow_exception(setFormatFailure);
        co_return;
    }
    QCoro::Task<int> getHeaderVersion(ZnCameraHandle h) override {
        calls.append(QStringLiteral("getHeaderVersion(%1)").arg(h.value));
        if (headerFailure) std::rethrow_exception(headerFailure);
        if (headerHangs) {
            // Far beyond any limit a test uses; releaseHang() fires it at once.
            gate_.setSingleShot(true);
            gate_.start(std::chrono::hours(1));
            co_await gate_;
            calls.append(QStringLiteral("getHeaderVersion answered late"));
        }
        co_return headerVersion;
    }

    ZantriSDK& sdk() const override { throw unused(); }
    QCoro::Task<QStringList> discoverDevices() override { throw unused(); }
    QCoro::Task<ZnCameraHandle> initDevice(int) override { throw unused(); }
    QCoro::Task<> openCamera(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<> closeCamera(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<> releaseHandle(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<> startStreaming(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<> stopStreaming(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<QList<EncodableMap>> getFormatList(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<QString> getDeviceName(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<QString> getDeviceInterfaceType(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<int> getUSBDeviceSpeed(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<QString> getUvcFirmwareVersion(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<QString> getSensorFirmwareVersion(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<QString> getKroaFirmwareVersion(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<QString> getHardwareID(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<EncodableMap> getBootdataHeaderV2(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<EncodableMap> getBootdataHeaderV3(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<QString> getOSPProfileConfig(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<int> getOSPProfileFlag(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<int> setOSPProfileFlag(ZnCameraHandle, int) override { throw unused(); }
    QCoro::Task<> loadProfileConfig(ZnCameraHandle, QString) override { throw unused(); }
    QCoro::Task<> activateProfileImageProcessing(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<QMap<QString, int>> getUvcProperty(ZnCameraHandle, ZnUvcImageProperties) override { throw unused(); }
    QCoro::Task<> setUvcProperty(ZnCameraHandle, ZnUvcImageProperties, int, int) override { throw unused(); }
    QCoro::Task<QMap<QString, int>> getUvcPropertyRange(ZnCameraHandle, ZnUvcImageProperties) override {
        throw unused();
    }
    QCoro::Task<QMap<QString, int>> getIspProperty(ZnCameraHandle, ZnIspImageProperties) override { throw unused(); }
    QCoro::Task<> setIspProperty(ZnCameraHandle, ZnIspImageProperties, int) override { throw unused(); }
    QCoro::Task<QMap<QString, int>> getIspPropertyRange(ZnCameraHandle, ZnIspImageProperties) override {
        throw unused();
    }
    QCoro::Task<> setIspPropertiesDefault(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<int> getCurrentGain(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<int> getCurrentExposure(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<ZnImuIspu> getISPUData(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<> resetUVC(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<int> checkMcuType(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<EncodableMap> checkProduct(ZnCameraHandle) override { throw unused(); }
    QCoro::Task<bool> isZantriCamera(ZnCameraHandle) override { throw unused(); }
    IsZantriCameraFunction isZantriCameraFunction() override { throw unused(); }
    QCoro::Task<QList<int>> genericI2CRead(ZnCameraHandle, int, int, int, int) override { throw unused(); }
    QCoro::Task<> genericI2CWrite(ZnCameraHandle, int, int, int, int, QList<int>) override { throw unused(); }
    QCoro::Task<int> sensorRegisterRead(ZnCameraHandle, int, int) override { throw unused(); }
    QCoro::Task<> sensorRegisterWrite(ZnCameraHandle, int, int, int) override { throw unused(); }
    QCoro::Task<int> ap1302I2CRead(ZnCameraHandle, int) override { throw unused(); }
    QCoro::Task<> ap1302I2CWrite(ZnCameraHandle, int, int) override { throw unused(); }
    QCoro::Task<QString> getZantriSDKVersion() override { throw unused(); }
    EventStream<int> flashSensorFirmware(ZnCameraHandle, QString) override { throw unused(); }
    EventStream<int> flashFX3Firmware(ZnCameraHandle, int, QString) override { throw unused(); }
    EventStream<int> upgradeUSBFirmwareWithProgramMode(ZnCameraHandle, int, QString) override { throw unused(); }
    void dispose() override {}

private:
    static StateError unused() { return StateError(QStringLiteral("not used by the format change")); }
    QTimer gate_;
};

// An orchestrator whose only answer that matters is whether one key streams.
class StreamingOrchestrator final : public LocalCameraStreamOrchestrator {
public:
    std::optional<LocalCameraStreamKey> streamingKey;
    mutable std::vector<LocalCameraStreamKey> asked;

    bool isStreaming(const LocalCameraStreamKey& key) const override {
        asked.push_back(key);
        return streamingKey && *streamingKey == key;
    }
    QCoro::Task<> start(LocalCameraStreamRequest, LocalCameraFrameSinkList) override { throw unused(); }
    QCoro::Task<> stop(LocalCameraStreamKey) override { throw unused(); }
    QCoro::Task<> stopAll() override { throw unused(); }
    QCoro::Task<> stopByDevicePath(QString) override { throw unused(); }
    QCoro::Task<bool> setPreferDmaBuffer(LocalCameraStreamKey, bool) override { throw unused(); }
    void requestRegularFrame(const LocalCameraStreamKey&) override { throw unused(); }
    QCoro::Task<> dispose() override { co_return; }

private:
    static StateError unused() { return StateError(QStringLiteral("not used by the format change")); }
};

// Every event a bus delivers while this object lives.
class EventCollector {
public:
    explicit EventCollector(EventBus& bus) {
        bus.on<BaseEvent>(&context_, [this](std::shared_ptr<const BaseEvent> e) { events.push_back(std::move(e)); });
    }
    template <class T>
    std::vector<std::shared_ptr<const T>> of() const {
        std::vector<std::shared_ptr<const T>> out;
        for (const auto& e : events) {
            if (auto typed = std::dynamic_pointer_cast<const T>(e)) out.push_back(typed);
        }
        return out;
    }
    std::vector<std::shared_ptr<const BaseEvent>> events;

private:
    QObject context_;
};

// What the application logged while this object lives.
class LogRecorder {
public:
    struct Entry {
        QString message;
        QString tag;
        LogLevel level;
        std::optional<QString> error;
        std::optional<LogData> data;
    };
    LogRecorder() {
        AppLogger::instance().setDeveloperLog([this](const LogEntry& e) {
            entries.push_back({e.message(), e.tag(), e.level(), e.error(), e.data()});
        });
    }
    ~LogRecorder() { AppLogger::instance().setDeveloperLog({}); }
    std::vector<Entry> withMessage(const QString& message) const {
        std::vector<Entry> out;
        for (const auto& e : entries) {
            if (e.message == message) out.push_back(e);
        }
        return out;
    }
    std::vector<Entry> entries;
};

// The keys of a log entry's data, in their order.
inline QStringList dataKeys(const std::optional<LogData>& data) {
    QStringList keys;
    if (data) {
        for (const auto& [k, v] : *data) keys.append(k);
    }
    return keys;
}

inline QVariant dataValue(const std::optional<LogData>& data, const QString& key) {
    if (data) {
        for (const auto& [k, v] : *data) {
            if (k == key) return v;
        }
    }
    return {};
}

}  // namespace zv::test
