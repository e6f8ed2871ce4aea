#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include <qcoro/qcorofwd.h>

namespace zv {

struct StreamedProcessSpec {
    QString program;
    QStringList arguments;
    QString workingDirectory;  // empty: the caller's
};

struct StreamedProcessStartFailure {
    QString message;
    int errorCode = 0;  // errno-like: ENOENT for a missing program
};

struct StreamedProcessResult {
    std::optional<StreamedProcessStartFailure> startFailure;
    int exitCode = 0;  // -1 when the process died of a signal
    // The newest 2,000 lines of each stream; every line reached the callbacks.
    QStringList standardOutput;
    QStringList standardError;
};

// Runs a program without a terminal (own session, standard input closed) and hands every line of
// its two output streams to the callbacks as it arrives, on the UI thread. Completes when the
// program exited: what it left in the pipes is read, a child that keeps them open is not waited
// for. The process is never killed: if the caller goes away, it runs to its end.
QCoro::Task<StreamedProcessResult> runStreamedProcess(StreamedProcessSpec spec,
                                                      std::function<void(const QString&)> onStdout,
                                                      std::function<void(const QString&)> onStderr);

struct CapturedProcessResult {
    std::optional<StreamedProcessStartFailure> startFailure;
    bool timedOut = false;
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
};

// Runs a short command and captures both streams (each cut at 64 KiB). Past timeoutMs (-1: none)
// it answers timedOut and leaves the command to end by itself; it is reaped then.
QCoro::Task<CapturedProcessResult> runCapturedProcess(QString program, QStringList arguments, int timeoutMs);

// The errno a failed start of program most likely had.
int processStartErrorCode(const QString& program);

}  // namespace zv
