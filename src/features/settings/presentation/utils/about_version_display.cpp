/*
 * Builds the two texts the About dialog shows, the version and the outcome of the version check,
 * from their arguments alone.
 */
#include "features/settings/presentation/utils/about_version_display.h"

#include <QStringList>

#include "features/app_update/presentation/providers/app_update_notifier.h"

namespace zv {

namespace {

constexpr int kMaxReasonLength = 140;

// The first line of a failure, kept short enough for the dialog.
QString oneLineReason(const std::optional<QString>& reason) {
    QString line = reason ? reason->trimmed() : QString();
    // The text is already trimmed, so its first line cannot be blank.
    if (const int lf = line.indexOf(QLatin1Char('\n')); lf >= 0) line = line.left(lf).trimmed();
    if (line.isEmpty()) return QStringLiteral("no reason was given (see app.log)");
    // 137 characters and three dots make exactly 140.
    if (line.size() > kMaxReasonLength) line = line.left(kMaxReasonLength - 3) + QStringLiteral("...");
    return line;
}

}  // namespace

QString aboutVersionDisplay(const QString& version) {
    const QStringList parts = version.split(QStringLiteral("_beta_"));
    // Two markers give three parts, and such a version is returned unchanged.
    if (parts.size() != 2) return version;
    return parts[0] + QStringLiteral(" (beta_") + parts[1] + QStringLiteral(")");
}

QString aboutUpdateLine(const RefreshableAppVersionState& check) {
    // Tested before isLoading, so a value already held wins while another check runs.
    if (check.value) {
        if (check.value->isUpdateAvailable())
            return QStringLiteral("A newer version is available: ") + check.value->latestVersion;
        return QStringLiteral("This is the latest version.");
    }
    if (check.isLoading) return QStringLiteral("Checking for a newer version...");
    return QStringLiteral("Could not check for a newer version: ") + oneLineReason(check.errorMessage);
}

}  // namespace zv
