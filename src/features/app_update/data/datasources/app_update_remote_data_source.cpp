/*
 * Fetches the version document over HTTP and turns what goes wrong into AppVersionCheckException.
 * checkLatestVersion builds the address, then hands the shared retry an attempt that makes one GET
 * and reads the answer. Failures thrown as FinalServerException end the retry; others may be tried
 * again. The disposed flag, shared between the data source and its running checks, tells a resumed
 * check whether the object still exists, so it is tested before any member is touched.
 */
#include "features/app_update/data/datasources/app_update_remote_data_source.h"

#include <QUrl>

#include <qcoro/qcorotask.h>

#include "core/config/service_address_rules.h"
#include "core/errors/app_errors.h"
#include "core/errors/exceptions.h"
#include "core/services/error_message_service.h"
#include "core/services/http_client.h"

namespace zv {

namespace {

using Impl = AppUpdateRemoteDataSourceImpl;

// A failure asking again cannot mend.
class FinalServerException : public AppVersionCheckException {
public:
    using AppVersionCheckException::AppVersionCheckException;
};

// An exception_ptr shows its type only when thrown again. Whatever is not a FinalServerException
// counts as worth another attempt, types unknown here included.
bool isRetryable(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const FinalServerException&) {
        return false;
    } catch (...) {
        return true;
    }
}

// 404 is final; 408, 429 and 503 are not, nor is a redirect status such as 302.
bool isFinalStatus(int status) { return status >= 400 && status < 500 && status != 408 && status != 429; }

FinalServerException closedError() {
    return FinalServerException(QStringLiteral("The app version check ended: its HTTP client was closed."));
}

// Trailing slashes go first because the document path brings its own: a base ending in "/app//"
// yields "/app/.zantriviewer/.version_info.json".
QUrl versionDocumentUrl(QString base) {
    base = base.trimmed();
    if (base.isEmpty()) {
        throw FinalServerException(
            QStringLiteral("The app version check is off: no download service address is set."));
    }
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QUrl baseUrl(base);
    if (!ServiceAddressRules::isAllowedBaseUrl(baseUrl)) {
        // The message may reach a log or a user, so a user name and password in the address are
        // left out.
        throw FinalServerException(QStringLiteral("Refusing download service address: ") +
                                   baseUrl.toString(QUrl::RemoveUserInfo));
    }
    return QUrl(base + QLatin1String(Impl::kVersionDocumentPath));
}

// A failure without a usable answer: its shared network text, chosen by the kind of failure alone
// (the address in an error's text, ".json" or "localhost", must not steer it), and the error
// itself as the reason. An answer cut at its size limit is a document that cannot be used, so it
// reads as a format error.
AppVersionCheckException networkFailure(const std::exception& error) {
    const QString reason = errorText(error);
    const auto* http = dynamic_cast<const HttpException*>(&error);
    if (http && http->kind() == HttpErrorKind::tooLarge) {
        const FormatException format(QStringLiteral("The version document is too large"));
        return {ErrorMessageService::getNetworkErrorMessage(format, Impl::kOperationName), reason};
    }
    if (http) {
        // The copy carries the kind with an empty message, so the original wording survives only
        // in the reason.
        const HttpException kindOnly(http->kind(), QString());
        return {ErrorMessageService::getNetworkErrorMessage(kindOnly, Impl::kOperationName), reason};
    }
    return {ErrorMessageService::getNetworkErrorMessage(error, Impl::kOperationName), reason};
}

// The co_return is never reached, but it makes this a coroutine: the error then travels inside the
// returned task instead of being thrown at the caller.
QCoro::Task<AppVersionModel> closedFailure() {
    throw closedError();
    co_return AppVersionModel{};
}

// One attempt. Touches nothing but its own frame once the answer is in: the data source may be
// gone by then, which `disposed` tells.
QCoro::Task<AppVersionModel> fetchLatestVersion(HttpClient* client, QUrl url, HttpRequestOptions options,
                                                QString currentVersion,
                                                std::shared_ptr<const bool> disposed) {
    HttpResponse response;
    // Kept rather than thrown at once, so that the disposed check below comes first.
    std::optional<AppVersionCheckException> failure;
    try {
        // The client pointer is used here only, before the first suspension; after it the client
        // may be destroyed.
        auto request = client->get(url, options);
        response = co_await std::move(request);
    } catch (const std::exception& error) {
        failure = networkFailure(error);
    }
    // Takes precedence over the answer and over a recorded failure: a check whose data source is
    // gone ends as closed, which is final, whatever the request itself returned.
    if (*disposed) throw closedError();
    if (failure) throw *failure;
    // Other success codes fail too: a 204 has no document to read.
    if (response.statusCode != 200) {
        const QString text =
            ErrorMessageService::getHttpErrorMessage(response.statusCode, Impl::kOperationName);
        const QString reason = QStringLiteral("HTTP %1").arg(response.statusCode);
        if (isFinalStatus(response.statusCode)) throw FinalServerException(text, reason);
        throw AppVersionCheckException(text, reason);
    }
    try {
        co_return readAppVersionDocument(response.body, currentVersion);
    } catch (const std::exception& error) {
        // Not final, so a document that cannot be read is asked for again like a network failure.
        throw AppVersionCheckException(
            ErrorMessageService::getNetworkErrorMessage(error, Impl::kOperationName), errorText(error));
    }
}

}  // namespace

AppUpdateRemoteDataSourceImpl::AppUpdateRemoteDataSourceImpl(std::unique_ptr<HttpClient> client,
                                                             QString baseUrl, AppUpdateFetchLimits limits,
                                                             RetryPolicy retry)
    : client_(std::move(client)), baseUrl_(std::move(baseUrl)), limits_(limits), retry_(std::move(retry)) {}

// Destruction has to set the flag as well, or a check still running would take this object for
// alive.
AppUpdateRemoteDataSourceImpl::~AppUpdateRemoteDataSourceImpl() { dispose(); }

// The flag is set before the client goes, so a check that wakes while the client is torn down
// already sees it. A second call changes nothing.
void AppUpdateRemoteDataSourceImpl::dispose() {
    *disposed_ = true;
    client_.reset();
}

std::unique_ptr<HttpClient> AppUpdateRemoteDataSourceImpl::createHttpClient(
    const AppUpdateFetchLimits& limits) {
    HttpClientDefaults defaults;
    defaults.headers.clear();
    defaults.connectTimeoutMs = limits.timeoutMs;
    defaults.stallTimeoutMs = limits.timeoutMs;
    defaults.transferTimeoutMs = limits.timeoutMs;
    defaults.maxAnswerBytes = limits.maxDocumentBytes;
    return std::make_unique<HttpClient>(std::move(defaults));
}

QCoro::Task<AppVersionModel> AppUpdateRemoteDataSourceImpl::checkLatestVersion(QString currentVersion) {
    // Stands outside the retry, so an empty or refused address fails at once without an attempt.
    const QUrl url = versionDocumentUrl(baseUrl_);
    HttpRequestOptions options;
    // Set on the request as well, so the limits also hold for a client that createHttpClient did
    // not make.
    options.connectTimeoutMs = limits_.timeoutMs;
    options.stallTimeoutMs = limits_.timeoutMs;
    options.transferTimeoutMs = limits_.timeoutMs;
    options.maxAnswerBytes = limits_.maxDocumentBytes;
    options.headers = {{"Accept", "application/json"}, {"User-Agent", kAppUserAgent}};

    const std::shared_ptr<const bool> disposed = disposed_;
    RetryPolicy policy = retry_;
    // Replaces any shouldRetry the given policy brought. The flag is captured by value as a shared
    // pointer, so it can still be read after this object is gone.
    policy.shouldRetry = [disposed](const std::exception_ptr& failure) {
        return !*disposed && isRetryable(failure);
    };
    // Reads this data source only while it lives.
    std::function<QCoro::Task<AppVersionModel>()> attempt = [this, disposed, url, options, currentVersion] {
        // Must come before client_ is read: the retry may call this after a pause, when `this` no
        // longer points to a living object.
        if (*disposed) return closedFailure();
        return fetchLatestVersion(client_.get(), url, options, currentVersion, disposed);
    };
    // From here on the check works from its own copies; only the attempt goes back to members,
    // behind its flag test.
    auto retried = RetryService::executeWithRetry<AppVersionModel>(std::move(attempt), kOperationName,
                                                                   std::move(policy));
    co_return co_await std::move(retried);
}

}  // namespace zv
