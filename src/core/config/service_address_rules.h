#pragma once

#include <QString>
#include <QUrl>

namespace zv {

// Which addresses of the maker's services the application talks to. Plain http only reaches this
// machine: anything farther must be https, so nothing on the way can read or change an answer.
struct ServiceAddressRules {
    // "localhost" (any case) or an address in 127.0.0.0/8 or ::1.
    static bool isLoopbackHost(const QString& host);
    // A service's base address: valid, with a host, https, or http on a loopback host.
    static bool isAllowedBaseUrl(const QUrl& base);
    // An address a service's answer names (a download): https, or http when the base is http on a
    // loopback host and the address is on a loopback host too; never file:, data: or anything else.
    static bool isAllowedLinkedUrl(const QUrl& base, const QUrl& linked);
};

}  // namespace zv
