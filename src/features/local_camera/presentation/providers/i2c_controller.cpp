/*
 * Runs typed I2C commands against the selected main camera and publishes the outcome as controller
 * state. executeCommand() splits the text into lines and awaits them one after another; each is
 * parsed, sent to its executor by command type, range-checked and passed to the SDK gateway. A
 * failing line becomes a FALSE entry in the output and the next line still runs. The handle is
 * looked up anew for each line, so a camera closed or replaced midway fails the remaining lines.
 * As the controller may vanish during a wait, its state is touched only after a check that it
 * still exists.
 */
#include "features/local_camera/presentation/providers/i2c_controller.h"

#include <limits>

#include <QPointer>
#include <QStringList>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"

namespace zv {

namespace {

const QString kI2cControllerTag = QStringLiteral("I2CController");

// The failure of one line; its text is the reason alone. The result line may say it in other words
// than the log (a refused line is logged as a whole, shown with what is wrong with it).
class I2CLineFailure : public AppError {
public:
    // Without a separate shown text, shown() falls back to the message, so log and result line
    // then read the same.
    explicit I2CLineFailure(QString message, QString shown = {})
        : AppError(std::move(message)), shown_(std::move(shown)) {}
    QString toText() const override { return message(); }
    QString shown() const { return shown_.isEmpty() ? message() : shown_; }

private:
    QString shown_;
};

// What a failed line says after " -> FALSE;": the line's own fault as it is, anything the camera
// answered marked as the camera's.
QString shownFailure(const std::exception& e) {
    // The pointer form of dynamic_cast gives null on a mismatch, so each kind can be tested in
    // turn. A line's own fault is returned before the "camera error: " prefix is added.
    if (const auto* line = dynamic_cast<const I2CLineFailure*>(&e)) return line->shown();
    const auto* app = dynamic_cast<const AppError*>(&e);
    // An AppError with an empty message falls back to its error text, so the prefix is not left
    // without a reason.
    const QString reason = app && !app->message().isEmpty() ? app->message() : errorText(e);
    return QStringLiteral("camera error: ") + reason;
}

// The SDK takes 32-bit values; a wider one would reach the camera truncated to another register
// or value, so the line fails instead.
int narrow(const I2CCommand& command, const QString& name) {
    // The test is done in 64 bits, before the cast: 4294967296 (0x100000000) would otherwise
    // arrive as register 0.
    const qint64 v = command.parameters.integer(name);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        throw I2CLineFailure(QStringLiteral("Value out of range for %1: %2").arg(name).arg(v));
    }
    return int(v);
}

// A write goes to the camera's hardware: a negative field or a data byte beyond 0xFF would reach
// it as some other value, so the line is refused before the SDK is called.
void checkWrite(const I2CCommand& command) {
    // A parameter is either a list of data bytes, each held to 0..0xFF, or a single integer, for
    // which only the sign is tested here. The upper limit of a single integer comes from narrow().
    // So a list holding 0x1FF is refused, while a single value of 0x1FF passes.
    for (const auto& [name, value] : command.parameters.entries()) {
        if (const auto* bytes = std::get_if<QList<qint64>>(&value)) {
            for (qint64 v : *bytes) {
                if (v < 0 || v > 0xFF) {
                    throw I2CLineFailure(QStringLiteral("Data byte out of range (0..0xFF): %1").arg(v));
                }
            }
        } else if (const qint64 v = std::get<qint64>(value); v < 0) {
            throw I2CLineFailure(QStringLiteral("Negative value for %1: %2").arg(name).arg(v));
        }
    }
}

}  // namespace

// An absent argument keeps the field, while a present but empty string clears it. Callers
// therefore pass std::nullopt for "leave it" and QString() for "empty it".
I2CControllerState I2CControllerState::copyWith(std::optional<bool> isExecuting_,
                                                const std::optional<QString>& lastResult_,
                                                const std::optional<QString>& lastError_) const {
    return I2CControllerState{isExecuting_.value_or(isExecuting), lastResult_.value_or(lastResult),
                              lastError_.value_or(lastError)};
}

I2CController::I2CController(ProviderContainer& container)
    : StateNotifier<I2CControllerState>(I2CControllerState{}), container_(container) {}

// Pads to at least four digits and does not cut longer values: 255 gives "0x00FF", 74565 gives
// "0x12345" and -1 gives "0x-0001".
QString I2CController::registerHex(qint64 value) {
    // Negated as unsigned, because the smallest qint64 has no positive counterpart and negating it
    // as signed would overflow.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    const QString digits = QString::number(magnitude, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("0x") + (value < 0 ? QStringLiteral("-") : QString()) + digits;
}

// Joins the bytes in list order, two digits each: 1 and 171 give "0x01AB". The padding keeps byte
// borders readable, and an empty list gives "0x0".
QString I2CController::bytesHex(const QList<int>& bytes) {
    if (bytes.isEmpty()) return QStringLiteral("0x0");
    QString out = QStringLiteral("0x");
    for (int b : bytes) out += QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return out;
}

// Takes the text by value, because a coroutine's reference parameter could dangle once the caller
// moves on during a wait.
QCoro::Task<> I2CController::executeCommand(QString text) {
    // Answered before isExecuting is set, so this exit has no flag to take back.
    if (text.trimmed().isEmpty()) {
        _updateError(QStringLiteral("Command cannot be empty"));
        co_return;
    }
    // Marks the run as started and clears the old error; the last result stays until a new outcome
    // replaces it.
    setState(state().copyWith(true, std::nullopt, QString()));
    // The controller goes with its provider; after every wait it is checked before it is touched.
    QPointer<I2CController> self(this);

    try {
        // Blank lines are dropped here, so the numbers in the log count only real commands.
        QStringList lines;
        for (const QString& raw : text.split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (!line.isEmpty()) lines.append(line);
        }
        if (lines.isEmpty()) {
            _updateError(QStringLiteral("No valid commands found"));
            setState(state().copyWith(false));
            co_return;
        }
        devLogInfo(QStringLiteral("Executing %1 I2C command(s)").arg(lines.size()), kI2cControllerTag);

        // Taken once for the whole batch. The shared pointer keeps the camera's data alive even if
        // the selection changes, and requireHandle() notices such a change by the device path.
        const auto camera = _getCurrentCamera();
        if (!camera) {
            _updateError(QStringLiteral("No camera selected. Please select a camera first."));
            setState(state().copyWith(false));
            co_return;
        }

        // Gets one entry per command in input order, failed ones included, so the result can be
        // read beside the input.
        QStringList output;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            devLogInfo(QStringLiteral("Executing command %1/%2: %3").arg(i + 1).arg(lines.size()).arg(line),
                       kI2cControllerTag);
            // The failure is caught inside the loop, so that one bad line does not end the batch.
            // The texts for the log and for the result are kept apart and used after the handlers.
            QString failure;
            QString shown;
            try {
                auto running = _executeSingleCommand(camera, line);
                const QString result = co_await std::move(running);
                // Leaves without touching state when the controller is gone; the remaining
                // commands are then not sent.
                if (!self) co_return;
                output.append(line + QStringLiteral(" -> ") + result + QLatin1Char(';'));
                // Skips the failure entry below, which is reached only through the handlers.
                continue;
            } catch (const std::exception& e) {
                failure = errorText(e);
                shown = shownFailure(e);
            } catch (...) {
                failure = QStringLiteral("unknown error");
                shown = QStringLiteral("camera error: unknown error");
            }
            // A throw may also have come after a wait, so the check is needed on this path as
            // well.
            if (!self) co_return;
            // The reason follows, so that a refused line says what to change.
            output.append(line + QStringLiteral(" -> FALSE; ") + shown);
            devLogError(QStringLiteral("Command failed: ") + failure, kI2cControllerTag);
        }
        // The last check of the controller still holds, because no wait lies between it and this
        // point.
        _updateResult(output.join(QLatin1Char('\n')));
    } catch (const std::exception& e) {
        devLogError(QStringLiteral("Error executing I2C command: ") + errorText(e), kI2cControllerTag);
        _updateError(QStringLiteral("Execution failed: ") + errorText(e));
    } catch (...) {
        devLogError(QStringLiteral("Error executing I2C command: unknown error"), kI2cControllerTag);
        _updateError(QStringLiteral("Execution failed: unknown error"));
    }
    // Shared end of the finished batch and of both handlers. _updateResult() and _updateError()
    // leave isExecuting alone, so it has to be cleared here.
    setState(state().copyWith(false));
}

// Empties result and error but keeps isExecuting, so clearing during a run does not make it look
// finished.
void I2CController::clearResult() { setState(state().copyWith(std::nullopt, QString(), QString())); }

// Null when there is no main session, which executeCommand() reports as no camera selected.
std::shared_ptr<const PreparedLocalCamera> I2CController::_getCurrentCamera() const {
    const auto& session = container_.read(localCameraMainSessionStoreProvider).mainLocalSession;
    if (!session) return nullptr;
    return session->cameraPtr();
}

// Reads the session afresh and compares device paths, so a batch begun on one camera does not send
// its later lines to another.
std::optional<ZnCameraHandle> I2CController::_getCameraHandle(const PreparedLocalCamera& camera) const {
    const auto& session = container_.read(localCameraMainSessionStoreProvider).mainLocalSession;
    if (!session || session->camera().devicePath() != camera.devicePath()) return std::nullopt;
    return session->session().handle;
}

// Turns a missing handle into a line failure: the log gets the short reason, the result line the
// longer one that says how it came about.
ZnCameraHandle I2CController::requireHandle(const PreparedLocalCamera& camera) const {
    const auto handle = _getCameraHandle(camera);
    if (!handle)
        throw I2CLineFailure(
            QStringLiteral("Camera handle not available"),
            QStringLiteral("Camera handle not available: the camera was closed or another one "
                           "was selected"));
    return *handle;
}

// Owns the camera pointer, the line and the parsed command in its own frame. The executors take
// camera and command by reference, so this coroutine must await the chosen step before it ends.
QCoro::Task<QString> I2CController::_executeSingleCommand(std::shared_ptr<const PreparedLocalCamera> camera,
                                                          QString line) {
    QString whyNot;
    const auto command = I2CCommandParser::parseCommand(line, &whyNot);
    // The log gets the refused line itself, while the result line shows the parser's reason.
    if (!command) throw I2CLineFailure(QStringLiteral("Invalid command format: ") + line, whyNot);
    // Empty until a case fills it, since the switch picks which coroutine to create.
    std::optional<QCoro::Task<QString>> step;
    switch (command->type) {
        case I2CCommandType::genericRead:
            step.emplace(_executeGenericRead(*camera, *command));
            break;
        case I2CCommandType::genericWrite:
            step.emplace(_executeGenericWrite(*camera, *command));
            break;
        case I2CCommandType::sensorRegisterRead:
            step.emplace(_executeSensorRegisterRead(*camera, *command));
            break;
        case I2CCommandType::sensorRegisterWrite:
            step.emplace(_executeSensorRegisterWrite(*camera, *command));
            break;
        case I2CCommandType::ap1302Read:
            step.emplace(_executeAP1302Read(*camera, *command));
            break;
        case I2CCommandType::ap1302Write:
            step.emplace(_executeAP1302Write(*camera, *command));
            break;
    }
    // The switch has no default, so a type outside its cases leaves the step empty and is refused
    // here instead of being awaited.
    if (!step) throw I2CLineFailure(QStringLiteral("Invalid command format: ") + line);
    const QString result = co_await std::move(*step);
    co_return result;
}

// A successful read of the bytes 0x12 and 0x34 answers "TRUE, 0x1234". Nothing after the wait
// reads a field of the controller, which may be gone by then.
QCoro::Task<QString> I2CController::_executeGenericRead(const PreparedLocalCamera& camera,
                                                        const I2CCommand& command) {
    const ZnCameraHandle handle = requireHandle(camera);
    // The gateway is held in a local for the length of the wait, rather than looked up through the
    // controller again.
    const auto gateway = container_.readShared(quorbelDeviceDatasourceProvider);
    // Each field goes through narrow() while the arguments are built, so one that is out of range
    // throws before the SDK is called.
    auto reading = gateway->genericI2CRead(
        handle, narrow(command, QStringLiteral("slvAddr")), narrow(command, QStringLiteral("regLen")),
        narrow(command, QStringLiteral("regAddr")), narrow(command, QStringLiteral("dataLen")));
    const QList<int> bytes = co_await std::move(reading);
    const QString result = QStringLiteral("TRUE, ") + bytesHex(bytes);
    devLogInfo(QStringLiteral("Generic I2C Read result: ") + result, kI2cControllerTag);
    co_return result;
}

QCoro::Task<QString> I2CController::_executeGenericWrite(const PreparedLocalCamera& camera,
                                                         const I2CCommand& command) {
    // Comes before the handle lookup, so a faulty line is told its own fault even when the camera
    // is closed as well.
    checkWrite(command);
    const ZnCameraHandle handle = requireHandle(camera);
    const auto gateway = container_.readShared(quorbelDeviceDatasourceProvider);
    // The parser keeps 64-bit values and the gateway takes ints, so the list is converted element
    // by element, in order.
    QList<int> data;
    const QList<qint64> values = command.parameters.list(QStringLiteral("data"));
    data.reserve(values.size());
    for (qint64 v : values) {
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
            throw I2CLineFailure(QStringLiteral("Value out of range for data: %1").arg(v));
        }
        data.append(int(v));
    }
    auto writing = gateway->genericI2CWrite(handle, narrow(command, QStringLiteral("slvAddr")),
                                            narrow(command, QStringLiteral("regLen")),
                                            narrow(command, QStringLiteral("regAddr")),
                                            narrow(command, QStringLiteral("dataLen")), std::move(data));
    co_await std::move(writing);
    devLogInfo(QStringLiteral("Generic I2C Write succeeded"), kI2cControllerTag);
    // executeCommand() puts this behind the arrow, so the output line ends in " -> SUCCESS;".
    co_return QStringLiteral("SUCCESS");
}

QCoro::Task<QString> I2CController::_executeSensorRegisterRead(const PreparedLocalCamera& camera,
                                                               const I2CCommand& command) {
    const ZnCameraHandle handle = requireHandle(camera);
    const auto gateway = container_.readShared(quorbelDeviceDatasourceProvider);
    auto reading = gateway->sensorRegisterRead(handle, narrow(command, QStringLiteral("sid")),
                                               narrow(command, QStringLiteral("addr")));
    const int value = co_await std::move(reading);
    // A register holding 255 is shown as "TRUE, 0x00FF".
    const QString result = QStringLiteral("TRUE, ") + registerHex(value);
    devLogInfo(QStringLiteral("Sensor Register Read result: ") + result, kI2cControllerTag);
    co_return result;
}

QCoro::Task<QString> I2CController::_executeSensorRegisterWrite(const PreparedLocalCamera& camera,
                                                                const I2CCommand& command) {
    checkWrite(command);
    const ZnCameraHandle handle = requireHandle(camera);
    const auto gateway = container_.readShared(quorbelDeviceDatasourceProvider);
    // Here data is passed as one integer, not a byte list, so its bounds are zero from
    // checkWrite() and the int maximum from narrow().
    auto writing = gateway->sensorRegisterWrite(handle, narrow(command, QStringLiteral("sid")),
                                                narrow(command, QStringLiteral("addr")),
                                                narrow(command, QStringLiteral("data")));
    co_await std::move(writing);
    devLogInfo(QStringLiteral("Sensor Register Write succeeded"), kI2cControllerTag);
    co_return QStringLiteral("SUCCESS");
}

// Needs the register address alone, without the sid of the sensor commands or the slvAddr of the
// generic ones.
QCoro::Task<QString> I2CController::_executeAP1302Read(const PreparedLocalCamera& camera,
                                                       const I2CCommand& command) {
    const ZnCameraHandle handle = requireHandle(camera);
    const auto gateway = container_.readShared(quorbelDeviceDatasourceProvider);
    auto reading = gateway->ap1302I2CRead(handle, narrow(command, QStringLiteral("regAddr")));
    const int value = co_await std::move(reading);
    const QString result = QStringLiteral("TRUE, ") + registerHex(value);
    devLogInfo(QStringLiteral("AP1302 I2C Read result: ") + result, kI2cControllerTag);
    co_return result;
}

QCoro::Task<QString> I2CController::_executeAP1302Write(const PreparedLocalCamera& camera,
                                                        const I2CCommand& command) {
    // Register address and data are both refused when negative, before the handle or the gateway
    // is fetched.
    checkWrite(command);
    const ZnCameraHandle handle = requireHandle(camera);
    const auto gateway = container_.readShared(quorbelDeviceDatasourceProvider);
    auto writing = gateway->ap1302I2CWrite(handle, narrow(command, QStringLiteral("regAddr")),
                                           narrow(command, QStringLiteral("data")));
    co_await std::move(writing);
    devLogInfo(QStringLiteral("AP1302 I2C Write succeeded"), kI2cControllerTag);
    co_return QStringLiteral("SUCCESS");
}

// Clears the error along with setting the result, as _updateError() does the other way round, so
// an old outcome does not stand beside the new one.
void I2CController::_updateResult(const QString& text) {
    setState(state().copyWith(std::nullopt, text, QString()));
}

void I2CController::_updateError(const QString& text) {
    setState(state().copyWith(std::nullopt, QString(), text));
}

}  // namespace zv
