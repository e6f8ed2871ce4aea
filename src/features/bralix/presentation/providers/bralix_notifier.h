#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "core/state/state_notifier.h"
#include "core/utils/app_logger.h"
#include "features/bralix/domain/entities/bralix_codec.h"
#include "features/bralix/domain/entities/bralix_device_config.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/bralix/domain/entities/bralix_model_record.h"
#include "features/bralix/domain/entities/bralix_stream_format.h"
#include "features/bralix/domain/entities/bralix_stream_status.h"
#include "features/bralix/presentation/state/bralix_state.h"

namespace zv {

class BralixAiModelPreferences;
class BralixException;
class ExclusiveRunGuard;
class ExclusiveRunOwnership;
class ProviderContainer;

// What the notifier reaches the cameras through. Each one left empty is taken from its provider
// when the notifier is built; tests hand in their own.
struct BralixNotifierCollaborators {
    std::function<QCoro::Task<QList<BralixEntity>>()> discoverDevices;
    // Ends the listening windows now; each scan answers with what it heard. Taken from the provider
    // together with discoverDevices.
    std::function<void()> endDiscoveries;
    std::function<QCoro::Task<BralixDeviceConfig>(QString ip, int port)> selectDevice;
    std::function<QCoro::Task<void>(BralixEntity device, QString codecName)> updateCodec;
    std::function<QCoro::Task<BralixStreamFormat>(QList<BralixStreamFormat> formats, BralixEntity device,
                                                  std::optional<int> currentFramerate, QString resolutionKey)>
        updateResolution;
    std::function<QCoro::Task<BralixStreamFormat>(QList<BralixStreamFormat> formats, BralixEntity device,
                                                  BralixStreamFormat currentFormat, int framerate)>
        updateFramerate;
    std::function<QCoro::Task<BralixStreamStatus>(
        std::optional<BralixCodec> codec, bool isStreaming, QString ip, int port,
        std::optional<BralixStreamFormat> format, bool loadAiModel, std::optional<QString> aiModelId)>
        startStreaming;
    std::function<QCoro::Task<BralixStreamStatus>(bool isStreaming, QString ip, int port)> stopStreaming;
    std::function<QCoro::Task<QList<BralixModelRecord>>(QString ip, int port)> getModels;
    std::function<QCoro::Task<BralixModelRecord>(QString ip, QString modelId, int port)> loadModel;
    // Borrowed, as is the guard: each outlives the notifier.
    BralixAiModelPreferences* preferences = nullptr;
    // The guard of bralixStreamSessionGuardProvider when none is given.
    ExclusiveRunGuard* lifecycleGuard = nullptr;
};

// The one holder of what the application knows of Bralix cameras: those found on the network, the
// selected one and, per camera selected once, its configuration and AI models. Every replacement
// of the state notifies, equal values included. Only Bralix exceptions are handled (logged, put
// into the state); any other failure reaches the caller. Stream start and stop queue in the main
// camera lifecycle guard (the application puts it into bralixStreamSessionGuardProvider); everything
// else may overlap, and each change of a camera's entry is applied to the entry current at that
// moment.
class BralixNotifier : public ReplacingStateNotifier<BralixState> {
public:
    static constexpr int kDefaultPort = 8080;

    explicit BralixNotifier(ProviderContainer& container, BralixNotifierCollaborators given = {},
                            QList<BralixEntity> initialDevices = {});
    ~BralixNotifier() override;

    // A manual discovery (5 s listening window).
    QCoro::Task<void> discoverDevices();
    // A background discovery's result, taken whole.
    void updateDiscoveredDevices(const QList<BralixEntity>& devices);

    // Never fails with a Bralix exception: a failed selection leaves no selection and its message
    // in error.
    QCoro::Task<void> selectDeviceByIp(QString ip);
    // The camera's entry stays.
    void deselectDevice();
    void syncSelectedDevice(const BralixEntity& device);

    QCoro::Task<void> updateCodec(QString ip, BralixCodec codec);
    QCoro::Task<void> updateCodecByName(QString ip, QString codecName);
    QCoro::Task<void> updateFramerate(QString ip, int framerate);
    // resolutionKey: "1280x720".
    QCoro::Task<void> updateResolution(QString ip, QString resolutionKey);

    // Queued behind every other main-camera operation; a Bralix failure is recorded and rethrown.
    QCoro::Task<BralixStreamStatus> startStreamingSession(const QString& ip, bool loadAiModel);
    QCoro::Task<BralixStreamStatus> startStreamingSessionInTransaction(ExclusiveRunOwnership ownership,
                                                                       QString ip, bool loadAiModel);
    QCoro::Task<BralixStreamStatus> stopStreamingSession(const QString& ip);
    QCoro::Task<BralixStreamStatus> stopStreamingSessionInTransaction(ExclusiveRunOwnership ownership,
                                                                      QString ip);

    QCoro::Task<void> refreshAiModels(QString ip);
    void selectAiModel(const QString& ip, const QString& modelId);
    // The loaded model; none when nothing could be loaded (the reason is in aiModelMessage).
    QCoro::Task<std::optional<BralixModelRecord>> loadSelectedAiModel(QString ip);
    void registerUploadedAiModel(const QString& ip, const BralixModelRecord& record);

private:
    using DeviceChange = std::function<BralixDeviceState(const BralixDeviceState&)>;

    // The entry for ip, or null after the "Cannot <words>: device not found" warning.
    BralixDeviceStates::Entry entryOrWarn(const QString& ip, const QString& words) const;
    // Applies change to the entry current now; a vanished entry is logged and left alone.
    void updateDeviceState(const QString& ip, const DeviceChange& change);
    void updateDevice(const QString& ip, const BralixEntityChanges& changes);
    void putEntry(const QString& ip, BralixDeviceStates::Entry entry, bool clearError);
    void succeed(const QString& message, const QString& ip, LogData data);
    void fail(const QString& words, const QString& ip, const BralixException& failure);
    std::optional<BralixEntity> firstDiscovered(const QString& ip) const;
    // Starts storing the camera's preferred model without waiting for it.
    void storePreferredModel(const QString& ip, const QString& modelId) const;

    BralixNotifierCollaborators use_;
    bool disposing_ = false;
};

}  // namespace zv
