/*
 * Fakes of the camera SDK gateway and the USB device list, which answer from public fields that a
 * test fills beforehand. Gateway calls append a text such as "open(1)" to calls before they fail,
 * wait or answer, so refused and pending calls show up there too. initDevice() gives out a handle
 * and remembers its discovery index, which isZantriCamera() looks up; the flash methods hand back
 * streams that are already filled. Tests then check the order and arguments through calls and
 * callsStartingWith().
 */
#pragma once

#include <memory>
#include <optional>

#include <QMap>
#include <QSet>
#include <QStringList>

#include "core/async/async.h"
#include "core/async/event_stream.h"
#include "core/errors/app_errors.h"
#include "plugwatch/plugwatch.h"
#include "support/hanging_answer.h"
#include "support/local_camera_gateway_stub.h"

namespace zv::test {

// A camera SDK gateway scripted per handle that records the calls of the scan and session paths.
class ReconditionGateway : public GatewayStub {
public:
    QStringList names;              // discovery answer
    QSet<int> makerIndexes;         // indexes whose handle answers isZantriCamera true
    QSet<int> failingMakerIndexes;  // indexes whose question fails
    bool failInit = false;
    QList<EncodableMap> formats;
    QSet<QString> failing;  // operation names that fail: "open", "close", "start", "stop", "reset", "release"
    // Operations of those names wait on their answer, as a camera that takes its time; nothing of the
    // fake is touched after the wait, so the fake may be gone when the answer comes.
    QMap<QString, HangingAnswer*> holding;
    std::optional<EncodableMap> product;  // checkProduct answer; none: never answers
    HangingAnswer hung;
    int mcuCode = 0;
    bool failMcu = false;
    QStringList calls;

    QCoro::Task<QStringList> discoverDevices() override {
        calls << QStringLiteral("discover");
        const QStringList copy = names;
        co_return copy;
    }
    QCoro::Task<ZnCameraHandle> initDevice(int index) override {
        calls << QStringLiteral("init(%1)").arg(index);
        if (failInit) throw PlainException(QStringLiteral("init failed"));
        // Handles count up from 1 and are not reused: initialising index 0 twice gives handles 1
        // and 2, both mapped to index 0. A failed init takes no number.
        const int h = nextHandle++;
        handleIndex[h] = index;
        co_return ZnCameraHandle{h};
    }
    QCoro::Task<bool> isZantriCamera(ZnCameraHandle h) override {
        calls << QStringLiteral("isZantri(%1)").arg(h.value);
        // A handle not given out here maps to -1, which is normally in neither set, so the answer
        // is false. An index in both sets fails, as the failure is checked first.
        const int index = handleIndex.value(h.value, -1);
        if (failingMakerIndexes.contains(index)) throw PlainException(QStringLiteral("I2C error"));
        const bool yes = makerIndexes.contains(index);
        co_return yes;
    }
    QCoro::Task<> releaseHandle(ZnCameraHandle h) override { return step(QStringLiteral("release"), h); }
    QCoro::Task<> openCamera(ZnCameraHandle h) override { return step(QStringLiteral("open"), h); }
    QCoro::Task<> closeCamera(ZnCameraHandle h) override { return step(QStringLiteral("close"), h); }
    QCoro::Task<> startStreaming(ZnCameraHandle h) override { return step(QStringLiteral("start"), h); }
    QCoro::Task<> stopStreaming(ZnCameraHandle h) override { return step(QStringLiteral("stop"), h); }
    QCoro::Task<> resetUVC(ZnCameraHandle h) override { return step(QStringLiteral("reset"), h); }
    QCoro::Task<> setFormat(ZnCameraHandle h, int index) override {
        calls << QStringLiteral("setFormat(%1,%2)").arg(h.value).arg(index);
        co_return;
    }
    QCoro::Task<QList<EncodableMap>> getFormatList(ZnCameraHandle) override {
        calls << QStringLiteral("formats");
        const QList<EncodableMap> copy = formats;
        co_return copy;
    }
    QCoro::Task<EncodableMap> checkProduct(ZnCameraHandle) override {
        calls << QStringLiteral("checkProduct");
        if (!product) {
            // The call is already recorded, then stays pending until hung is released. An empty
            // map put into product is an answer and does not wait; an unset one does.
            auto wait = hung.wait();
            co_await wait;
            co_return EncodableMap{};  // released as the gateway goes: it is not read again
        }
        const EncodableMap copy = product.value_or(EncodableMap{});
        co_return copy;
    }
    QCoro::Task<int> checkMcuType(ZnCameraHandle) override {
        calls << QStringLiteral("checkMcuType");
        if (failMcu) throw PlainException(QStringLiteral("MCU unreadable"));
        const int code = mcuCode;
        co_return code;
    }

    // Flashing: each writes 0, 50, 100 and ends, or fails with the text scripted for its path.
    QMap<QString, QString> failingPaths;
    EventStream<int> flashSensorFirmware(ZnCameraHandle h, QString path) override {
        calls << QStringLiteral("sensor(%1,%2)").arg(h.value).arg(path);
        return flashStream(path);
    }
    EventStream<int> flashFX3Firmware(ZnCameraHandle h, int target, QString path) override {
        calls << QStringLiteral("fx3(%1,%2,%3)").arg(h.value).arg(target).arg(path);
        return flashStream(path);
    }
    EventStream<int> upgradeUSBFirmwareWithProgramMode(ZnCameraHandle h, int target, QString path) override {
        calls << QStringLiteral("programMode(%1,%2,%3)").arg(h.value).arg(target).arg(path);
        return flashStream(path);
    }
    QCoro::Task<int> setOSPProfileFlag(ZnCameraHandle h, int flag) override {
        calls << QStringLiteral("osp(%1,%2)").arg(h.value).arg(flag);
        // The name "osp" works in failing as well, but is checked here because this call answers
        // an int and does not go through step(); holding has no effect on it.
        if (failing.contains(QStringLiteral("osp")))
            throw PlainException(QStringLiteral("Failed to set OSP flag"));
        co_return 0;
    }
    // The calls of one kind ("sensor(", "fx3(", ...) in order.
    QStringList callsStartingWith(const QString& prefix) const {
        QStringList out;
        for (const QString& c : calls) {
            if (c.startsWith(prefix)) out << c;
        }
        return out;
    }

private:
    // Fills the stream before the caller sees it, so the values must be kept until they are read.
    // A failing path still reports 0, 50 and 100 and then ends in its error instead of a close, so
    // a test sees full progress from a failed attempt too.
    EventStream<int> flashStream(const QString& path) {
        EventStream<int> s;
        for (int p : {0, 50, 100}) s.add(p);
        if (failingPaths.contains(path)) {
            s.addError(PlainException(failingPaths.value(path)));
        } else {
            s.close();
        }
        return s;
    }
    // Shared body of the handle operations that have no answer. Both parameters are taken by
    // value, so the coroutine keeps its own copies while it waits.
    QCoro::Task<> step(QString name, ZnCameraHandle h) {
        calls << name + QStringLiteral("(%1)").arg(h.value);
        if (failing.contains(name)) throw PlainException(QStringLiteral("Failed to ") + name);
        // Failure comes first: a name in both failing and holding throws at once. The test must
        // keep the HangingAnswer alive while a call waits on it.
        if (HangingAnswer* hold = holding.value(name)) co_await hold->wait();
    }
    int nextHandle = 1;
    QMap<int, int> handleIndex;
};

// The USB device list, scripted.
class FakePlugwatchPlatform : public PlugwatchPlatform {
public:
    QList<UsbDeviceInfo> devices;
    bool fail = false;
    int calls = 0;
    QCoro::Task<QList<UsbDeviceInfo>> listDevices() override {
        ++calls;
        if (fail) throw PlatformException(QStringLiteral("USB_ERROR"), QStringLiteral("libusb unavailable"));
        const QList<UsbDeviceInfo> copy = devices;
        co_return copy;
    }
};

inline UsbDeviceInfo usbDevice(int64_t vendor, int64_t product, const QString& manufacturer,
                               const QString& productText, const QString& description = {}) {
    UsbDeviceInfo d;
    d.vendorId = vendor;
    d.productId = product;
    d.manufacturer = manufacturer;
    d.product = productText;
    // An empty description is built from the other two texts; trimming drops the joining space
    // when one of them is empty, so "" and "FX3" give "FX3".
    d.description =
        description.isEmpty() ? (manufacturer + QLatin1Char(' ') + productText).trimmed() : description;
    return d;
}

}  // namespace zv::test
