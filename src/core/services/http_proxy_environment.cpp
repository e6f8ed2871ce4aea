#include "core/services/http_proxy_environment.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <QtGlobal>

namespace zv {

void sendLoopbackDirect() {
    QList<QByteArray> direct{QByteArray(kLoopbackNoProxy)};
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const QByteArray given = qgetenv(name).trimmed();
        if (!given.isEmpty() && !direct.contains(given)) direct << given;
    }
    const QByteArray joined = direct.join(',');
    for (const char* name : {"no_proxy", "NO_PROXY"}) qputenv(name, joined);
}

QString withoutProxyCredentials(const QString& text) {
    QString masked = text;
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const QString value = QString::fromLocal8Bit(qgetenv(name));
        const qsizetype at = value.lastIndexOf(QLatin1Char('@'));
        if (at <= 0) continue;
        const qsizetype schemeEnd = value.indexOf(QLatin1String("://"));
        const qsizetype from = schemeEnd >= 0 && schemeEnd < at ? schemeEnd + 3 : 0;
        const QString userInfo = value.mid(from, at - from);
        if (userInfo.isEmpty()) continue;
        for (const QString& form : {userInfo, QUrl::fromPercentEncoding(userInfo.toUtf8())}) {
            masked.replace(form + QLatin1Char('@'), QStringLiteral("***@"));
        }
    }
    return masked;
}

}  // namespace zv
