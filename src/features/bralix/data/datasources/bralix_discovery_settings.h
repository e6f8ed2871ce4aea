#pragma once

#include <optional>

#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QString>
#include <QStringList>

namespace zv {

// Where a discovery probe goes. Both are settings so that tests, CI and demo runs can keep every
// probe on loopback.
struct BralixDiscoverySettings {
    static constexpr quint16 kDefaultPort = 9999;
    // Comma-separated addresses; set but empty sends nothing.
    static constexpr const char* kTargetsVariable = "ZV_BRALIX_DISCOVERY_TARGETS";
    static constexpr const char* kPortVariable = "ZV_BRALIX_DISCOVERY_PORT";

    // Absent: the broadcast addresses derived from the host's interfaces, listed at every scan.
    std::optional<QStringList> targets;
    quint16 port = kDefaultPort;
    // What one scan takes at most: object texts read from one datagram, and cameras in all. A
    // reply holds one camera (its own); more than a few are noise or an attack.
    int maxObjectsPerDatagram = 8;
    int maxCamerasPerScan = 64;

    // The two variables over the defaults. A port that is not 1-65535 is ignored with a warning.
    static BralixDiscoverySettings fromEnvironment();
    static BralixDiscoverySettings fromValues(const std::optional<QString>& targets,
                                              const std::optional<QString>& port);

    friend bool operator==(const BralixDiscoverySettings&, const BralixDiscoverySettings&) = default;
};

// One broadcast target per IPv4 address, in the given order, duplicates kept: the /21 broadcast
// address in 10.88.x.x, the /23 one in 10.20.x.x, else the /24 one, whatever the real netmask.
// Loopback, link-local and IPv6 addresses are skipped.
QStringList bralixBroadcastTargets(const QList<QHostAddress>& hostAddresses);

// Where one probe goes and the host address it goes out from (and replies come back to): the
// discovery socket is bound to that address, not to every interface. A null local address: no
// interface of this host reaches the target, `problem` says why.
struct BralixDiscoveryRoute {
    QString target;
    QHostAddress local;
    QString problem;
    friend bool operator==(const BralixDiscoveryRoute&, const BralixDiscoveryRoute&) = default;
};

// The derived broadcast targets, each from the host address it was derived from.
QList<BralixDiscoveryRoute> bralixBroadcastRoutes(const QList<QHostAddress>& hostAddresses);
// Targets given by the settings, each from the interface address whose network holds it (a
// loopback target from 127.0.0.1).
QList<BralixDiscoveryRoute> bralixTargetRoutes(const QStringList& targets,
                                               const QList<QNetworkAddressEntry>& interfaces);
// The routes of one scan: the settings' targets, else the derived broadcast targets.
QList<BralixDiscoveryRoute> bralixDiscoveryRoutes(const BralixDiscoverySettings& settings);

// The host's interface addresses in interface order.
QList<QHostAddress> hostInterfaceAddresses();
// The same with their netmasks.
QList<QNetworkAddressEntry> hostInterfaceEntries();

}  // namespace zv
