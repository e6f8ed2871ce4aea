#pragma once

#include <functional>

#include <QString>

#include "features/bralix/domain/repositories/bralix_ai_model_preferences.h"

namespace zv {

class PreferenceStore;

class BralixAiModelPreferencesImpl final : public BralixAiModelPreferences {
public:
    // The application's store, which outlives these preferences; null when there is none.
    using StoreOpener = std::function<PreferenceStore*()>;
    // Followed directly by the camera's address.
    static inline const QString kSelectedModelIdPrefix = QStringLiteral("bralix_selected_ai_model_id.");
    static inline const QString kLoadOnStreamingKey = QStringLiteral("bralix_load_ai_model_on_streaming");

    // The store is opened on first use and kept.
    explicit BralixAiModelPreferencesImpl(StoreOpener openStore);

    QCoro::Task<std::optional<QString>> preferredModelId(QString ip) override;
    QCoro::Task<void> setPreferredModelId(QString ip, QString modelId) override;
    QCoro::Task<bool> loadOnStreaming() override;
    QCoro::Task<void> setLoadOnStreaming(bool enabled) override;

private:
    PreferenceStore& store();

    StoreOpener openStore_;
    PreferenceStore* store_ = nullptr;
};

}  // namespace zv
