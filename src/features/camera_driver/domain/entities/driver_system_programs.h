#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace zv {

// The privileged and destructive programs of driver installation, by absolute path so that the
// search path can never pick them. Tests and demonstrations point them at stand-ins.
struct DriverSystemPrograms {
    QString pkexec = QStringLiteral("/usr/bin/pkexec");
    QString bash = QStringLiteral("/bin/bash");
    QString sync = QStringLiteral("/usr/bin/sync");
    QString sudo = QStringLiteral("/usr/bin/sudo");
    QString systemctl = QStringLiteral("/usr/bin/systemctl");

    // Where a board keeps them: boards without a merged /usr (older Jetson images) have sync in /bin
    // only. Never PATH, which the user controls.
    static QStringList systemFolders() {
        return {QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/sbin"),
                QStringLiteral("/sbin")};
    }

    // name in the first of folders that holds it as an executable file; else in the first folder, so
    // that starting it fails with a message naming where it was looked for.
    static QString find(const QString& name, const QStringList& folders) {
        for (const QString& folder : folders) {
            const QFileInfo candidate(folder + u'/' + name);
            if (candidate.isFile() && candidate.isExecutable()) return candidate.filePath();
        }
        return (folders.isEmpty() ? QStringLiteral("/usr/bin") : folders.first()) + u'/' + name;
    }

    // pkexec, sync, sudo and systemctl looked up in folders, in order; bash stays the system's, since
    // pkexec runs it. Relative folders are made absolute: the installer runs in the package's folder.
    static DriverSystemPrograms lookUp(const QStringList& folders) {
        QStringList absolute;
        for (const QString& folder : folders) absolute << QDir::cleanPath(QDir(folder).absolutePath());
        DriverSystemPrograms p;
        p.pkexec = find(QStringLiteral("pkexec"), absolute);
        p.sync = find(QStringLiteral("sync"), absolute);
        p.sudo = find(QStringLiteral("sudo"), absolute);
        p.systemctl = find(QStringLiteral("systemctl"), absolute);
        return p;
    }
    static DriverSystemPrograms inSystemFolders() { return lookUp(systemFolders()); }
    // All four from one folder (stand-ins), whether they are there or not.
    static DriverSystemPrograms inFolder(const QString& folder) {
        const QString base = QDir::cleanPath(QDir(folder).absolutePath());
        DriverSystemPrograms p;
        p.pkexec = base + QStringLiteral("/pkexec");
        p.sync = base + QStringLiteral("/sync");
        p.sudo = base + QStringLiteral("/sudo");
        p.systemctl = base + QStringLiteral("/systemctl");
        return p;
    }
    bool operator==(const DriverSystemPrograms&) const = default;
};

}  // namespace zv
