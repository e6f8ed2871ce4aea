/*
 * Replaces the camera gateway and the firmware repository with in-memory fakes, so that a test
 * decides what cameras exist, what calls answer and when slow ones finish. The test fills the
 * tables and flags first, runs the code under test, then releases held calls or ends flashes and
 * checks the logs and counters. On the gateway side a discovery index becomes a handle in
 * initDevice, and later lookups go from the handle back to the index and its scripted camera. On
 * the repository side a flash is a progress stream of which the caller and the fake each hold a
 * copy, so what the test adds through finish reaches the caller.
 */
#pragma once

#include <memory>
#include <optional>

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/async/event_stream.h"
#include "core/errors/app_errors.h"
#include "features/firmware_management/domain/repositories/firmware_repository.h"
#include "features/multi_firmwares_update/domain/entities/multi_firmware_session_bundle.h"
#include "support/hanging_answer.h"
#include "support/local_camera_gateway_stub.h"

namespace zv::test {

// A camera SDK gateway with a scripted discovery; every open, close and release is logged.
class MultiFwGateway : public GatewayStub {
public:
    struct Camera {
        QString name;  // what getDeviceName answers
        QString interfaceText = QStringLiteral("USB");
        // Unset means the open succeeds; otherwise openCamera throws a PlainException with this
        // text.
        std::optional<QString> openError{};
    };
    // A position in this list is the key in byIndex, so the two must be filled in step, as add
    // does.
    QStringList discovery;      // discovery texts, in order
    QMap<int, Camera> byIndex;  // by discovery index
    QStringList log;
    // Opens wait until the test lets openHold go, as a camera that takes its time.
    bool holdOpens = false;
    HangingAnswer openHold;
    // Starts at 10 so that, with few cameras, a handle in the log can't be mistaken for a
    // discovery index: the first init of camera 0 logs "init(0)=10".
    int nextHandle = 10;
    QMap<int, int> indexOfHandle;
    // With holdHeaderVersion, the id reading's header version waits while headerHold is held and
    // then answers 2 (otherwise the stub's failure, which leaves the id empty).
    bool holdHeaderVersion = false;
    HangingAnswer headerHold;
    int bootdataReads = 0;
    // With holdStops, a stream's stop waits while stopHold is held (a camera slow to let go).
    bool holdStops = false;
    HangingAnswer stopHold;

    QCoro::Task<QStringList> discoverDevices() override {
        log << QStringLiteral("discover");
        const QStringList found = discovery;
        co_return found;
    }
    // Each call hands out a fresh handle, even for an index that was opened before, so a reopened
    // camera shows up in the log under a new number. An index without an entry in byIndex still
    // gets a handle and then reads as a default Camera with an empty name.
    QCoro::Task<ZnCameraHandle> initDevice(int index) override {
        const int h = nextHandle++;
        indexOfHandle.insert(h, index);
        log << QStringLiteral("init(%1)=%2").arg(index).arg(h);
        co_return ZnCameraHandle{h};
    }
    QCoro::Task<QString> getDeviceName(ZnCameraHandle h) override {
        // Both lookups fall back to defaults instead of failing. An unmapped handle yields index 0
        // and so reads as the first camera.
        const QString name = byIndex.value(indexOfHandle.value(h.value)).name;
        co_return name;
    }
    QCoro::Task<QString> getDeviceInterfaceType(ZnCameraHandle h) override {
        const QString text = byIndex.value(indexOfHandle.value(h.value)).interfaceText;
        co_return text;
    }
    QCoro::Task<> openCamera(ZnCameraHandle h) override {
        log << QStringLiteral("open(%1)").arg(h.value);
        // The error is copied before the wait, so changing byIndex while an open is held does not
        // alter how that open ends. The log entry above is also written before the wait, which
        // lets a test see that an open has begun.
        const auto error = byIndex.value(indexOfHandle.value(h.value)).openError;
        if (holdOpens) co_await openHold.wait();
        if (error) throw PlainException(*error);
        co_return;
    }
    QCoro::Task<QList<EncodableMap>> getFormatList(ZnCameraHandle) override {
        QList<EncodableMap> list{EncodableMap{
            {"mediatypeIdx", 0}, {"width", 1280}, {"height", 720}, {"framerate", 30}, {"format", 4}}};
        co_return list;
    }
    // This is a plain function that passes on a task. The waiting part sits in its own coroutine
    // because a function that uses co_await may not also use an ordinary return.
    QCoro::Task<int> getHeaderVersion(ZnCameraHandle h) override {
        if (!holdHeaderVersion) return GatewayStub::getHeaderVersion(h);
        return heldHeaderVersion();
    }
    QCoro::Task<EncodableMap> getBootdataHeaderV2(ZnCameraHandle) override {
        ++bootdataReads;
        co_return EncodableMap{};
    }
    QCoro::Task<> stopStreaming(ZnCameraHandle h) override {
        // Logged before the wait, so the entry means that the stop was asked for, not that it is
        // done.
        log << QStringLiteral("stop(%1)").arg(h.value);
        if (holdStops) co_await stopHold.wait();
        co_return;
    }
    QCoro::Task<> closeCamera(ZnCameraHandle h) override {
        log << QStringLiteral("close(%1)").arg(h.value);
        co_return;
    }
    // Only logs: the handle stays in indexOfHandle, so later lookups with it still find its
    // camera.
    QCoro::Task<> releaseHandle(ZnCameraHandle h) override {
        log << QStringLiteral("release(%1)").arg(h.value);
        co_return;
    }

    QCoro::Task<int> heldHeaderVersion() {
        co_await headerHold.wait();
        co_return 2;
    }

    // A camera listed as "<name> (<path>)" at the end of the discovery.
    void add(const QString& name, const QString& path, const QString& interfaceText = QStringLiteral("USB")) {
        // Must come before the append, while discovery.size() is still the index of the new entry.
        // On an empty list, add("Cam", "p1") stores the camera under 0 and then lists "Cam (p1)"
        // at position 0.
        byIndex.insert(discovery.size(), Camera{name, interfaceText, std::nullopt});
        discovery << name + QStringLiteral(" (") + path + QLatin1Char(')');
    }
    // Keeps log order, so the result also shows the sequence of calls. Include the bracket in the
    // prefix to pick one kind of call: "open(" gives the opens of all handles, "open(10)" those of
    // handle 10.
    QStringList entriesLike(const QString& prefix) const {
        QStringList out;
        for (const QString& line : log) {
            if (line.startsWith(prefix)) out << line;
        }
        return out;
    }
};

// A firmware repository whose flashes run until the test ends them, with catalogue answers and
// version readings from tables.
class MultiFwRepository final : public FirmwareRepository {
public:
    struct Flash {
        QString devicePath;
        FirmwareKind kind;
        bool simulated;
        EventStream<int> progress;
    };
    QList<Flash> flashes;  // in the order they started
    QStringList log;
    // Readings by "<path>/<uvc|sensor>"; a missing key fails the reading, "hang" never answers.
    QMap<QString, QString> currentVersions;
    HangingAnswer hung;
    // Catalogue lists by "<product>/<uvc|sensor>/<stable|beta>".
    QMap<QString, QList<QString>> catalogue;
    // Makes getVersionDetail throw while getVersionList goes on answering, so a test can fail the
    // step after a version was found.
    bool failArtifacts = false;
    int versionListReads = 0;

    QCoro::Task<FirmwareProduct> getProduct(QString productName) override {
        FirmwareProduct p{productName, false};
        co_return p;
    }
    QCoro::Task<FirmwareVersionList> getVersionList(FirmwareChannel channel, FirmwareKind kind,
                                                    QString product, FirmwareMcuType) override {
        // Counted before the lookup, so failed reads are included.
        ++versionListReads;
        const QString key = product + QLatin1Char('/') + firmwareKindWire(kind) + QLatin1Char('/') +
                            firmwareChannelWire(channel);
        // A missing key throws, whereas a key with an empty list answers successfully with no
        // versions.
        if (!catalogue.contains(key)) throw PlainException(QStringLiteral("not found: ") + key);
        FirmwareVersionList list;
        for (const QString& v : catalogue.value(key))
            list.versions << FirmwareVersion{v, channel, FirmwareMcuType::none};
        co_return list;
    }
    QCoro::Task<std::optional<FirmwareVersion>> getLatestVersion(FirmwareChannel, FirmwareKind,
                                                                 FirmwareMcuType, QString) override {
        // With no co_return in the body this is not a coroutine, so the exception leaves the call
        // itself rather than the awaited task.
        throw StateError(QStringLiteral("not used"));
    }
    QCoro::Task<FirmwareVersionDetail> getVersionDetail(FirmwareChannel, FirmwareKind kind, FirmwareMcuType,
                                                        QString product, QString version) override {
        if (failArtifacts) throw PlainException(QStringLiteral("catalogue down"));
        FirmwareArtifact a;
        a.version = version;
        // The name is built from the request: product "cam" with version "1.2" gives "cam_1.2.img"
        // for uvc and "cam_1.2.bin" otherwise. It also ends the url, and downloadArtifact logs
        // that last part as "download cam_1.2.img".
        a.artifactName = product + QLatin1Char('_') + version + (kind == FirmwareKind::uvc ? ".img" : ".bin");
        a.url = QStringLiteral("http://127.0.0.1:1/files/") + a.artifactName;
        FirmwareVersionDetail d;
        d.artifacts << a;
        co_return d;
    }
    QCoro::Task<void> downloadArtifact(FirmwareDownloadRequest request) override {
        log << QStringLiteral("download ") + request.url.section(QLatin1Char('/'), -1);
        if (request.progress) request.progress(50, 100);
        // An unwritable savePath fails after 50 of 100 has been reported. On success the file is
        // closed when f is destroyed as the coroutine ends, before the awaiting caller resumes.
        QFile f(request.savePath);
        if (!f.open(QIODevice::WriteOnly)) throw PlainException(QStringLiteral("cannot write"));
        f.write("image");
        if (request.progress) request.progress(100, 100);
        co_return;
    }
    QCoro::Task<QString> readCurrentFirmwareVersion(FirmwareLocalCameraContext camera,
                                                    FirmwareKind kind) override {
        const QString key = camera.devicePath + QLatin1Char('/') + firmwareKindWire(kind);
        // Checked with contains so that a missing reading fails while a stored empty string is
        // returned as a version.
        if (!currentVersions.contains(key)) throw PlainException(QStringLiteral("no reading"));
        if (currentVersions.value(key) == QLatin1String("hang")) {
            auto wait = hung.wait();
            co_await wait;
            co_return QString();  // released as the repository goes: it is not read again
        }
        const QString v = currentVersions.value(key);
        co_return v;
    }
    QCoro::Task<FirmwareMcuType> readDeviceMcuType(FirmwareLocalCameraContext) override {
        co_return FirmwareMcuType::none;
    }
    QCoro::Task<void> stopCameraStreaming(FirmwareLocalCameraContext camera) override {
        log << QStringLiteral("stopStreaming ") + camera.devicePath;
        co_return;
    }
    QCoro::Task<void> prepareSensorStreamingForUpdate(FirmwareLocalCameraContext camera, int) override {
        log << QStringLiteral("prepareSensorStreaming ") + camera.devicePath;
        co_return;
    }
    QCoro::Task<EventStream<int>> updateSensorFirmware(FirmwareLocalCameraContext camera, QString,
                                                       bool simulate) override {
        co_return startFlash(camera.devicePath, FirmwareKind::sensor, simulate);
    }
    QCoro::Task<EventStream<int>> updateUvcFirmware(FirmwareLocalCameraContext camera, QString,
                                                    bool simulate) override {
        co_return startFlash(camera.devicePath, FirmwareKind::uvc, simulate);
    }
    QCoro::Task<void> setOspProfileFlag(FirmwareLocalCameraContext, ZnOspProfileFlag) override { co_return; }
    QCoro::Task<QString> resetUvcAndClose(FirmwareLocalCameraContext camera) override {
        log << QStringLiteral("resetUvcAndClose ") + camera.devicePath;
        co_return resetFailure;
    }
    // What every bridge reset answers; empty: it went through.
    QString resetFailure;

    // The flashes that started and have not been ended by the test.
    int openFlashes() const {
        int n = 0;
        for (const Flash& f : flashes) n += f.progress.isClosed() ? 0 : 1;
        return n;
    }
    // Returns a copy of the earliest match, whether or not it has ended. After a retry on the same
    // path and kind this is still the first attempt.
    std::optional<Flash> flashOf(const QString& path, FirmwareKind kind) const {
        for (const Flash& f : flashes) {
            if (f.devicePath == path && f.kind == kind) return f;
        }
        return std::nullopt;
    }
    // Ends a running flash with 50 and 100, or with an error.
    bool finish(const QString& path, FirmwareKind kind, std::optional<QString> error = std::nullopt) {
        for (Flash& f : flashes) {
            // Closed flashes are passed over, so when a finished flash is started again the call
            // reaches the new one. A successful flash delivers 0 from startFlash, then 50 and 100,
            // and closes. The result is false when no flash matches, which lets a test notice that
            // nothing was running.
            if (f.devicePath != path || f.kind != kind || f.progress.isClosed()) continue;
            f.progress.add(50);
            if (error) {
                f.progress.addError(PlainException(*error));
            } else {
                f.progress.add(100);
                f.progress.close();
            }
            return true;
        }
        return false;
    }

private:
    // Shared by both update calls. The simulate flag is recorded for the test to check and changes
    // nothing in how the flash runs.
    EventStream<int> startFlash(const QString& path, FirmwareKind kind, bool simulate) {
        log << QStringLiteral("flash ") + firmwareKindWire(kind) + QLatin1Char(' ') + path;
        EventStream<int> s;
        s.add(0);
        // The stored copy is the test's end of the stream and the returned one the caller's. Both
        // must refer to the same stream, or finish would not reach the caller.
        flashes << Flash{path, kind, simulate, s};
        return s;
    }
};

}  // namespace zv::test
