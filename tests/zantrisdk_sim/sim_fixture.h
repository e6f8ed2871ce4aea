/*
 * Gives tests a blocking way to drive the simulated SDK, whose replies and call-backs may arrive
 * on another thread. A request goes through call(), which hands a one-shot reply function to the
 * SDK and waits until it is filled or a limit passes; the helpers above it add checks and chain
 * requests up to an opened camera. Call-backs take a separate path into a recorder that tests
 * search or wait on. start() has to run first, because it creates the SDK and connects the
 * recorder to it.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simulated_sdk.h"
#include "support/time_scale.h"

namespace zantrisim::test {

// Records the SDK's call-backs; waits for them from the test thread.
class CallbackRecorder {
public:
    struct Call {
        std::string method;
        Json args;
    };

    // The returned function keeps a bare pointer to this recorder, so the recorder must outlive
    // whatever holds the function.
    CallbackFn sink() {
        return [this](const std::string& method, const Json& args) {
            {
                std::lock_guard lock(mutex_);
                calls_.push_back({method, args});
            }
            // Notifies after the lock is released, so a woken waiter can take the mutex at once.
            cv_.notify_all();
        };
    }

    // Returns a copy, so the caller can walk it while further call-backs are being added.
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    std::vector<Json> ofType(const std::string& method, const std::string& type) const {
        std::vector<Json> out;
        for (const Call& c : calls()) {
            if (c.method == method && c.args.value("type", std::string()) == type) out.push_back(c.args);
        }
        return out;
    }

    // Waits until a call matches; the limit (times the time scale) only stops a broken run from
    // hanging.
    std::optional<Call> waitFor(const std::function<bool(const Call&)>& pred, int limitMs = 5000) {
        // The whole list is searched first and again on each wake, so a call recorded before the
        // wait began also counts. The predicate runs with the mutex held and must not call back
        // into this recorder, since the mutex is not recursive.
        std::unique_lock lock(mutex_);
        std::optional<Call> found;
        cv_.wait_for(lock, std::chrono::milliseconds(zv::test::scaledMs(limitMs)), [&] {
            for (const Call& c : calls_) {
                if (pred(c)) {
                    found = c;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    std::optional<Call> waitForCompletion(const std::string& type, int handle) {
        // A call without handleId reads as -99, so it does not match an ordinary handle.
        return waitFor([&](const Call& c) {
            return c.method == "onOperationComplete" && c.args.value("type", std::string()) == type &&
                   c.args.value("handleId", -99) == handle;
        });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Call> calls_;
};

// A reply that may come later, from the scheduler thread.
class PendingReply {
public:
    // The function shares ownership of the state, so a reply that comes after wait() has given up,
    // or after this object is gone, still writes to live memory.
    ReplyFn fn() {
        auto self = state_;
        return [self](const SimReply& r) {
            {
                std::lock_guard lock(self->mutex);
                self->reply = r;
            }
            self->cv.notify_all();
        };
    }
    bool arrived() const {
        std::lock_guard lock(state_->mutex);
        return state_->reply.has_value();
    }
    // Returns a copy and leaves the reply in place, so waiting again gives the same result; empty
    // means the limit passed.
    std::optional<SimReply> wait(int limitMs = 5000) {
        std::unique_lock lock(state_->mutex);
        state_->cv.wait_for(lock, std::chrono::milliseconds(zv::test::scaledMs(limitMs)),
                            [&] { return state_->reply.has_value(); });
        return state_->reply;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::optional<SimReply> reply;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Changes only timings, so names and indexes stay those of the built-in cameras that indexOf()
// searches.
inline SimScenario fastDefault() {
    SimScenario s = SimScenario::builtInDefault();
    s.timing.openMs = 5;
    s.timing.flashMs = 40;
    s.timing.flashSteps = 4;
    s.timing.marginRunMs = 5;
    s.timing.reenumerateMs = 0;
    return s;
}

class SimFixture : public ::testing::Test {
protected:
    void start(SimScenario scenario = fastDefault()) {
        sdk_ = std::make_unique<SimulatedSdk>(std::move(scenario));
        sdk_->setCallbackSink(recorder_.sink());
    }

    SimReply call(const std::string& method, const Json& args = nullptr) {
        PendingReply p;
        sdk_->handle(method, args, p.fn());
        auto r = p.wait();
        // ADD_FAILURE does not stop the test, so an error reply is made up here to give callers
        // something valid to go on with.
        if (!r) {
            ADD_FAILURE() << method << " did not answer";
            return SimReply::error("NO_ANSWER", method);
        }
        return *r;
    }

    // A failed reply is reported but its value is still returned, so a later get<int>() may fail
    // as a consequence of the first error.
    Json value(const std::string& method, const Json& args = nullptr) {
        SimReply r = call(method, args);
        EXPECT_EQ(r.kind, SimReply::Kind::success) << method << ": " << r.errorCode << " " << r.errorMessage;
        return r.value;
    }

    // Index in the built-in set, by a part of the name.
    int indexOf(const std::string& namePart) {
        const Json list = value("discoverCameraDevices");
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].get<std::string>().find(namePart) != std::string::npos) return static_cast<int>(i);
        }
        ADD_FAILURE() << "no camera named like " << namePart;
        return -1;
    }

    // The answer 1 only means that the open was accepted; the camera counts as open once the
    // separate completion call-back arrives.
    int openedHandle(const std::string& namePart) {
        const int h = value("initializeCameraDevice", indexOf(namePart)).get<int>();
        EXPECT_EQ(value("openCamera", h), 1);
        auto done = recorder_.waitForCompletion("camera_open_complete", h);
        EXPECT_TRUE(done.has_value());
        return h;
    }

    // Declared before sdk_ so that it is destroyed after it: the SDK's sink points into this
    // recorder.
    CallbackRecorder recorder_;
    std::unique_ptr<SimulatedSdk> sdk_;
};

}  // namespace zantrisim::test
