#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorofwd.h>

#include "core/errors/exceptions.h"
#include "core/services/retry_service.h"
#include "features/app_update/data/models/app_version_model.h"

namespace zv {

class HttpClient;

// A failed version check: message() is the shared text of the "app version check" that a user may
// read; reason() names the failure behind it for the log ("HttpException [answer too large]: ...",
// "FormatException: version document nested too deeply: ..."); empty when the text says it all.
class AppVersionCheckException : public ServerException {
public:
    AppVersionCheckException(QString message, QString reason = {})
        : ServerException(std::move(message)), reason_(std::move(reason)) {}
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

class AppUpdateRemoteDataSource {
public:
    virtual ~AppUpdateRemoteDataSource() = default;
    // The maker's version document, read for the given application version; fails with
    // ServerException carrying the shared error text of the "app version check"
    // (AppVersionCheckException, naming the failure, from the implementation).
    virtual QCoro::Task<AppVersionModel> checkLatestVersion(QString currentVersion) = 0;
};

struct AppUpdateFetchLimits {
    // The whole exchange, connection and body included.
    int timeoutMs = 30000;
    qint64 maxDocumentBytes = AppVersionModel::kMaxDocumentBytes;
};

// GET "/.zantriviewer/.version_info.json" on the download service, with its own HTTP client, inside
// the shared retry (three attempts, 2 s and 3 s apart). A client error other than 408 and 429 is the
// service's final word and is not asked again. The base address must be https, or http on a loopback
// host; an empty one means the check is off. Either of those fails before any request.
class AppUpdateRemoteDataSourceImpl final : public AppUpdateRemoteDataSource {
public:
    static constexpr const char* kVersionDocumentPath = "/.zantriviewer/.version_info.json";
    static inline const QString kOperationName = QStringLiteral("app version check");

    AppUpdateRemoteDataSourceImpl(std::unique_ptr<HttpClient> client, QString baseUrl,
                                  AppUpdateFetchLimits limits = {}, RetryPolicy retry = {});
    ~AppUpdateRemoteDataSourceImpl() override;

    QCoro::Task<AppVersionModel> checkLatestVersion(QString currentVersion) override;

    // Closes the client; a check still running ends with a ServerException and touches nothing of
    // this data source.
    void dispose();

    // A client made for this data source: no default headers, the limits of one exchange.
    static std::unique_ptr<HttpClient> createHttpClient(const AppUpdateFetchLimits& limits = {});

private:
    std::unique_ptr<HttpClient> client_;
    QString baseUrl_;
    AppUpdateFetchLimits limits_;
    RetryPolicy retry_;
    // shared: a running check keeps it past this data source to see that it is gone
    std::shared_ptr<bool> disposed_ = std::make_shared<bool>(false);
};

}  // namespace zv
