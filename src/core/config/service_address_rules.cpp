/*
 * Judges addresses by scheme and host text alone, with no network access.
 */
#include "core/config/service_address_rules.h"

#include <QHostAddress>

namespace zv {

bool ServiceAddressRules::isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

bool ServiceAddressRules::isAllowedBaseUrl(const QUrl& base) {
    const QString scheme = base.scheme().toLower();
    return base.isValid() && !base.host().isEmpty() &&
           (scheme == QLatin1String("https") ||
            (scheme == QLatin1String("http") && isLoopbackHost(base.host())));
}

bool ServiceAddressRules::isAllowedLinkedUrl(const QUrl& base, const QUrl& linked) {
    // A relative link has no host and is refused, so callers must resolve it first.
    if (!linked.isValid() || linked.host().isEmpty()) return false;
    const QString scheme = linked.scheme().toLower();
    if (scheme == QLatin1String("http")) {
        return base.scheme().toLower() == QLatin1String("http") && isLoopbackHost(base.host()) &&
               isLoopbackHost(linked.host());
    }
    return scheme == QLatin1String("https");
}

}  // namespace zv
