#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_orchestrator.h"
#include "support/local_camera_gateway_stub.h"

namespace zv::test {

// A gateway that records setFormat and getHeaderVersion as "method(handle[,index])". Its
// getHeaderVersion answers a value, fails with a given error, or hangs until released.
class FormatGateway final : public GatewayStub {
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

private:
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
        bus.on<BaseEvent>(&context_,
                          [this](std::shared_ptr<const BaseEvent> e) { events.push_back(std::move(e)); });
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

}  // namespace zv::test
