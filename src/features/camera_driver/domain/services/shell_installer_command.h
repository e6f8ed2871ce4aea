#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "features/camera_driver/domain/entities/driver_system_programs.h"

namespace zv {

// "'" + text with every "'" as '"'"' + "'": one shell word whatever the text holds.
QString shellSingleQuote(const QString& text);

struct ShellInstallerLaunchRequest {
    QString scriptFile;
    QStringList installerArguments;
    // The install plan's private folder the script must still sit in when root runs it; none skips
    // that check.
    std::optional<QString> privateFolder;

    QString scriptDirectory() const;
    QString scriptName() const;
    QString shellEscapedInstallerArguments() const;
    // "bash '<script path>' '<arg>' …", shown in the log.
    QString displayCommand() const;
    // The one shell text root runs: cd into the script's folder and run it with its arguments.
    QString commandText(const DriverSystemPrograms& programs) const;
    // pkexec's arguments: bash, "-lc" and the command text.
    QStringList pkexecArguments(const DriverSystemPrograms& programs) const;

    bool operator==(const ShellInstallerLaunchRequest&) const = default;
};

}  // namespace zv
