#pragma once

#include <QString>
#include <QUrl>

namespace zv {

// Where firmware may come from and what a downloaded file may be called.
struct FirmwareDownloadRules {
    // The catalogue's base address under ServiceAddressRules (core/config). Throws StateError.
    static void requireSafeBaseUrl(const QUrl& base);
    // An artifact address under ServiceAddressRules' rule for linked addresses. Throws StateError.
    static void requireSafeArtifactUrl(const QUrl& base, const QUrl& artifact);

    // A plain file name: the given text when it is one (not empty, ".", ".." and without "/" or
    // "\"), else the artifact name when that is one, else "firmware." + defaultExtension.
    static QString plainFileName(const QString& candidate, const QString& artifactName,
                                 const QString& defaultExtension = QStringLiteral("bin"));
    // The last path segment of the URL (decoded), or the artifact name when the URL has none,
    // made a plain file name.
    static QString fileNameForArtifact(const QString& url, const QString& artifactName);
    // The part after the last "." of the name, or "bin" without one.
    static QString extensionOf(const QString& fileName);
};

}  // namespace zv
