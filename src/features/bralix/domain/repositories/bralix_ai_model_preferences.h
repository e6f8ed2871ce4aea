#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorofwd.h>

namespace zv {

// The stored AI model choices: the model chosen per camera address, and whether the chosen model is
// loaded whenever a camera's stream starts. Failures reach the caller, who decides what they cost.
class BralixAiModelPreferences {
public:
    virtual ~BralixAiModelPreferences() = default;

    // None when nothing, or only blanks, is stored for that address.
    virtual QCoro::Task<std::optional<QString>> preferredModelId(QString ip) = 0;
    virtual QCoro::Task<void> setPreferredModelId(QString ip, QString modelId) = 0;
    // False when nothing is stored.
    virtual QCoro::Task<bool> loadOnStreaming() = 0;
    virtual QCoro::Task<void> setLoadOnStreaming(bool enabled) = 0;
};

}  // namespace zv
