/*
 * Supplies the doubles for the local-camera session tests: a camera gateway with scripted answers,
 * an orchestrator that notes what it was told to do, and a stream preference held in memory. Tests
 * set public fields before a call and read the recorded calls after it. Gateway calls pass through
 * one private step that records first and throws second, so a failed call is still in the list.
 * The coroutines never wait for anything, so the order of the records is the order of the calls.
 */
#pragma once

#include <map>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "features/local_camera/domain/repositories/local_camera_stream_preference_repository.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_orchestrator.h"
#include "support/local_camera_gateway_stub.h"

namespace zv::test {

// A camera SDK gateway whose answers and failures each test sets; it records every call it gets
// as "method(handle)".
class ScriptedGateway final : public GatewayStub {
public:
    QStringList calls;
    // Method name -> the failure's message; the call throws PlatformException("ERR", message).
    std::map<QString, QString> failures;

    // Each initDevice call returns this same handle, so repeated acquires in one test all work on
    // handle 7.
    int handleValue = 7;
    QString deviceName = QStringLiteral("HZC-AR0234-C");
    QString interfaceType = QStringLiteral("USB");
    // The position matters to the tests: a YUY2 preference selects index 0 and an MJPG preference
    // index 1.
    QList<EncodableMap> formats{fmt(1280, 720, 30, 1), fmt(1920, 1080, 60, 4)};  // YUY2, MJPG
    int speedCode = 3;
    int headerVersion = 2;
    // The fuse ids of the two bootdata maps differ, so the uid of a camera shows which of them was
    // read.
    EncodableMap bootV2{{"headerVersion", 2}, {"sensorFuseId", "a1b2c3"}};
    EncodableMap bootV3{{"headerVersion", 3}, {"sensorFuseId", "ff00"}};
    QString hardwareId = QStringLiteral("vid_2560&pid_c1d4");
    QString uvcFirmware = QStringLiteral("2.1.4");
    QString sensorFirmware = QStringLiteral("1.0.9");
    QString kroaFirmware = QStringLiteral("7.7");
    QString sdkVersion = QStringLiteral("ZantriSDK 3.4.0");

    // Builds one entry in the shape getFormatList returns. It is static so that the default of
    // formats and the test tables can use it without a gateway.
    static EncodableMap fmt(int w, int h, int fps, int code) {
        return EncodableMap{
            {"mediatypeIdx", 0}, {"width", w}, {"height", h}, {"framerate", fps}, {"format", code}};
    }

    int count(const QString& method) const {
        int n = 0;
        // The bracket is part of the match, so a name that begins another one is not counted for
        // it: "start" does not match "startStreaming(7)".
        for (const auto& c : calls) n += c.startsWith(method + QLatin1Char('(')) ? 1 : 0;
        return n;
    }

    QCoro::Task<QStringList> discoverDevices() override { co_return QStringList{}; }
    // Recorded with the device index, while the handle calls are recorded with the handle: index 3
    // gives "initDevice(3)", and opening the result gives "openCamera(7)".
    QCoro::Task<ZnCameraHandle> initDevice(int index) override {
        step(QStringLiteral("initDevice"), index);
        co_return ZnCameraHandle{handleValue};
    }
    QCoro::Task<> openCamera(ZnCameraHandle h) override {
        step(QStringLiteral("openCamera"), h.value);
        co_return;
    }
    QCoro::Task<> closeCamera(ZnCameraHandle h) override {
        step(QStringLiteral("closeCamera"), h.value);
        co_return;
    }
    QCoro::Task<> releaseHandle(ZnCameraHandle h) override {
        step(QStringLiteral("releaseHandle"), h.value);
        co_return;
    }
    QCoro::Task<> startStreaming(ZnCameraHandle h) override {
        step(QStringLiteral("startStreaming"), h.value);
        co_return;
    }
    QCoro::Task<> stopStreaming(ZnCameraHandle h) override {
        step(QStringLiteral("stopStreaming"), h.value);
        co_return;
    }
    QCoro::Task<> setFormat(ZnCameraHandle h, int) override {
        step(QStringLiteral("setFormat"), h.value);
        co_return;
    }
    QCoro::Task<QList<EncodableMap>> getFormatList(ZnCameraHandle h) override {
        step(QStringLiteral("getFormatList"), h.value);
        QList<EncodableMap> copy = formats;
        co_return copy;
    }
    // No coroutine itself: it hands on the task of text(), with the field's value at the time of
    // the call. The getters below work in the same way, so a test can change an answer between two
    // calls.
    QCoro::Task<QString> getDeviceName(ZnCameraHandle h) override {
        return text(QStringLiteral("getDeviceName"), h, deviceName);
    }
    QCoro::Task<QString> getDeviceInterfaceType(ZnCameraHandle h) override {
        return text(QStringLiteral("getDeviceInterfaceType"), h, interfaceType);
    }
    QCoro::Task<int> getUSBDeviceSpeed(ZnCameraHandle h) override {
        return number(QStringLiteral("getUSBDeviceSpeed"), h, speedCode);
    }
    QCoro::Task<QString> getUvcFirmwareVersion(ZnCameraHandle h) override {
        return text(QStringLiteral("getUvcFirmwareVersion"), h, uvcFirmware);
    }
    QCoro::Task<QString> getSensorFirmwareVersion(ZnCameraHandle h) override {
        return text(QStringLiteral("getSensorFirmwareVersion"), h, sensorFirmware);
    }
    QCoro::Task<QString> getKroaFirmwareVersion(ZnCameraHandle h) override {
        return text(QStringLiteral("getKroaFirmwareVersion"), h, kroaFirmware);
    }
    QCoro::Task<QString> getHardwareID(ZnCameraHandle h) override {
        return text(QStringLiteral("getHardwareID"), h, hardwareId);
    }
    QCoro::Task<int> getHeaderVersion(ZnCameraHandle h) override {
        return number(QStringLiteral("getHeaderVersion"), h, headerVersion);
    }
    QCoro::Task<EncodableMap> getBootdataHeaderV2(ZnCameraHandle h) override {
        return map(QStringLiteral("getBootdataHeaderV2"), h, bootV2);
    }
    QCoro::Task<EncodableMap> getBootdataHeaderV3(ZnCameraHandle h) override {
        return map(QStringLiteral("getBootdataHeaderV3"), h, bootV3);
    }
    QCoro::Task<QString> getZantriSDKVersion() override {
        // This call has no handle, so a 0 takes its place and the record reads
        // "getZantriSDKVersion(0)".
        return text(QStringLiteral("getZantriSDKVersion"), {0}, sdkVersion);
    }

private:
    // The record comes before the throw, so tests can count a call that failed. An entry in
    // failures stays until the test removes it and makes each further call of that method fail.
    // The callers are coroutines, so the exception is kept in their task and comes out when it is
    // awaited.
    void step(const QString& method, int arg) {
        calls.append(method + QLatin1Char('(') + QString::number(arg) + QLatin1Char(')'));
        if (auto it = failures.find(method); it != failures.end())
            throw PlatformException(QStringLiteral("ERR"), it->second);
    }
    // The parameters are taken by value so that they live in the coroutine's frame. References to
    // the temporaries of the getters could dangle if the task outlived the call.
    QCoro::Task<QString> text(QString method, ZnCameraHandle h, QString value) {
        step(method, h.value);
        co_return value;
    }
    QCoro::Task<int> number(QString method, ZnCameraHandle h, int value) {
        step(method, h.value);
        co_return value;
    }
    QCoro::Task<EncodableMap> map(QString method, ZnCameraHandle h, EncodableMap value) {
        step(method, h.value);
        co_return value;
    }
};

// An orchestrator that only records which streams it was told to stop.
class RecordingOrchestrator final : public LocalCameraStreamOrchestrator {
public:
    QStringList calls;
    // Makes stopByDevicePath fail from now on. The other methods have no scripted failure.
    bool failStopByDevicePath = false;

    QCoro::Task<> start(LocalCameraStreamRequest, LocalCameraFrameSinkList) override {
        calls.append(QStringLiteral("start"));
        co_return;
    }
    QCoro::Task<> stop(LocalCameraStreamKey) override {
        calls.append(QStringLiteral("stop"));
        co_return;
    }
    QCoro::Task<> stopAll() override {
        calls.append(QStringLiteral("stopAll"));
        co_return;
    }
    QCoro::Task<> stopByDevicePath(QString devicePath) override {
        // Recorded before the failure, like the gateway's calls, so a stop that failed still
        // appears in the list.
        calls.append(QStringLiteral("stopByDevicePath(") + devicePath + QLatin1Char(')'));
        if (failStopByDevicePath) throw StateError(QStringLiteral("worker did not stop"));
        co_return;
    }
    // The remaining methods leave nothing in calls, so a test that compares the whole list is not
    // disturbed by them. The answers are those of an orchestrator with no stream running.
    bool isStreaming(const LocalCameraStreamKey&) const override { return false; }
    QCoro::Task<bool> setPreferDmaBuffer(LocalCameraStreamKey, bool) override { co_return false; }
    void requestRegularFrame(const LocalCameraStreamKey&) override {}
    QCoro::Task<> dispose() override { co_return; }
};

// Keeps the preference in a field that a test can set directly or through save(); the next load()
// returns the latest value.
class FixedPreference final : public LocalCameraStreamPreferenceRepository {
public:
    PreferredStreamFormat value = PreferredStreamFormat::mjpg;
    bool failLoad = false;
    QCoro::Task<PreferredStreamFormat> load() override {
        // The text reaches the tests as "Bad state: store unreadable", since StateError puts its
        // own prefix in front.
        if (failLoad) throw StateError(QStringLiteral("store unreadable"));
        co_return value;
    }
    QCoro::Task<> save(PreferredStreamFormat format) override {
        value = format;
        co_return;
    }
};

}  // namespace zv::test
