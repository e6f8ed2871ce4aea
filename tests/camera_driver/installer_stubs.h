// The stand-in board's installer programs for one test: pkexec, sync, sudo and systemctl from the
// stub folder (never the system's), pwsh and the probes through PATH, and a log of their calls.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "features/camera_driver/domain/entities/driver_installer_log_entry.h"
#include "features/camera_driver/domain/entities/driver_system_programs.h"

namespace zv::test {

class DriverInstallerStubs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        savedPath = qgetenv("PATH");
        qputenv("PATH", QByteArray(ZV_DRIVER_BOARD_STUBS_DIR) + ':' + savedPath);
        qputenv("ZV_STUB_LOG", QFile::encodeName(stubLogPath()));
    }
    void TearDown() override {
        qputenv("PATH", savedPath);
        for (const char* knob : {"ZV_STUB_LOG", "ZV_STUB_PKEXEC", "ZV_STUB_SUDO", "ZV_STUB_SYSTEMCTL",
                                 "ZV_STUB_SYNC", "ZV_STUB_PWSH", "ZV_STUB_HANG_SECONDS"})
            qunsetenv(knob);
    }
    QString stubLogPath() const { return folder.filePath("stub.log"); }
    // The stand-ins' calls, one line each: name and arguments.
    QStringList stubCalls() const {
        QFile f(stubLogPath());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    DriverInstallerLogCallback collect() {
        return [this](const DriverInstallerLogEntry& e) { entries << e; };
    }
    // The log as the dialog shows it.
    QStringList lines() const {
        QStringList out;
        for (const DriverInstallerLogEntry& e : entries)
            out << (e.stream == DriverInstallerLogStream::stderr ? "E " : "O ") + e.message;
        return out;
    }

    QTemporaryDir folder;
    QByteArray savedPath;
    DriverSystemPrograms programs = DriverSystemPrograms::inFolder(ZV_DRIVER_BOARD_STUBS_DIR);
    QList<DriverInstallerLogEntry> entries;
};

}  // namespace zv::test
