#pragma once

#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/services/i2c_command_parser.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// At most one of lastResult and lastError is non-empty after any controller operation.
struct I2CControllerState {
    bool isExecuting = false;
    QString lastResult;
    QString lastError;

    I2CControllerState copyWith(std::optional<bool> isExecuting = std::nullopt,
                                const std::optional<QString>& lastResult = std::nullopt,
                                const std::optional<QString>& lastError = std::nullopt) const;

    bool operator==(const I2CControllerState&) const = default;
};

// Runs typed register commands, line by line, on the main camera through the SDK gateway.
// The camera, its handle and the gateway are looked up afresh on every use, so a camera that
// is closed or replaced during a run fails the remaining lines instead of reaching a stale handle.
class I2CController : public StateNotifier<I2CControllerState> {
public:
    explicit I2CController(ProviderContainer& container);

    // Never throws: every outcome ends in the state.
    QCoro::Task<> executeCommand(QString text);
    void clearResult();

    // "0x" + upper-case hexadecimal padded to 4 digits.
    static QString registerHex(qint64 value);
    // Two digits per byte, first byte first; "0" for no bytes.
    static QString bytesHex(const QList<int>& bytes);

private:
    std::shared_ptr<const PreparedLocalCamera> _getCurrentCamera() const;
    std::optional<ZnCameraHandle> _getCameraHandle(const PreparedLocalCamera& camera) const;
    // The line's result text; throws when the line fails.
    QCoro::Task<QString> _executeSingleCommand(std::shared_ptr<const PreparedLocalCamera> camera,
                                               QString line);

    QCoro::Task<QString> _executeGenericRead(const PreparedLocalCamera& camera, const I2CCommand& command);
    QCoro::Task<QString> _executeGenericWrite(const PreparedLocalCamera& camera, const I2CCommand& command);
    QCoro::Task<QString> _executeSensorRegisterRead(const PreparedLocalCamera& camera,
                                                    const I2CCommand& command);
    QCoro::Task<QString> _executeSensorRegisterWrite(const PreparedLocalCamera& camera,
                                                     const I2CCommand& command);
    QCoro::Task<QString> _executeAP1302Read(const PreparedLocalCamera& camera, const I2CCommand& command);
    QCoro::Task<QString> _executeAP1302Write(const PreparedLocalCamera& camera, const I2CCommand& command);

    ZnCameraHandle requireHandle(const PreparedLocalCamera& camera) const;

    void _updateResult(const QString& text);
    void _updateError(const QString& text);

    ProviderContainer& container_;
};

// Kept for the life of the container, so the last result outlives the panel.
inline const Provider<I2CController> i2cControllerProvider{
    [](ProviderContainer& c) { return std::make_unique<I2CController>(c); }, "i2cControllerProvider"};

}  // namespace zv
