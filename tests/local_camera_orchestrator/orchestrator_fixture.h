/*
 * Sets up a real stream orchestrator with workers that the test drives by hand, sinks that write
 * down their calls, and packets whose release is counted. The orchestrator asks the fixture's
 * factory for a worker; the test then sends events through that worker, and the orchestrator
 * passes them on to the sinks. Sinks of one fixture share a journal, so the order of calls between
 * sinks can be compared as one list. One-shot gates hold a worker or a sink at a chosen point
 * until the test fires them.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include <QPointer>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "features/local_camera/data/services/streaming/local_camera_one_shot.h"
#include "features/local_camera/data/services/streaming/local_camera_stream_orchestrator_impl.h"
#include "support/test_support.h"

// It stands in the global namespace beside QString, where googletest finds it by
// argument-dependent lookup.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zv::test {

// Stands in for the background worker: the test drives its events.
class FakeWorker : public LocalCameraStreamWorker {
public:
    FakeWorker(LocalCameraStreamRequest request, std::function<void()> onStopped)
        : request_(std::move(request)), onStopped_(std::move(onStopped)) {}

    const LocalCameraStreamRequest& request() const override { return request_; }

    // Counts the attempt first, then waits, so starts also includes starts that are held or fail.
    // A worker that gets through announces itself with a started event.
    QCoro::Task<> start() override {
        ++starts;
        if (startGate) co_await startGate->wait();
        if (failStart) throw std::runtime_error("worker could not start");
        // stop() may have run while this start was held at the gate. Throwing here keeps a stopped
        // worker from reporting that it started.
        if (stopped) throw StateError(QStringLiteral("stopped before it ran"));
        running = true;
        publish(std::make_shared<LocalCameraStreamStartedEvent>(request_.key));
    }

    // Only the first call does the work; a later one is counted and returns at once, without
    // waiting for stopGate. The flag is set before the wait, so calls that arrive meanwhile
    // already see it.
    QCoro::Task<> stop() override {
        ++stops;
        if (stopped) co_return;
        stopped = true;
        if (stopGate) co_await stopGate->wait();
        running = false;
        // Wakes a start() still held at its gate. It finds stopped set and throws; without this it
        // would wait forever.
        if (startGate) startGate->fire();
        publish(std::make_shared<LocalCameraStreamStoppedEvent>(request_.key));
        if (onStopped_) onStopped_();
        co_return;
    }

    void requestRegularFrame() override { ++regularFrameRequests; }
    void dispose() override { disposed = true; }

    // After dispose() events are dropped, so a disposed worker stays silent.
    void publish(std::shared_ptr<const LocalCameraStreamEvent> event) {
        if (!disposed) emit streamEvent(std::move(event));
    }
    void sendPacket(std::shared_ptr<const LocalCameraFramePacket> packet) {
        publish(std::make_shared<LocalCameraStreamFrameEvent>(request_.key, std::move(packet)));
    }
    // What a worker does after a fatal grab code.
    void endByItself(std::int64_t code) {
        // The error goes out before the stopped event, so a listener learns the reason first. With
        // stopped set, a later stop() publishes nothing more.
        publish(std::make_shared<LocalCameraStreamErrorEvent>(request_.key, code));
        stopped = true;
        publish(std::make_shared<LocalCameraStreamStoppedEvent>(request_.key));
        if (onStopped_) onStopped_();
    }

    // A null gate means no waiting. To hold the first start, set this in prepareWorker_, since the
    // worker is created inside the orchestrator's start().
    std::shared_ptr<LocalCameraOneShot> startGate;
    std::shared_ptr<LocalCameraOneShot> stopGate;
    bool failStart = false;
    bool running = false;
    bool stopped = false;
    bool disposed = false;
    int starts = 0;
    int stops = 0;
    int regularFrameRequests = 0;
    bool preferDma() const { return request_.preferDmaBuffer; }

private:
    LocalCameraStreamRequest request_;
    std::function<void()> onStopped_;
};

// Counts how often each fake buffer or descriptor went back to the SDK.
struct ReleaseLedger {
    // Buffer addresses and descriptors share this one map, so a test that uses both needs
    // different numbers for them.
    std::map<std::int64_t, int> released;
    int count(std::int64_t id) const {
        const auto it = released.find(id);
        return it == released.end() ? 0 : it->second;
    }
};

inline std::shared_ptr<LocalCameraRegularFramePacket> regularPacket(
    const LocalCameraStreamKey& key, std::int64_t address, ReleaseLedger& ledger, std::int64_t width = 4,
    std::int64_t height = 2, std::int64_t format = 1, double fps = 30) {
    // The address serves only as an id for the ledger. The size is two bytes a pixel, 4 x 2 x 2 =
    // 16 with the defaults. The callback holds the ledger by reference, so the ledger must outlive
    // the packet.
    auto lease = std::make_shared<LocalCameraNativeBufferLease>(
        address, width * height * 2, [&ledger](std::int64_t a, std::int64_t) { ++ledger.released[a]; });
    return std::make_shared<LocalCameraRegularFramePacket>(key, width, height, format, fps, std::move(lease));
}

inline std::shared_ptr<LocalCameraDmaFramePacket> dmaPacket(const LocalCameraStreamKey& key, std::int64_t fd,
                                                            ReleaseLedger& ledger) {
    // The descriptor is just a number too: release counts it and closes nothing. The ledger must
    // outlive this packet as well.
    auto lease =
        std::make_shared<LocalCameraDmaFdLease>(fd, [&ledger](std::int64_t f) { ++ledger.released[f]; });
    return std::make_shared<LocalCameraDmaFramePacket>(key, 640, 480, 3, 30, std::move(lease));
}

// Writes every call into a shared journal ("name onStart main:/dev/video0") and can fail, consume
// or hold its frames.
class RecordingSink : public LocalCameraFrameSink {
public:
    RecordingSink(QString name, QStringList& journal,
                  LocalCameraFrameSinkFailurePolicy policy = LocalCameraFrameSinkFailurePolicy::nonFatal)
        : name_(std::move(name)), journal_(journal), policy_(policy) {}

    // The call is recorded before it can fail, so the journal also shows the call that threw. The
    // other methods keep the same order.
    QCoro::Task<> onStart(const LocalCameraStreamSession& session) override {
        record(QStringLiteral("onStart"), session.key);
        lastStartRequest = session.request;
        if (failOn.count(QStringLiteral("onStart"))) throw std::runtime_error("sink start failed");
        co_return;
    }
    QCoro::Task<> onFrame(const LocalCameraFramePacket& packet) override {
        record(QStringLiteral("onFrame"), packet.key());
        ++frames;
        // A fired gate is passed without waiting, so only frames that arrive before fire() are
        // held.
        if (frameGate && !frameGate->isFired()) co_await frameGate->wait();
        if (failOn.count(QStringLiteral("onFrame"))) throw std::runtime_error("sink frame failed");
        if (consume) {
            // Consuming takes the buffer or descriptor out of its lease, so the orchestrator must
            // not give it back. A packet of another kind, such as frame statistics, matches
            // neither branch and is only counted.
            if (const auto* r = dynamic_cast<const LocalCameraRegularFramePacket*>(&packet)) {
                r->bufferLease().consumeAddress(
                    [this](std::int64_t a, std::int64_t) { consumed.push_back(a); });
            } else if (const auto* d = dynamic_cast<const LocalCameraDmaFramePacket*>(&packet)) {
                consumed.push_back(d->fdLease().consumeFd());
            }
        }
    }
    QCoro::Task<> onStop(const LocalCameraStreamSession& session) override {
        record(QStringLiteral("onStop"), session.key);
        if (failOn.count(QStringLiteral("onStop"))) throw std::runtime_error("sink stop failed");
        co_return;
    }
    QCoro::Task<> onError(const LocalCameraStreamErrorEvent& event) override {
        record(QStringLiteral("onError%1").arg(event.errorCode()), event.key());
        if (failOn.count(QStringLiteral("onError"))) throw std::runtime_error("sink error failed");
        co_return;
    }
    LocalCameraFrameSinkFailurePolicy failurePolicy() const override { return policy_; }

    // Names of the methods that throw, for example "onFrame". A test may change the set while the
    // stream runs.
    std::set<QString> failOn;
    bool consume = false;
    std::shared_ptr<LocalCameraOneShot> frameGate;
    int frames = 0;
    std::vector<std::int64_t> consumed;
    std::optional<LocalCameraStreamRequest> lastStartRequest;

private:
    // One entry per call, such as "a onStop /dev/video0"; error entries carry the code directly
    // after the name, as in "onError-2".
    void record(const QString& what, const LocalCameraStreamKey& key) {
        journal_ << name_ + QLatin1Char(' ') + what + QLatin1Char(' ') + key.id();
    }

    QString name_;
    QStringList& journal_;
    LocalCameraFrameSinkFailurePolicy policy_;
};

// A key without a slot gets slot index -1. Size and format match the defaults of regularPacket,
// and the log test expects the camera id 1000 and handle id 7 set here.
inline LocalCameraStreamRequest requestFor(const LocalCameraStreamKey& key, bool preferDma = false) {
    LocalCameraStreamRequest r{key, -1, {}};
    r.slotIndex = key.slotIndex().value_or(-1);
    r.devicePath = key.devicePath();
    r.cameraId = 1000;
    r.handleId = 7;
    r.width = 4;
    r.height = 2;
    r.format = 1;
    r.preferDmaBuffer = preferDma;
    return r;
}

// An orchestrator whose workers are fakes, kept in creation order.
class OrchestratorTest : public ::testing::Test {
protected:
    // prepareWorker_ runs before the orchestrator receives the worker, so gates and failures are
    // in place before start() is called on it. The orchestrator owns the worker; the QPointer kept
    // here turns null once it is deleted, while the size of workers_ still counts the workers
    // created.
    OrchestratorTest()
        : orchestrator_([this](const LocalCameraStreamRequest& request, std::function<void()> onStopped) {
              auto worker = std::make_unique<FakeWorker>(request, std::move(onStopped));
              if (prepareWorker_) prepareWorker_(*worker);
              workers_.push_back(QPointer<FakeWorker>(worker.get()));
              return worker;
          }) {}

    std::shared_ptr<RecordingSink> sink(
        const QString& name,
        LocalCameraFrameSinkFailurePolicy policy = LocalCameraFrameSinkFailurePolicy::nonFatal) {
        return std::make_shared<RecordingSink>(name, journal_, policy);
    }
    // The orchestrator deletes workers later; a test reads a worker before the event loop runs again.
    FakeWorker& lastWorker() { return *workers_.back(); }

    const LocalCameraStreamKey mainKey_ = LocalCameraStreamKey::main(QStringLiteral("/dev/video0"));
    QStringList journal_;
    std::vector<QPointer<FakeWorker>> workers_;
    std::function<void(FakeWorker&)> prepareWorker_;
    // Declared last and so destroyed first, while the journal and the worker list that its sinks
    // and factory refer to still exist.
    LocalCameraStreamOrchestratorImpl orchestrator_;
};

}  // namespace zv::test
