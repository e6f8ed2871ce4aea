#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"

namespace zv {

// Owner-keyed clean-up callbacks run one after another when the window closes.
class AppCleanupRegistry {
public:
    using Callback = std::function<QCoro::Task<>()>;

    // Interruptions run first: each ends an operation that holds a camera for a long time (a flash),
    // so that the releases after it find the camera free instead of queueing behind the operation
    // until their time limit. Finishes run last: each waits for files that the releases left being
    // written (a recording whose stream the release ended), so that the program does not end
    // before they are whole.
    enum class Stage { interrupt, release, finish };

    explicit AppCleanupRegistry(int callbackTimeoutMs = 800, int settleDelayMs = 50)
        : callbackTimeoutMs_(callbackTimeoutMs), settleDelayMs_(settleDelayMs) {}

    // Stores the callback under owner (compared by address). Registering again under the same
    // owner replaces the callback and keeps the owner's place. ownerName is the owner's text form
    // in the log. timeoutMs replaces the common time limit for this owner only (a clean-up that
    // must wait for hardware, such as closing a camera).
    void registerCallback(Callback callback, const void* owner, QString ownerName = {},
                          std::optional<int> timeoutMs = std::nullopt, Stage stage = Stage::release);
    void unregister(const void* owner);

    // Runs a copy of the callbacks stage by stage (interrupt, release, finish), each stage in
    // registration order, each callback awaited for at most the time limit; failures and time-outs
    // are logged and skipped (a timed-out callback goes on running). A call while a clean-up runs
    // returns at once.
    QCoro::Task<> cleanup();

    bool isCleaningUp() const { return cleaningUp_; }
    int size() const { return static_cast<int>(entries_.size()); }

private:
    struct Entry {
        const void* owner;
        QString ownerName;
        Callback callback;
        std::optional<int> timeoutMs;
        Stage stage = Stage::release;
    };

    int callbackTimeoutMs_;
    int settleDelayMs_;
    bool cleaningUp_ = false;
    std::vector<Entry> entries_;
};

// shared: the main camera's and the multi-camera firmware update's clean-up registrations still keep a
// share to unregister with.
inline const Provider<AppCleanupRegistry> appCleanupRegistryProvider{
    [](ProviderContainer&) { return std::make_shared<AppCleanupRegistry>(); }, "appCleanupRegistryProvider"};

}  // namespace zv
