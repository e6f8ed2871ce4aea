/*
 * Applies one encoder setting to a camera around its stream. For a streaming camera the sequence
 * is stop, change, sync to the simulation, restart; for a stopped one it is just change and sync.
 * Changes enter through apply, which puts them on a single queue shared by all cameras of this
 * applier. Each step goes through the Bralix notifier, whose state is read again after the change.
 * Failures are logged here and not passed to the caller.
 */
#include "features/bralix/presentation/providers/bralix_encoder_config_applier.h"

#include <exception>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/async/serial_task_queue.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/bralix/di/bralix_ai_model_providers.h"
#include "features/bralix/di/bralix_state_providers.h"
#include "features/bralix/presentation/providers/bralix_load_ai_model_on_streaming_notifier.h"
#include "features/bralix/presentation/providers/bralix_notifier.h"
#include "features/simulation/di/simulation_providers.h"

namespace zv {

namespace {

const QString kEncoderApplierTag = QStringLiteral("BralixEncoderConfig");

}  // namespace

BralixEncoderConfigApplier::BralixEncoderConfigApplier(
    BralixNotifier& bralix, SimulationNotifier& simulation,
    BralixLoadAiModelOnStreamingNotifier& loadAiModelOnStreaming)
    : bralix_(bralix),
      simulation_(simulation),
      loadAiModelOnStreaming_(loadAiModelOnStreaming),
      sequences_(std::make_unique<SerialTaskQueue>()) {}

// Tells a coroutine that is still waiting that this object is gone; applyNow holds its own
// reference to the flag, so it can read it afterwards.
BralixEncoderConfigApplier::~BralixEncoderConfigApplier() { *alive_ = false; }

QCoro::Task<void> BralixEncoderConfigApplier::apply(QString ip, BralixEncoderChange change) {
    // The address and change are captured by value because the task may run after the caller's
    // copies are gone.
    auto queued = sequences_->run([this, ip, change] { return applyNow(ip, change); });
    try {
        co_await std::move(queued);
    } catch (...) {
        // applyNow handles its own failures; this is only a safety net for the caller.
        devLogError(QStringLiteral("Encoder change did not complete"), kEncoderApplierTag,
                    errorText(std::current_exception()));
    }
}

QCoro::Task<void> BralixEncoderConfigApplier::applyNow(QString ip, BralixEncoderChange requested) {
    // The copied pointer keeps the flag readable after destruction. It has to be checked after a
    // wait, before any member is used again.
    const std::shared_ptr<bool> alive = alive_;
    // An unknown address gives a null entry, and the change is dropped without an error.
    const BralixDeviceStates::Entry before = bralix_.state().deviceStates.value(ip);
    if (!before) co_return;
    // Remembered before the stop, because by the time of the restart the state no longer tells
    // whether the camera had been streaming.
    const bool wasStreaming = before->device.isStreaming();

    if (wasStreaming) {
        try {
            auto stop = bralix_.stopStreamingSession(ip);
            co_await std::move(stop);
        } catch (...) {
            // The notifier has recorded it; the change is not applied and nothing is restarted.
            devLogWarning(QStringLiteral("Encoder change abandoned: the stream could not be stopped"),
                          kEncoderApplierTag, LogData{{QStringLiteral("ip"), ip}});
            co_return;
        }
        if (!*alive) co_return;
    }

    try {
        auto applied = applyChange(ip, requested);
        co_await std::move(applied);
    } catch (...) {
        // Handled Bralix failures never reach here; anything else still ends in the restart below,
        // so a streaming camera is not left stopped.
        devLogError(QStringLiteral("Failed to apply encoder change"), kEncoderApplierTag,
                    errorText(std::current_exception()));
    }
    if (!*alive) co_return;

    // Read afresh, since before still describes the camera as it was prior to the change; the
    // entry may also have gone during the waits. The simulation is synced even if applying the
    // change threw.
    const BralixDeviceStates::Entry after = bralix_.state().deviceStates.value(ip);
    if (!after) co_return;
    simulation_.syncBralixCamera(after->device);

    if (wasStreaming) {
        try {
            // The model setting is read at restart, so a switch made while the change was under
            // way takes effect. No member is used after this wait, so no further check of the flag
            // is needed.
            auto start = bralix_.startStreamingSession(ip, loadAiModelOnStreaming_.state());
            co_await std::move(start);
        } catch (...) {
            // The change stays applied and the camera stays stopped; the notifier has recorded why.
            devLogWarning(QStringLiteral("Encoder change applied but the stream could not be restarted"),
                          kEncoderApplierTag, LogData{{QStringLiteral("ip"), ip}});
        }
    }
}

QCoro::Task<void> BralixEncoderConfigApplier::applyChange(QString ip, BralixEncoderChange requested) {
    // The request holds one kind of change, and get_if answers null for the others, so a single
    // update is sent.
    if (const auto* resolution = std::get_if<BralixResolutionChange>(&requested)) {
        auto update = bralix_.updateResolution(ip, resolution->resolutionKey);
        co_await std::move(update);
    } else if (const auto* framerate = std::get_if<BralixFramerateChange>(&requested)) {
        auto update = bralix_.updateFramerate(ip, framerate->framerate);
        co_await std::move(update);
    } else if (const auto* codec = std::get_if<BralixCodecChange>(&requested)) {
        auto update = bralix_.updateCodecByName(ip, codec->codecName);
        co_await std::move(update);
    }
}

// Hands over the notifier for the model setting and not its current value, which lets each restart
// see the latest one.
std::unique_ptr<BralixEncoderConfigApplier> createBralixEncoderConfigApplier(ProviderContainer& container) {
    return std::make_unique<BralixEncoderConfigApplier>(container.read(bralixProvider),
                                                        container.read(simulationNotifierProvider),
                                                        container.read(bralixLoadAiModelOnStreamingProvider));
}

}  // namespace zv
