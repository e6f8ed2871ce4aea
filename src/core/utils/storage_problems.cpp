/*
 * Collects file problems from any thread into one mutex-guarded list and turns them into sentences
 * for the user. A caller hands a problem to report(), which stores it unless it is a duplicate and
 * then queues changed(). Listeners fetch the list with all() and word each item with describe().
 */
#include "core/utils/storage_problems.h"

#include <QMetaObject>

#include "core/utils/app_logger.h"

namespace zv {

StorageProblems& StorageProblems::instance() {
    static StorageProblems problems;
    return problems;
}

void StorageProblems::report(StorageProblem problem) {
    {
        std::lock_guard lock(mutex_);
        // Kind and path decide a duplicate; the first reason stays and no signal is sent. One path
        // may appear once per kind.
        for (const StorageProblem& known : problems_) {
            if (known.kind == problem.kind && known.path == problem.path) return;
        }
        problems_.append(std::move(problem));
    }
    // Queued, so slots run later from the instance's event loop, after the lock is released; a
    // slot may call all() without deadlock.
    QMetaObject::invokeMethod(
        this, [this] { emit changed(); }, Qt::QueuedConnection);
}

QList<StorageProblem> StorageProblems::all() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can walk it without the lock.
    return problems_;
}

void StorageProblems::clear() {
    std::lock_guard lock(mutex_);
    problems_.clear();
}

QString StorageProblems::describe(const StorageProblem& problem) {
    if (problem.kind == StorageProblem::Kind::settingsRefused) {
        return QStringLiteral("Settings file ") + problem.path + QStringLiteral(" not read: ") +
               problem.reason +
               QStringLiteral(". Running with the default settings; the file is left as it is.");
    }
    if (problem.kind == StorageProblem::Kind::settingsRefusedDuringRun) {
        return QStringLiteral("Settings file ") + problem.path + QStringLiteral(" not read: ") +
               problem.reason +
               QStringLiteral(". This run keeps its changes in memory; the file is left as it is.");
    }
    if (problem.kind == StorageProblem::Kind::logRotationRefused) {
        return QStringLiteral("Log rotation refused: ") + problem.path + QStringLiteral(": ") +
               problem.reason + QStringLiteral(". It is left as it is; app.log stops growing at ") +
               QString::number(AppLogger::kMaxUnrotatedFileSize / (1024 * 1024)) + QStringLiteral(" MiB.");
    }
    const QString what = problem.kind == StorageProblem::Kind::log
                             ? QStringLiteral("Cannot write the log file ")
                             : QStringLiteral("Cannot save the settings to ");
    return what + problem.path + QStringLiteral(": ") + problem.reason;
}

}  // namespace zv
