/*
 * Turns the output of system commands into optional text for the driver probes. A command goes to
 * the runner, its exit code is judged by probeValueOf and its output is tidied by cleanProbeText,
 * so a caller gets either trimmed, non-empty text or nothing. The shell variants take the same
 * path with the command text wrapped as an argument of sh -c.
 */
#include "features/camera_driver/domain/services/process_command_runner.h"

#include <qcoro/qcorotask.h>

namespace zv {

QCoro::Task<ProcessCommandResult> ProcessCommandRunner::runShell(QString command) {
    return run(QStringLiteral("sh"), {QStringLiteral("-c"), command});
}

std::optional<QString> cleanProbeText(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QString cleaned = *text;
    // NULs go before the trim, since trimming stops at a NUL: "Model \0" would otherwise keep its
    // blank.
    cleaned.remove(QChar(u'\0'));
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty()) return std::nullopt;
    return cleaned;
}

std::optional<QString> probeValueOf(const ProcessCommandResult& result) {
    if (result.exitCode != 0) return std::nullopt;
    return cleanProbeText(result.standardOutput);
}

bool probeHasValue(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

std::optional<QString> kernelReleasePathComponent(const std::optional<QString>& release) {
    if (!release || release->isEmpty() || *release == QLatin1String(".") || *release == QLatin1String(".."))
        return std::nullopt;
    for (const QChar c : *release) {
        // A release such as "6.1.0-rpi" passes, while "6.1.0\n" is refused because a newline is a
        // control character; the text is not trimmed here.
        if (c == u'/' || c.category() == QChar::Other_Control) return std::nullopt;
    }
    return release;
}

QCoro::Task<std::optional<QString>> readProbeCommand(ProcessCommandRunner& runner, QString executable,
                                                     QStringList arguments) {
    // An exception inside the awaited task is rethrown at co_await, so the await has to stand
    // inside the try too.
    try {
        auto running = runner.run(executable, arguments);
        const ProcessCommandResult result = co_await std::move(running);
        co_return probeValueOf(result);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> readProbeShell(ProcessCommandRunner& runner, QString command) {
    auto reading = readProbeCommand(runner, QStringLiteral("sh"), {QStringLiteral("-c"), command});
    co_return co_await std::move(reading);
}

}  // namespace zv
