#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace zv {

// The newest release as the maker's version document describes it, against the running version.
struct AppVersionEntity {
    QString currentVersion;  // always the application version
    QString latestVersion;
    QString downloadUrl;
    std::optional<QString> updateUrl;
    std::optional<QString> supportUpdateMinVersion;
    std::optional<QStringList> releaseNotes;
    std::optional<qint64> fileSizeBytes;

    bool isBetaVersion() const;
    // The part before the first "_beta_".
    QString baseVersion() const;
    // A beta build counts the release of its own base version as an update; other builds only a
    // newer one. A version that does not read as numbers is never newer.
    bool isUpdateAvailable() const;
    // The comparison as the log records it ("[AppVersionEntity] Regular version check: ...").
    QString comparisonLogLine() const;
    QString toText() const;

    friend bool operator==(const AppVersionEntity&, const AppVersionEntity&) = default;
};

}  // namespace zv
