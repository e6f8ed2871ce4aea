#pragma once

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "features/local_camera/domain/services/streaming/local_camera_frame_sink.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_orchestrator.h"
#include "features/video_texture/domain/services/video_texture_registry.h"
#include "support/local_camera_gateway_stub.h"

// Readable call logs in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zv::test {

// One log for every fake, so tests can check the order of calls across collaborators.
using CallLog = std::shared_ptr<QStringList>;

// Failures keyed by call name ("setFormat", "orchestrator.stop", ...); the call is logged first,
// then throws.
class FailureScript {
public:
    // Setting the same call name again replaces its error. Nothing clears an entry, so from then
    // on each call of that name throws. The pointer must not be null, because rethrowing a null
    // exception_ptr is undefined.
    void fail(const QString& call, std::exception_ptr error) { failures_[call] = std::move(error); }
    // The call name is the lookup key and the entry is the text with arguments. Setting format 2
    // on handle 1 logs "setFormat(1,2)" but looks up "setFormat", so a scripted failure applies
    // whatever the arguments.
    void record(const CallLog& log, const QString& call, const QString& entry) const {
        log->append(entry);
        if (auto it = failures_.find(call); it != failures_.end()) std::rethrow_exception(it->second);
    }

private:
    std::map<QString, std::exception_ptr> failures_;
};

inline std::exception_ptr platformError(const QString& code, const QString& message) {
    return std::make_exception_ptr(PlatformException(code, message));
}

// The SDK gateway calls the preview stream makes; any other call fails the test by throwing.
class LoggingGateway final : public GatewayStub {
public:
    explicit LoggingGateway(CallLog log) : log_(std::move(log)) {}
    FailureScript script;

    // QCoro tasks start running when called and this body never suspends, so the entry is in the
    // log before the caller awaits anything. A scripted error is thrown inside the coroutine and
    // comes out when the task is awaited.
    QCoro::Task<> startStreaming(ZnCameraHandle h) override {
        script.record(log_, QStringLiteral("startStreaming"),
                      QStringLiteral("startStreaming(%1)").arg(h.value));
        co_return;
    }
    QCoro::Task<> stopStreaming(ZnCameraHandle h) override {
        script.record(log_, QStringLiteral("stopStreaming"),
                      QStringLiteral("stopStreaming(%1)").arg(h.value));
        co_return;
    }
    QCoro::Task<> setFormat(ZnCameraHandle h, int formatIndex) override {
        script.record(log_, QStringLiteral("setFormat"),
                      QStringLiteral("setFormat(%1,%2)").arg(h.value).arg(formatIndex));
        co_return;
    }

private:
    CallLog log_;
};

// Streams are kept by key id; start and stop change them as the real orchestrator would.
class LoggingOrchestrator final : public LocalCameraStreamOrchestrator {
public:
    explicit LoggingOrchestrator(CallLog log) : log_(std::move(log)) {}
    FailureScript script;
    QSet<QString> streamingMainIds;
    // Grows in step with sinkLists: element i of both belongs to the same start call. Both are
    // filled before the script can throw, so failed starts are counted too.
    std::vector<LocalCameraStreamRequest> requests;
    std::vector<LocalCameraFrameSinkList> sinkLists;

    QCoro::Task<> start(LocalCameraStreamRequest request, LocalCameraFrameSinkList sinks) override {
        requests.push_back(request);
        sinkLists.push_back(sinks);
        script.record(log_, QStringLiteral("orchestrator.start"),
                      QStringLiteral("orchestrator.start(") + request.key.id() + QLatin1Char(')'));
        // Reached only if the script did not throw, so a failed start leaves the key not
        // streaming.
        streamingMainIds.insert(request.key.id());
        co_return;
    }
    QCoro::Task<> stop(LocalCameraStreamKey key) override {
        // Removed before the script runs, the reverse of start: a stop that fails still leaves the
        // key not streaming.
        streamingMainIds.remove(key.id());
        script.record(log_, QStringLiteral("orchestrator.stop"),
                      QStringLiteral("orchestrator.stop(") + key.id() + QLatin1Char(')'));
        co_return;
    }
    // With no co_return in the body this is a plain function, so the error leaves the call itself
    // instead of waiting in the task for an await.
    QCoro::Task<> stopAll() override { throw unused(); }
    QCoro::Task<> stopByDevicePath(QString) override { throw unused(); }
    // start and stop track ids of every scope, so the scope test is what keeps a key outside the
    // main scope from being reported as streaming.
    bool isStreaming(const LocalCameraStreamKey& key) const override {
        return key.scope() == LocalCameraStreamScope::main && streamingMainIds.contains(key.id());
    }
    QCoro::Task<bool> setPreferDmaBuffer(LocalCameraStreamKey, bool) override { throw unused(); }
    void requestRegularFrame(const LocalCameraStreamKey&) override { throw unused(); }
    // Permitted, unlike the calls around it, and not logged, so teardown adds nothing to the
    // sequence a test compares.
    QCoro::Task<> dispose() override { co_return; }

private:
    static StateError unused() {
        return StateError(QStringLiteral("orchestrator call not expected by this test"));
    }
    CallLog log_;
};

// Hands out one reservation per key, or nothing when told to; counts references per key.
class LoggingTextureRegistry final : public VideoTextureRegistry {
public:
    explicit LoggingTextureRegistry(CallLog log) : log_(std::move(log)) {}
    bool createFails = false;
    // Every successful acquire returns this same value, whatever the key or size.
    VideoTextureReservation reservation{77, 1000};
    QMap<QString, int> references;

    // The request is logged even when it is refused, but a refusal takes no reference. Two
    // successful acquires and one release of the same key leave its count at 1.
    QCoro::Task<std::optional<VideoTextureReservation>> acquire(QString consumerKey, int width,
                                                                int height) override {
        log_->append(QStringLiteral("acquire(%1,%2,%3)").arg(consumerKey).arg(width).arg(height));
        if (createFails) co_return std::nullopt;
        ++references[consumerKey];
        co_return reservation;
    }
    void release(const QString& consumerKey) override {
        log_->append(QStringLiteral("release(%1)").arg(consumerKey));
        // Reading through value() does not insert an unknown key, and the test keeps the count
        // from going below zero. A surplus release therefore shows only in the log.
        if (references.value(consumerKey) > 0) --references[consumerKey];
    }
    std::optional<std::int64_t> textureIdFor(const QString&) const override { return std::nullopt; }
    QCoro::Task<> cleanupAll() override { co_return; }

private:
    CallLog log_;
};

// A sink that is only passed around.
class InertSink final : public LocalCameraFrameSink {
public:
    QCoro::Task<> onStart(const LocalCameraStreamSession&) override { co_return; }
    QCoro::Task<> onFrame(const LocalCameraFramePacket&) override { co_return; }
    QCoro::Task<> onStop(const LocalCameraStreamSession&) override { co_return; }
    QCoro::Task<> onError(const LocalCameraStreamErrorEvent&) override { co_return; }
    LocalCameraFrameSinkFailurePolicy failurePolicy() const override {
        return LocalCameraFrameSinkFailurePolicy::nonFatal;
    }
};

}  // namespace zv::test
