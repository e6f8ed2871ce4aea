/*
 * Decides which addresses firmware may come from and turns a download's URL into a local file
 * name. The address checks leave the verdict to ServiceAddressRules and throw on refusal. The
 * naming side takes the last URL segment and falls back through plainFileName to the artifact
 * name, then to a fixed stem.
 */
#include "features/firmware_management/data/services/firmware_download_rules.h"

#include "core/config/service_address_rules.h"
#include "core/errors/app_errors.h"

namespace zv {

namespace {

bool isPlain(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

}  // namespace

void FirmwareDownloadRules::requireSafeBaseUrl(const QUrl& base) {
    if (!ServiceAddressRules::isAllowedBaseUrl(base)) {
        // User name and password are cut from the address before it goes into the error text.
        throw StateError(QStringLiteral("Refusing firmware catalogue address: ") +
                         base.toString(QUrl::RemoveUserInfo));
    }
}

void FirmwareDownloadRules::requireSafeArtifactUrl(const QUrl& base, const QUrl& artifact) {
    if (!ServiceAddressRules::isAllowedLinkedUrl(base, artifact)) {
        throw StateError(QStringLiteral("Refusing firmware download address: ") +
                         artifact.toString(QUrl::RemoveUserInfo));
    }
}

QString FirmwareDownloadRules::plainFileName(const QString& candidate, const QString& artifactName,
                                             const QString& defaultExtension) {
    if (isPlain(candidate)) return candidate;
    if (isPlain(artifactName)) return artifactName;
    return QStringLiteral("firmware.") + defaultExtension;
}

QString FirmwareDownloadRules::fileNameForArtifact(const QString& url, const QString& artifactName) {
    const QUrl parsed(url);
    // Decoding comes before the split, so an encoded slash separates too: "a%2Fb.bin" gives
    // "b.bin".
    const QString path = parsed.path(QUrl::FullyDecoded);
    QString last = path.section(QLatin1Char('/'), -1);
    if (last.isEmpty()) last = artifactName;
    // With a URL path ending in "/" and the artifact name "a/fw.img", neither candidate is plain,
    // so the result is "firmware.img".
    return plainFileName(last, artifactName, extensionOf(artifactName.isEmpty() ? QString() : artifactName));
}

QString FirmwareDownloadRules::extensionOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "fw" and "fw." both give "bin", while "fw.tar.gz" gives "gz".
    if (dot < 0 || dot == fileName.size() - 1) return QStringLiteral("bin");
    const QString ext = fileName.mid(dot + 1);
    return isPlain(ext) ? ext : QStringLiteral("bin");
}

}  // namespace zv
