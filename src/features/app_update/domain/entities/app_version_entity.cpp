/*
 * Decides whether the published version is an update for the running one, and writes that
 * comparison as text. The beta marker in the current version picks both the comparison rule and
 * the wording of the log line. Nothing is stored: each call works the answer out from the fields,
 * so both text forms follow later changes to them.
 */
#include "features/app_update/domain/entities/app_version_entity.h"

#include "features/app_update/domain/utils/app_version_rules.h"

namespace zv {

namespace {
QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

bool AppVersionEntity::isBetaVersion() const { return currentVersion.contains(QStringLiteral("_beta_")); }

QString AppVersionEntity::baseVersion() const { return versionWithoutBetaPart(currentVersion); }

bool AppVersionEntity::isUpdateAvailable() const {
    // Running 26.08.1_beta_2 with 26.08.1 published: the base equals the latest, so newer-or-equal
    // gives true. Running plain 26.08.1 against the same release gives false.
    return isBetaVersion() ? isAppVersionNewerOrEqual(latestVersion, baseVersion())
                           : isAppVersionNewer(latestVersion, currentVersion);
}

QString AppVersionEntity::comparisonLogLine() const {
    const QString available = boolText(isUpdateAvailable());
    if (isBetaVersion()) {
        return QStringLiteral(
                   "[AppVersionEntity] Beta version check: current=%1, base=%2, latest=%3, "
                   "updateAvailable=%4")
            .arg(currentVersion, baseVersion(), latestVersion, available);
    }
    return QStringLiteral(
               "[AppVersionEntity] Regular version check: current=%1, latest=%2, updateAvailable=%3")
        .arg(currentVersion, latestVersion, available);
}

QString AppVersionEntity::toText() const {
    return QStringLiteral(
               "AppVersionEntity(currentVersion: %1, latestVersion: %2, downloadUrl: %3, "
               "isUpdateAvailable: %4)")
        .arg(currentVersion, latestVersion, downloadUrl, boolText(isUpdateAvailable()));
}

}  // namespace zv
