/*
 * Picks the default media folder through three replaceable platform functions, taking the home
 * folder on the embedded build and a sibling of the documents folder elsewhere.
 */
#include "features/capture_tools/data/services/default_media_directory_resolver.h"

#include <QDir>
#include <QFileInfo>

#include "core/errors/app_errors.h"
#include "core/platform/app_directories.h"
#include "core/utils/platform_utils.h"

namespace zv {

DefaultMediaDirectoryResolver::DefaultMediaDirectoryResolver()
    : platform_{&PlatformUtils::isElinuxBuild, &AppDirectories::systemDocumentsFolder,
                []() -> std::optional<QString> {
                    // Tells an unset variable apart from an empty one, which reading the value as
                    // text alone would blur.
                    if (!qEnvironmentVariableIsSet("HOME")) return std::nullopt;
                    return qEnvironmentVariable("HOME");
                }} {}

QString DefaultMediaDirectoryResolver::resolve() const {
    if (platform_.isEmbedded()) {
        const std::optional<QString> home = platform_.home();
        if (!home) throw PlainException(QStringLiteral("HOME environment variable not found."));
        return *home;
    }
    const std::optional<QString> documents = platform_.documentsFolder();
    if (!documents || documents->isEmpty()) throw StateError(QStringLiteral("No documents folder is known"));
    // Not created here: the first snapshot creates it.
    const QString parent = QFileInfo(QDir::cleanPath(*documents)).path();
    return QDir(parent).filePath(QStringLiteral("Pictures"));
}

}  // namespace zv
