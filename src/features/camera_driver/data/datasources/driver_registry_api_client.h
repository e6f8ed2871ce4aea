#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include "features/camera_driver/data/dto/driver_registry_dtos.h"
#include "features/camera_driver/domain/entities/online_driver_family.h"

namespace zv {

class HttpClient;

// The maker's driver registry: the catalog GET and the resolution POST, both answered with a JSON
// object. The base address must be https, or http on a loopback host, else StateError "Refusing
// driver registry address: <url>" before any request. A status outside 200-299 fails with an
// HttpException carrying it; a body that is not JSON with FormatException; a JSON value that is not
// an object with DriverRegistryApiException.
class DriverRegistryApiClient {
public:
    // Borrows the shared HTTP client, which outlives it.
    DriverRegistryApiClient(HttpClient& http, QString baseUrl);

    QCoro::Task<DriverCatalogDto> fetchCatalog(OnlineDriverFamily family);
    QCoro::Task<DriverResolutionDto> resolve(OnlineDriverFamily family, nlohmann::ordered_json request);

    const QString& baseUrl() const { return baseUrl_; }

private:
    HttpClient& http_;
    QString baseUrl_;
};

}  // namespace zv
