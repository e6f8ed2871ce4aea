#pragma once

#include <memory>
#include <variant>

#include <QString>

#include <qcoro/qcorofwd.h>

#include "core/di/provider_container.h"

namespace zv {

class BralixLoadAiModelOnStreamingNotifier;
class BralixNotifier;
class SerialTaskQueue;
class SimulationNotifier;

// One choice of the encoder panel.
struct BralixResolutionChange {
    QString resolutionKey;  // "1280x720"
};
struct BralixFramerateChange {
    int framerate = 0;
};
struct BralixCodecChange {
    QString codecName;
};
using BralixEncoderChange = std::variant<BralixResolutionChange, BralixFramerateChange, BralixCodecChange>;

// Applies encoder choices to a Bralix camera: a streaming camera is stopped first and started again
// afterwards (with the AI model choice of that moment), and the simulation grid's slots take over
// the camera's new settings. Choices run one after another in the order made, so two quick ones
// never interleave their stops and starts on the camera.
class BralixEncoderConfigApplier {
public:
    BralixEncoderConfigApplier(BralixNotifier& bralix, SimulationNotifier& simulation,
                               BralixLoadAiModelOnStreamingNotifier& loadAiModelOnStreaming);
    ~BralixEncoderConfigApplier();

    // Completes when this choice's whole sequence has run. Failures are the notifier's to report;
    // this never fails.
    QCoro::Task<void> apply(QString ip, BralixEncoderChange change);

private:
    QCoro::Task<void> applyNow(QString ip, BralixEncoderChange change);
    QCoro::Task<void> applyChange(QString ip, BralixEncoderChange change);

    BralixNotifier& bralix_;
    SimulationNotifier& simulation_;
    BralixLoadAiModelOnStreamingNotifier& loadAiModelOnStreaming_;
    std::unique_ptr<SerialTaskQueue> sequences_;
    // shared: a running sequence keeps it and checks it before touching this object.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

std::unique_ptr<BralixEncoderConfigApplier> createBralixEncoderConfigApplier(ProviderContainer& container);

// For the life of the application, so that every panel queues in the same line.
inline const Provider<BralixEncoderConfigApplier> bralixEncoderConfigApplierProvider{
    createBralixEncoderConfigApplier, "bralixEncoderConfigApplierProvider"};

}  // namespace zv
