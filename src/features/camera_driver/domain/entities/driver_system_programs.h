#pragma once

#include <QString>

namespace zv {

// The privileged and destructive programs of driver installation, by absolute path so that the
// search path can never pick them. Tests and demonstrations point them at stand-ins.
struct DriverSystemPrograms {
    QString pkexec = QStringLiteral("/usr/bin/pkexec");
    QString bash = QStringLiteral("/bin/bash");
    QString sync = QStringLiteral("/usr/bin/sync");
    QString sudo = QStringLiteral("/usr/bin/sudo");
    QString systemctl = QStringLiteral("/usr/bin/systemctl");

    // pkexec, sync, sudo and systemctl from folder; bash stays the system's, since pkexec runs it.
    static DriverSystemPrograms inFolder(const QString& folder) {
        DriverSystemPrograms p;
        p.pkexec = folder + QStringLiteral("/pkexec");
        p.sync = folder + QStringLiteral("/sync");
        p.sudo = folder + QStringLiteral("/sudo");
        p.systemctl = folder + QStringLiteral("/systemctl");
        return p;
    }
    bool operator==(const DriverSystemPrograms&) const = default;
};

}  // namespace zv
