#pragma once

#include <map>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fwpeer {

struct RequestRecord;
struct RouteAnswer;

// The maker's driver registry, simulated beside the firmware catalogue at the same base address:
// the catalog GET per board family, the resolution POST answered from the request's body, and the
// driver packages (gzip tar, built when the fixture loads) at absolute URLs back to the peer.
class DriverRegistry {
public:
    DriverRegistry();
    ~DriverRegistry();

    // The built-in catalogs (README lists them).
    static QByteArray builtInFixture();
    // Replaces the catalogs; false (and why) when the document cannot be used.
    bool loadFixture(const QByteArray& json, QString* error = nullptr);

    // The answer to a request on one of the registry's paths; nullopt for any other path.
    std::optional<RouteAnswer> answer(const RequestRecord& record, const QString& baseUrl) const;

    QStringList packageNames() const;
    std::optional<QByteArray> packageBytes(const QString& name) const;

    // Driver profile ids with a behaviour of their own (README).
    static QStringList specialProfileIds();

private:
    struct Fixture;
    std::unique_ptr<Fixture> fixture_;
    std::map<QString, QByteArray> packages_;
};

}  // namespace fwpeer
