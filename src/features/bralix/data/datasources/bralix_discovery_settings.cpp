/*
 * Works out where discovery probes go and which host address each leaves from. fromEnvironment
 * reads the two variables and fromValues parses them over the defaults. bralixDiscoveryRoutes then
 * matches configured targets to the host's interfaces, or derives broadcast targets from the
 * host's addresses when none are configured. The interfaces are listed anew at each call, so
 * network changes show up in the next scan. A target that cannot be reached still yields a route,
 * with the reason in its problem field.
 */
#include "features/bralix/data/datasources/bralix_discovery_settings.h"

#include <QNetworkInterface>

#include "core/utils/app_logger.h"

namespace zv {

namespace {

std::optional<QString> variable(const char* name) {
    // qEnvironmentVariable gives an empty string for an unset variable as well, so this test is
    // what keeps "unset" apart from "set but empty".
    if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
    return qEnvironmentVariable(name);
}

}  // namespace

BralixDiscoverySettings BralixDiscoverySettings::fromEnvironment() {
    return fromValues(variable(kTargetsVariable), variable(kPortVariable));
}

BralixDiscoverySettings BralixDiscoverySettings::fromValues(const std::optional<QString>& targets,
                                                            const std::optional<QString>& port) {
    BralixDiscoverySettings s;
    if (targets) {
        QStringList list;
        // Blank parts are dropped: "a, ,b" gives a and b. An empty value gives an empty list,
        // which still counts as configured targets.
        for (const QString& t : targets->split(QLatin1Char(','))) {
            if (!t.trimmed().isEmpty()) list << t.trimmed();
        }
        s.targets = list;
    }
    if (port) {
        bool ok = false;
        const int value = port->trimmed().toInt(&ok, 10);
        // toInt clears ok for text that is no number; "0" and "65536" parse but fail the range. In
        // each case s.port keeps its default.
        if (ok && value >= 1 && value <= 65535) {
            s.port = quint16(value);
        } else {
            devLogWarning(QStringLiteral("Ignoring %1=\"%2\": not a port 1-65535").arg(kPortVariable, *port),
                          QStringLiteral("BralixDataSource"));
        }
    }
    return s;
}

QStringList bralixBroadcastTargets(const QList<QHostAddress>& hostAddresses) {
    QStringList targets;
    for (const BralixDiscoveryRoute& route : bralixBroadcastRoutes(hostAddresses)) targets << route.target;
    return targets;
}

QList<BralixDiscoveryRoute> bralixBroadcastRoutes(const QList<QHostAddress>& hostAddresses) {
    QList<BralixDiscoveryRoute> routes;
    for (const QHostAddress& a : hostAddresses) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isLoopback() || a.isLinkLocal()) continue;
        const quint32 v = a.toIPv4Address();
        const int p0 = int(v >> 24), p1 = int((v >> 16) & 0xff), p2 = int((v >> 8) & 0xff);
        int q = p2;
        if (p0 == 10 && p1 == 88) {
            q = (p2 / 8) * 8 + 7;
        } else if (p0 == 10 && p1 == 20) {
            q = (p2 / 2) * 2 + 1;
        }
        routes << BralixDiscoveryRoute{QStringLiteral("%1.%2.%3.255").arg(p0).arg(p1).arg(q), a, {}};
    }
    return routes;
}

QList<BralixDiscoveryRoute> bralixTargetRoutes(const QStringList& targets,
                                               const QList<QNetworkAddressEntry>& interfaces) {
    QList<BralixDiscoveryRoute> routes;
    for (const QString& target : targets) {
        BralixDiscoveryRoute route{target, {}, {}};
        const QHostAddress address(target);
        if (address.protocol() != QAbstractSocket::IPv4Protocol) {
            route.problem = QStringLiteral("Not an IPv4 address");
        } else if (address.isLoopback()) {
            // Settled here because the interface loop below passes over loopback entries.
            route.local = QHostAddress(QHostAddress::LocalHost);
        } else {
            const quint32 v = address.toIPv4Address();
            for (const QNetworkAddressEntry& e : interfaces) {
                if (e.ip().protocol() != QAbstractSocket::IPv4Protocol || e.ip().isLoopback()) continue;
                const quint32 mask = e.netmask().toIPv4Address();
                if ((v & mask) == (e.ip().toIPv4Address() & mask)) {
                    route.local = e.ip();
                    break;
                }
            }
            if (route.local.isNull())
                route.problem = QStringLiteral("No interface of this host is on its network");
        }
        routes << route;
    }
    return routes;
}

QList<BralixDiscoveryRoute> bralixDiscoveryRoutes(const BralixDiscoverySettings& settings) {
    // Tests whether the list is present, not whether it has entries: an empty one gives no routes
    // and does not fall back to broadcast.
    if (settings.targets) return bralixTargetRoutes(*settings.targets, hostInterfaceEntries());
    return bralixBroadcastRoutes(hostInterfaceAddresses());
}

QList<QNetworkAddressEntry> hostInterfaceEntries() {
    QList<QNetworkAddressEntry> out;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        // An interface that is down is left out, so no configured target is matched to its
        // addresses.
        if (!i.flags().testFlag(QNetworkInterface::IsUp)) continue;
        out << i.addressEntries();
    }
    return out;
}

QList<QHostAddress> hostInterfaceAddresses() {
    QList<QHostAddress> out;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        // Nothing is filtered here; bralixBroadcastRoutes drops the addresses it cannot use.
        for (const QNetworkAddressEntry& e : i.addressEntries()) out << e.ip();
    }
    return out;
}

}  // namespace zv
