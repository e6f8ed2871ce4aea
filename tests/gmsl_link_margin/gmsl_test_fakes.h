#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "core/async/event_stream.h"
#include "core/errors/app_errors.h"
#include "features/gmsl_link_margin/data/datasources/gmsl_margin_datasource.h"
#include "features/gmsl_link_margin/domain/repositories/gmsl_margin_repository.h"
#include "features/local_camera/presentation/models/quorbel_discovered_device.h"
#include "support/local_camera_gateway_stub.h"
#include "support/test_support.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace zv::test {

inline QCoro::Task<> doneTask() { co_return; }

// A device as a scan lists it: "<name> (<path>)".
inline QuorbelDiscoveredDevice discovered(int index, const QString& name, const QString& path) {
    return QuorbelDiscoveredDevice::fromDiscoveryText(index,
                                                      name + QStringLiteral(" (") + path + QLatin1Char(')'));
}

// Everything a stream gave before it ended, and the text of its error.
template <class T>
struct Collected {
    std::vector<T> items;
    std::optional<QString> error;
};

template <class T>
QCoro::Task<Collected<T>> collectStream(EventStream<T> stream) {
    Collected<T> out;
    try {
        while (true) {
            auto next = stream.next();
            std::optional<T> item = co_await next;
            if (!item) break;
            out.items.push_back(std::move(*item));
        }
    } catch (...) {
        out.error = errorText(std::current_exception());
    }
    co_return out;
}

template <class T>
Collected<T> collect(EventStream<T> stream) {
    return await(collectStream(std::move(stream)));
}

// Pauses recorded as asked for. Short ones (the simulated run's steps) end on the next turn of the
// event loop; a time limit (a second or more) ends when the test fires it or when its asker cuts it.
struct RecordingWait {
    struct Shared {
        QList<int> requested;
        std::vector<EventStream<bool>> limits;
        int limitsWaiting = 0;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::shared_ptr<QList<int>> requested() const {
        return std::shared_ptr<QList<int>>(shared, &shared->requested);
    }
    // Time limits asked for whose pause has not ended yet.
    int limitsWaiting() const { return shared->limitsWaiting; }

    GmslMarginWait wait() const {
        return [shared = shared](int ms, GmslMarginPauseCut cut) -> QCoro::Task<> {
            shared->requested.append(ms);
            if (ms < 1000) return delay(0);
            EventStream<bool> gate;
            shared->limits.push_back(gate);
            cut.onCut([gate]() mutable { gate.close(); });
            return waitFor(gate, shared);
        };
    }
    // Ends every time limit asked for so far.
    void fireLimits() const {
        for (auto& gate : shared->limits) gate.add(true);
        shared->limits.clear();
    }

private:
    static QCoro::Task<> waitFor(EventStream<bool> gate, std::shared_ptr<Shared> shared) {
        ++shared->limitsWaiting;
        auto next = gate.next();
        co_await next;
        --shared->limitsWaiting;
    }
};

// A camera SDK gateway with scripted cameras, keeping count of the handles it has open.
class FakeGmslGateway : public GatewayStub {
public:
    struct Camera {
        QString name;
        QString interfaceText = QStringLiteral("MIPI_CSI2");
        bool failOpen = false;
        int initAnswer = 0;  // a negative value is answered in place of a handle
    };
    // By discovery index.
    std::map<int, Camera> cameras;
    // Calls in order: "init 0", "open 101", "stop 101", "close 101", "release 101".
    QStringList calls;
    QSet<int> liveHandles;
    QMap<int, int> indexByHandle;
    bool failClose = false;
    // Stopping a stream takes a turn of the event loop.
    bool suspendOnStop = false;

    QCoro::Task<ZnCameraHandle> initDevice(int index) override {
        calls.append(QStringLiteral("init %1").arg(index));
        const Camera& camera = cameras.at(index);
        if (camera.initAnswer < 0) co_return ZnCameraHandle{camera.initAnswer};
        const int handle = nextHandle_++;
        liveHandles.insert(handle);
        indexByHandle[handle] = index;
        co_return ZnCameraHandle{handle};
    }
    QCoro::Task<QString> getDeviceName(ZnCameraHandle h) override { co_return camera(h).name; }
    QCoro::Task<QString> getDeviceInterfaceType(ZnCameraHandle h) override {
        co_return camera(h).interfaceText;
    }
    QCoro::Task<int> getUSBDeviceSpeed(ZnCameraHandle) override { co_return 3; }
    QCoro::Task<> openCamera(ZnCameraHandle h) override {
        calls.append(QStringLiteral("open %1").arg(h.value));
        co_await delay(0);
        if (camera(h).failOpen) throw PlainException(QStringLiteral("open refused"));
    }
    QCoro::Task<> stopStreaming(ZnCameraHandle h) override {
        calls.append(QStringLiteral("stop %1").arg(h.value));
        if (suspendOnStop) co_await delay(0);
    }
    QCoro::Task<> closeCamera(ZnCameraHandle h) override {
        calls.append(QStringLiteral("close %1").arg(h.value));
        if (failClose) throw PlainException(QStringLiteral("close refused"));
        co_return;
    }
    QCoro::Task<> releaseHandle(ZnCameraHandle h) override {
        calls.append(QStringLiteral("release %1").arg(h.value));
        liveHandles.remove(h.value);
        co_return;
    }

    int opensOf(int index) const {
        int n = 0;
        for (const QString& call : calls) {
            if (call.startsWith(QStringLiteral("open ")) &&
                indexByHandle.value(call.mid(5).toInt(), -1) == index)
                ++n;
        }
        return n;
    }

private:
    const Camera& camera(ZnCameraHandle h) const { return cameras.at(indexByHandle.value(h.value)); }
    int nextHandle_ = 101;
};

// Link-margin runs scripted per handle; a held run completes only when the test says so.
class ScriptedGmslDatasource : public GmslMarginDatasource {
public:
    struct Script {
        QList<int> progress{0, 50, 100};
        GmslMarginResult result{320, 140};
        std::optional<QString> error;
        bool held = false;
    };
    std::map<int, Script> scripts;
    QList<std::pair<int, int>> calls;  // handle, run count
    EventStream<GmslMarginResult> held;

    QCoro::Task<GmslMarginResult> runGmslMarginAlgo(ZnCameraHandle handle, int runCount,
                                                    ZnProgressCallback onProgress) override {
        calls.append({handle.value, runCount});
        return run(scripts[handle.value], held, std::move(onProgress));
    }

private:
    static QCoro::Task<GmslMarginResult> run(Script script, EventStream<GmslMarginResult> held,
                                             ZnProgressCallback onProgress) {
        for (int p : script.progress) onProgress(p);
        if (script.held) {
            auto next = held.next();
            const std::optional<GmslMarginResult> late = co_await next;
            co_return late.value_or(GmslMarginResult{});
        }
        co_await delay(0);
        if (script.error) throw PlainException(*script.error);
        co_return script.result;
    }
};

}  // namespace zv::test
