/*
 * Builds the shell text that starts an installer script, in one form for display and another for
 * pkexec. Script paths and arguments pass through shellSingleQuote before they are joined with
 * blanks, so a value holding blanks or quotes stays one word.
 */
#include "features/camera_driver/domain/services/shell_installer_command.h"

#include <QFileInfo>

namespace zv {

QString shellSingleQuote(const QString& text) {
    QString quoted = text;
    // Nothing can be escaped inside single quotes, so the quote is closed, a double-quoted ' added
    // and the quote reopened: it's becomes 'it'"'"'s'.
    quoted.replace(u'\'', QStringLiteral("'\"'\"'"));
    return u'\'' + quoted + u'\'';
}

QString ShellInstallerLaunchRequest::scriptDirectory() const { return QFileInfo(scriptFile).path(); }

QString ShellInstallerLaunchRequest::scriptName() const { return QFileInfo(scriptFile).fileName(); }

QString ShellInstallerLaunchRequest::shellEscapedInstallerArguments() const {
    QStringList quoted;
    quoted.reserve(installerArguments.size());
    for (const QString& a : installerArguments) quoted << shellSingleQuote(a);
    return quoted.join(u' ');
}

QString ShellInstallerLaunchRequest::displayCommand() const {
    QStringList words{QStringLiteral("bash"), shellSingleQuote(scriptFile)};
    for (const QString& a : installerArguments) words << shellSingleQuote(a);
    return words.join(u' ');
}

QString ShellInstallerLaunchRequest::commandText(const DriverSystemPrograms& programs) const {
    // For "/tmp/a b/install.sh" with --x this gives cd '/tmp/a b' && <bash> './install.sh' '--x'.
    // The && stops the script from running when cd fails, and "./" keeps a name that begins with a
    // dash from being read as an option.
    return QStringLiteral("cd ") + shellSingleQuote(scriptDirectory()) + QStringLiteral(" && ") +
           programs.bash + u' ' + shellSingleQuote(QStringLiteral("./") + scriptName()) + u' ' +
           shellEscapedInstallerArguments();
}

QStringList ShellInstallerLaunchRequest::pkexecArguments(const DriverSystemPrograms& programs) const {
    return {programs.bash, QStringLiteral("-lc"), commandText(programs)};
}

}  // namespace zv
