#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorofwd.h>

namespace zv {

class ProviderContainer;

// Puts a chosen or uploaded AI model, or a flipped load-on-streaming setting, into effect: while
// the main preview streams that very camera the preview restarts (the new stream start loads the
// model), otherwise the model is loaded directly. Failures surface where their operations report
// them (the preview's error, the camera's model message, the log).
class BralixAiModelApplication {
public:
    explicit BralixAiModelApplication(ProviderContainer& container) : container_(container) {}

    QCoro::Task<void> applySelectedModel(const QString& ip);
    // Stores the flag; with an address, switching on applies the model, switching off restarts a
    // stream of that camera without a model load.
    QCoro::Task<void> setLoadOnStreaming(bool enabled, std::optional<QString> ip);
    QCoro::Task<void> restartCurrentPreviewIfStreaming(const QString& ip);

    // The preview streams (and is not busy with) the Bralix camera at the address.
    bool isStreamingCurrentBralix(const QString& ip) const;

private:
    ProviderContainer& container_;
};

}  // namespace zv
