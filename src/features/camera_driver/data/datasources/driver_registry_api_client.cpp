/*
 * Sends the two driver registry requests and turns their answers into DTOs. Both calls take the
 * same path: registryUrl checks the address, the shared HTTP client sends the request,
 * answerObject checks the status and parses the body, and a reader from the DTO file maps the
 * object. Only the catalog gets a further check, for faults that leave nothing to choose.
 */
#include "features/camera_driver/data/datasources/driver_registry_api_client.h"

#include <QUrl>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "core/config/service_address_rules.h"
#include "core/errors/app_errors.h"
#include "core/services/http_client.h"
#include "features/camera_driver/data/dto/driver_registry_dtos.h"
#include "features/camera_driver/domain/exceptions/driver_registry_api_exception.h"

namespace zv {

using Json = nlohmann::ordered_json;

namespace {

QUrl registryUrl(const QString& base, const QString& path) {
    const QUrl baseUrl(base);
    if (!ServiceAddressRules::isAllowedBaseUrl(baseUrl)) {
        // The message leaves out a user name or password held in the address, as does the one in
        // answerObject.
        throw StateError(QStringLiteral("Refusing driver registry address: ") +
                         baseUrl.toString(QUrl::RemoveUserInfo));
    }
    return QUrl(base + path);
}

HttpRequestOptions registryOptions() {
    HttpRequestOptions options;
    options.headers.push_back({"User-Agent", kAppUserAgent});
    return options;
}

Json answerObject(const HttpResponse& response, const QUrl& url) {
    // The status is checked before the body is parsed, so an error page that is not JSON is still
    // reported as its HTTP status.
    if (response.statusCode < 200 || response.statusCode > 299) {
        throw HttpException(HttpErrorKind::badResponse,
                            QStringLiteral("HTTP ") + QString::number(response.statusCode) +
                                QStringLiteral(" for ") + url.toString(QUrl::RemoveUserInfo),
                            response.statusCode);
    }
    return driverRegistryAnswerObject(response.body);
}

}  // namespace

DriverRegistryApiClient::DriverRegistryApiClient(HttpClient& http, QString baseUrl)
    : http_(http), baseUrl_(std::move(baseUrl)) {
    // The request paths begin with a slash, so the base must not end in one: a base ending in
    // "/registry//" is kept as "/registry".
    baseUrl_ = baseUrl_.trimmed();
    while (baseUrl_.endsWith(QLatin1Char('/'))) baseUrl_.chop(1);
}

QCoro::Task<DriverCatalogDto> DriverRegistryApiClient::fetchCatalog(OnlineDriverFamily family) {
    // A refused address throws inside the coroutine, so the caller meets the error when it awaits
    // the task.
    const QUrl url = registryUrl(
        baseUrl_, QStringLiteral("/api/v1/driver/catalog/") + onlineDriverFamilyCatalogPathSegment(family));
    auto task = http_.get(url, registryOptions());
    const HttpResponse response = co_await std::move(task);
    DriverCatalogReading reading = readDriverCatalog(answerObject(response, url));
    // Faults that leave nothing to choose would read as an empty catalog ("No options available"):
    // the answer is unusable, and the first fault says where.
    if (const std::optional<QString> problem = reading.unusableReason()) {
        throw DriverRegistryApiException(
            QStringLiteral("The driver registry's catalog answer was unusable: ") + *problem + u'.');
    }
    co_return DriverCatalogDto{std::move(reading.catalog)};
}

QCoro::Task<DriverResolutionDto> DriverRegistryApiClient::resolve(OnlineDriverFamily family, Json request) {
    const QUrl url = registryUrl(baseUrl_, QStringLiteral("/api/v1/driver/resolutions/") +
                                               onlineDriverFamilyResolutionPathSegment(family));
    auto task = http_.postJson(url, request, registryOptions());
    const HttpResponse response = co_await std::move(task);
    // No check for faults here: fields that are missing take their defaults, so an empty object
    // reads as an unsupported resolution with support level "unknown".
    co_return DriverResolutionDto::fromMap(answerObject(response, url));
}

}  // namespace zv
