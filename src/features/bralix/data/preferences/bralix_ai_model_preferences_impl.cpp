/*
 * Keeps the AI model choices in the preference store: a model id per camera address and one
 * streaming switch without an address. The operations go through store(), and a missing store or a
 * refused write reaches the caller as a StateError from the awaited task.
 */
#include "features/bralix/data/preferences/bralix_ai_model_preferences_impl.h"

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/preferences/preference_store.h"

namespace zv {

BralixAiModelPreferencesImpl::BralixAiModelPreferencesImpl(StoreOpener openStore)
    : openStore_(std::move(openStore)) {}

PreferenceStore& BralixAiModelPreferencesImpl::store() {
    if (!store_) {
        // A null answer is not kept as a result, so the next call asks the opener again.
        store_ = openStore_();
        if (!store_) throw StateError(QStringLiteral("No preference store is available."));
    }
    return *store_;
}

QCoro::Task<std::optional<QString>> BralixAiModelPreferencesImpl::preferredModelId(QString ip) {
    const std::optional<QString> stored = store().getString(kSelectedModelIdPrefix + ip);
    // Blank text counts as no choice; any other id comes back untrimmed.
    if (!stored || stored->trimmed().isEmpty()) co_return std::nullopt;
    co_return stored;
}

QCoro::Task<void> BralixAiModelPreferencesImpl::setPreferredModelId(QString ip, QString modelId) {
    if (!store().setString(kSelectedModelIdPrefix + ip, modelId)) {
        throw StateError(QStringLiteral("Failed to store the preferred AI model of ") + ip);
    }
    co_return;
}

QCoro::Task<bool> BralixAiModelPreferencesImpl::loadOnStreaming() {
    // Reads false until a choice has been stored.
    co_return store().getBool(kLoadOnStreamingKey).value_or(false);
}

QCoro::Task<void> BralixAiModelPreferencesImpl::setLoadOnStreaming(bool enabled) {
    if (!store().setBool(kLoadOnStreamingKey, enabled)) {
        throw StateError(QStringLiteral("Failed to store the AI model streaming choice"));
    }
    co_return;
}

}  // namespace zv
