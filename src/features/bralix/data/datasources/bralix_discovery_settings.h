#pragma once

#include <optional>

#include <QHostAddress>
#include <QList>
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

// The host's interface addresses in interface order.
QList<QHostAddress> hostInterfaceAddresses();

}  // namespace zv
