#pragma once

#include <mutex>

#include <QList>
#include <QObject>
#include <QString>

namespace zv {

// A file the application keeps for itself that cannot be written, (settingsRefused) a settings
// file that is not read at all, so the run goes on with the defaults and never writes it,
// (settingsRefusedDuringRun) a settings file found so at a save while the window runs, so the run
// keeps its changes in memory and never writes it, or (logRotationRefused) a name the log rotation
// would move a log onto that holds something else.
struct StorageProblem {
    enum class Kind { log, settings, settingsRefused, settingsRefusedDuringRun, logRotationRefused };
    Kind kind = Kind::log;
    QString path;
    QString reason;

    friend bool operator==(const StorageProblem&, const StorageProblem&) = default;
};

// The storage problems of the run, one per file, kept for the user to see: the logger and the
// preference store report them (the logger before any window exists), the window shows them.
// Process-wide, like the logger.
class StorageProblems : public QObject {
    Q_OBJECT
public:
    static StorageProblems& instance();

    // From any thread; a file already reported is not reported again. changed() follows on the
    // instance's thread.
    void report(StorageProblem problem);
    QList<StorageProblem> all() const;
    // For tests: forgets every problem.
    void clear();

    // "Cannot write the log file <path>: <reason>", "Cannot save the settings to <path>: <reason>",
    // "Settings file <path> not read: <reason>. Running with the default settings; the file is left as
    // it is.", "Settings file <path> not read: <reason>. This run keeps its changes in memory; the file
    // is left as it is." or "Log rotation refused: <path>: <reason>. It is left as it is; app.log stops
    // growing at 20 MiB."
    static QString describe(const StorageProblem& problem);

signals:
    void changed();

private:
    mutable std::mutex mutex_;
    QList<StorageProblem> problems_;
};

}  // namespace zv
