/*
 * Holds an on/off choice that starts as false and takes the stored value once the read begun in
 * the constructor finishes. setEnabled changes the state before it writes and raises userChose_,
 * so a read still under way cannot overwrite the newer choice. Both coroutines log storage
 * failures and leave the state as it stands.
 */
#include "features/bralix/presentation/providers/bralix_load_ai_model_on_streaming_notifier.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/bralix/domain/repositories/bralix_ai_model_preferences.h"

namespace zv {

namespace {
const QString kLoadModelTag = QStringLiteral("BralixProvider");
}

BralixLoadAiModelOnStreamingNotifier::BralixLoadAiModelOnStreamingNotifier(
    BralixAiModelPreferences& preferences)
    : StateNotifier(false), preferences_(preferences) {
    build();
}

QCoro::Task<void> BralixLoadAiModelOnStreamingNotifier::build() {
    QPointer<BralixLoadAiModelOnStreamingNotifier> self(this);
    BralixAiModelPreferences* const preferences = &preferences_;
    std::optional<bool> stored;
    std::exception_ptr failure;
    try {
        auto read = preferences->loadOnStreaming();
        stored = co_await std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        devLogWarning(QStringLiteral("Failed to load Bralix AI model streaming preference"), kLoadModelTag,
                      LogData{{QStringLiteral("error"), errorText(failure)}});
        co_return;
    }
    // A failed read has already returned, so stored holds a value here. If the stored value is
    // false and setEnabled(true) ran during the read, the false is dropped and the state stays
    // true.
    if (!self || self->userChose_) co_return;
    self->setState(*stored);
}

QCoro::Task<void> BralixLoadAiModelOnStreamingNotifier::setEnabled(bool enabled) {
    userChose_ = true;
    setState(enabled);
    BralixAiModelPreferences* const preferences = &preferences_;
    try {
        auto write = preferences->setLoadOnStreaming(enabled);
        co_await std::move(write);
    } catch (...) {
        devLogWarning(QStringLiteral("Failed to save Bralix AI model streaming preference"), kLoadModelTag,
                      LogData{{QStringLiteral("error"), errorText(std::current_exception())}});
    }
}

}  // namespace zv
