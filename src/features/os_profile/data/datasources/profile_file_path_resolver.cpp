/*
 * Builds the path of the profile store from HOME and the kind of build, and creates its folder on
 * the way.
 */
#include "features/os_profile/data/datasources/profile_file_path_resolver.h"

#include <QDir>

#include "core/errors/app_errors.h"
#include "core/utils/platform_utils.h"

namespace zv {

ProfileFilePathResolver::ProfileFilePathResolver(std::function<bool()> isElinuxBuild)
    : isElinuxBuild_(std::move(isElinuxBuild)) {
    // Filled in once here, so resolve() can call the function without testing it for null.
    if (!isElinuxBuild_) isElinuxBuild_ = [] { return PlatformUtils::isElinuxBuild(); };
}

QString ProfileFilePathResolver::resolve() const {
    if (!qEnvironmentVariableIsSet("HOME"))
        throw StateError(QStringLiteral("HOME environment variable not found."));
    const QString home = qEnvironmentVariable("HOME");
    const QString platform = isElinuxBuild_() ? QStringLiteral("elinux") : QStringLiteral("linux");
    const QString folder = QDir(home).filePath(QStringLiteral(".local/share/ZantriViewer/") + platform);
    // mkpath creates missing parent folders too and succeeds when the folder already exists, so
    // repeated calls do no harm.
    if (!QDir().mkpath(folder)) {
        throw PlainException(QStringLiteral("Cannot create the folder ") + folder);
    }
    return QDir(folder).filePath(QStringLiteral("profiles.json"));
}

}  // namespace zv
