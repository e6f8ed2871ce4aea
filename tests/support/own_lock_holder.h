#pragma once

#include <QProcess>
#include <QString>

#include "support/time_scale.h"

namespace zv::test {

// Another process holding the application's own lock on a file (tests/support/own_lock_holder):
// state() is what it came to ("held", "busy", ...), and it keeps the lock until release() lets it
// end, or crash() kills it as a crash would.
class OwnLockHolder {
public:
    explicit OwnLockHolder(const QString& lockFile) {
        process_.start(QStringLiteral(ZV_OWN_LOCK_HOLDER), {lockFile});
        if (process_.waitForStarted(scaledMs(20000))) {
            while (!process_.canReadLine() && process_.waitForReadyRead(scaledMs(20000))) {
            }
        }
        state_ = QString::fromLatin1(process_.readLine()).trimmed();
    }
    ~OwnLockHolder() { release(); }
    OwnLockHolder(const OwnLockHolder&) = delete;
    OwnLockHolder& operator=(const OwnLockHolder&) = delete;

    const QString& state() const { return state_; }
    // Its standard input ends: it lets go and ends.
    void release() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(scaledMs(20000))) process_.kill();
        process_.waitForFinished();
    }
    // Killed at once: nothing of it runs to let go.
    void crash() {
        process_.kill();
        process_.waitForFinished(scaledMs(20000));
    }

private:
    QProcess process_;
    QString state_;
};

}  // namespace zv::test
