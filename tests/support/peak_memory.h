#pragma once

#include <QByteArray>
#include <QFile>

namespace zv::test {

// The most resident memory the process reached since construction, above what it held then
// (Linux: the peak is reset through /proc/self/clear_refs). -1 when the figures cannot be read, and
// under AddressSanitizer, whose quarantine keeps freed memory resident on purpose.
class PeakResidentGrowth {
public:
    PeakResidentGrowth() {
#if defined(__SANITIZE_ADDRESS__)
        return;
#endif
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        resetOk_ = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
        baseline_ = field("VmRSS:");
    }
    qint64 bytes() const {
        const qint64 peak = field("VmHWM:");
        if (!resetOk_ || peak < 0 || baseline_ < 0) return -1;
        return peak - baseline_;
    }

private:
    static qint64 field(const char* name) {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(name))
                return line.mid(qsizetype(qstrlen(name))).trimmed().split(' ')[0].toLongLong() * 1024;
        }
        return -1;
    }

    bool resetOk_ = false;
    qint64 baseline_ = -1;
};

}  // namespace zv::test
