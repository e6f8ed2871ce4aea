#include "features/firmware_management/data/services/firmware_download_rules.h"

#include <QHostAddress>

#include "core/errors/app_errors.h"

namespace zv {

namespace {

bool isPlain(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

}  // namespace

bool FirmwareDownloadRules::isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

void FirmwareDownloadRules::requireSafeBaseUrl(const QUrl& base) {
    const QString scheme = base.scheme().toLower();
    const bool ok = base.isValid() && !base.host().isEmpty() &&
                    (scheme == QLatin1String("https") ||
                     (scheme == QLatin1String("http") && isLoopbackHost(base.host())));
    if (!ok) {
        throw StateError(QStringLiteral("Refusing firmware catalogue address: ") +
                         base.toString(QUrl::RemoveUserInfo));
    }
}

void FirmwareDownloadRules::requireSafeArtifactUrl(const QUrl& base, const QUrl& artifact) {
    const QString scheme = artifact.scheme().toLower();
    bool ok = artifact.isValid() && !artifact.host().isEmpty();
    if (ok && scheme == QLatin1String("http")) {
        ok = base.scheme().toLower() == QLatin1String("http") && isLoopbackHost(base.host()) &&
             isLoopbackHost(artifact.host());
    } else if (ok) {
        ok = scheme == QLatin1String("https");
    }
    if (!ok) {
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
    const QString path = parsed.path(QUrl::FullyDecoded);
    QString last = path.section(QLatin1Char('/'), -1);
    if (last.isEmpty()) last = artifactName;
    return plainFileName(last, artifactName, extensionOf(artifactName.isEmpty() ? QString() : artifactName));
}

QString FirmwareDownloadRules::extensionOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == fileName.size() - 1) return QStringLiteral("bin");
    const QString ext = fileName.mid(dot + 1);
    return isPlain(ext) ? ext : QStringLiteral("bin");
}

}  // namespace zv
