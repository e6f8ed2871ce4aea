/*
 * Turns each camera operation into one HTTP exchange and the camera's answer into JSON, a DTO, a
 * number or nothing. An operation describes its call as a Request, a reader for the answer and a
 * log entry for failure; run() passes the request to exchange(), which checks the URL, picks the
 * client call and rejects a status outside 2xx. The reader then decodes the response inside the
 * same try block, so address, transport, status and decoding errors share one log-and-rethrow
 * path. Operations share the client and the limits, and keep no state between calls. Only an
 * oversized model package is turned away before run() is reached.
 */
#include "features/bralix/data/datasources/bralix_remote_data_source_impl.h"

#include <functional>
#include <type_traits>
#include <utility>

#include <QFileInfo>
#include <QUrl>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/services/http_client.h"
#include "core/utils/app_logger.h"
#include "features/bralix/data/datasources/bralix_answer_readers.h"
#include "features/bralix/domain/entities/bralix_built_model_package.h"

namespace zv {

namespace {

using Json = nlohmann::ordered_json;

const QString kRemoteSourceTag = QStringLiteral("BralixDataSource");

// Describes one call as plain data that run() and exchange() take by value. The optional tail lets
// a GET be written with four values, while the package upload passes nullopt for the body to reach
// the file path. A package path takes precedence over both method and body in exchange().
struct Request {
    Request(QByteArray method, QString ipAddress, int port, QString path,
            std::optional<Json> body = std::nullopt, std::optional<QString> packagePath = std::nullopt)
        : method(std::move(method)),
          ipAddress(std::move(ipAddress)),
          port(port),
          path(std::move(path)),
          body(std::move(body)),
          packagePath(std::move(packagePath)) {}

    QByteArray method;  // GET, POST or PUT
    QString ipAddress;
    int port = 0;
    QString path;  // path parameters already encoded
    std::optional<Json> body;
    std::optional<QString> packagePath;  // a multipart upload of this file

    // Gives text such as "GET /system/status", without host or port, for the readers to receive
    // along with the response.
    QString route() const { return QString::fromLatin1(method) + QLatin1Char(' ') + path; }
};

// Holds what run() logs if the operation fails. The data is optional: the profile operations add
// address and port, loading a model adds its id, and the others log the message alone.
struct FailureLog {
    FailureLog(QString message, std::optional<LogData> data = std::nullopt)
        : message(std::move(message)), data(std::move(data)) {}

    QString message;
    std::optional<LogData> data;
};

// Decodes a successful response into T and reports an unusable answer by throwing, which run()
// catches and logs. It is called after the operation's function has returned, so it must not hold
// references to that function's locals.
template <class T>
using Reader = std::function<T(const HttpResponse&, const QString& route)>;

// One path segment: "/" and blanks in a setting name or model id must not split or end it.
QString segment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QUrl cameraUrl(const Request& r) {
    const QString text =
        QStringLiteral("http://") + r.ipAddress + QLatin1Char(':') + QString::number(r.port) + r.path;
    const QUrl url(text, QUrl::StrictMode);
    // The address comes from the network: it may name the host and nothing else.
    const bool sound = url.isValid() && !url.host().isEmpty() &&
                       url.host().compare(r.ipAddress, Qt::CaseInsensitive) == 0 && url.port() == r.port &&
                       url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment() &&
                       url.path(QUrl::FullyEncoded) == r.path;
    // Thrown while exchange() is running, so it reaches the caller through the awaited task and is
    // logged by run() like a network failure.
    if (!sound) throw ArgumentError(QStringLiteral("Not a camera address: ") + r.ipAddress);
    return url;
}

// Takes the text after the last slash, so "/tmp/m.zip" gives "m.zip". Without a slash lastIndexOf
// returns -1, the start becomes 0 and the whole text is kept.
QString fileNameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// Sends the request (the client follows no redirect); anything but a 2xx answer fails.
QCoro::Task<HttpResponse> exchange(HttpClient* client, Request request, HttpRequestOptions options) {
    // The URL is checked before any client call, so a refused address causes no traffic.
    const QUrl url = cameraUrl(request);
    HttpResponse response;
    // The order of these branches matters. A package is sent as multipart whatever the method
    // says, and after GET and PUT are ruled out the rest goes out as POST, with or without JSON.
    if (request.packagePath) {
        HttpFilePart part{"package", *request.packagePath, fileNameOf(*request.packagePath)};
        auto sent = client->postMultipartFile(url, std::move(part), options);
        response = co_await std::move(sent);
    } else if (request.method == "GET") {
        auto sent = client->get(url, options);
        response = co_await std::move(sent);
    } else if (request.method == "PUT") {
        // A PUT without a body still sends an empty JSON object, whereas a POST without one sends
        // no bytes at all.
        auto sent = client->putJson(url, request.body.value_or(Json::object()), options);
        response = co_await std::move(sent);
    } else if (request.body) {
        auto sent = client->postJson(url, *request.body, options);
        response = co_await std::move(sent);
    } else {
        auto sent = client->post(url, QByteArray(), options);
        response = co_await std::move(sent);
    }
    // Since redirects are not followed, a 302 ends here as a failure just as a 404 or 500 does.
    if (response.statusCode < 200 || response.statusCode > 299) {
        QString text = QStringLiteral("HTTP ") + QString::number(response.statusCode) +
                       QStringLiteral(" for ") + url.toString(QUrl::RemoveUserInfo);
        // At most 200 bytes of the answer are quoted, which keeps a large error page out of the
        // log. simplified() folds line breaks and runs of blanks, so a 404 with the body "no
        // such\n  model" ends in ": no such model". The cut counts bytes, so a multi-byte
        // character at the edge may turn into a replacement character.
        const QString said = QString::fromUtf8(response.body.left(200)).simplified();
        if (!said.isEmpty()) text += QStringLiteral(": ") + said;
        // The status code travels with the exception, so callers can tell a 404 from a 500 without
        // parsing the text.
        throw HttpException(HttpErrorKind::badResponse, text, response.statusCode);
    }
    co_return response;
}

// Runs one operation: its failures, whatever they are, are logged and leave unchanged.
template <class T>
QCoro::Task<T> run(HttpClient* client, Request request, HttpRequestOptions options, Reader<T> read,
                   FailureLog failure) {
    // The parameters are taken by value because they then live in the coroutine frame. The
    // operations are plain functions that return this task, so their locals and temporaries are
    // gone by the time the answer arrives, and references to them would dangle.
    try {
        // Must come before the move below, which leaves the request's method and path unspecified.
        const QString route = request.route();
        auto sent = exchange(client, std::move(request), std::move(options));
        const HttpResponse response = co_await std::move(sent);
        // A void reader yields nothing to store, and a variable of type void cannot be declared,
        // so this case needs its own branch. The reader still runs, and what it throws fails the
        // operation.
        if constexpr (std::is_void_v<T>) {
            read(response, route);
        } else {
            // Decoding happens inside the try block, so an answer that arrives with status 200 but
            // cannot be read is logged under the same message as a failed connection.
            T result = read(response, route);
            co_return result;
        }
    } catch (...) {
        devLogError(failure.message, kRemoteSourceTag, errorText(std::current_exception()), std::nullopt,
                    failure.data);
        // Rethrows the same exception object, so callers can still catch HttpException or
        // ArgumentError by type. The task stores it and raises it where the caller awaits.
        throw;
    }
}

// Readers of the answers (BralixAnswers), over the response.

Json object(const HttpResponse& r, const QString& route) { return BralixAnswers::object(r.body, route); }

// Used by the operations that return nothing. The body still goes through BralixAnswers, which
// gets the chance to reject it.
void ignored(const HttpResponse& r, const QString& route) { BralixAnswers::ignored(r.body, route); }

std::vector<Json> streamFormats(const HttpResponse& r, const QString& route) {
    return BralixAnswers::streamFormats(r.body, route);
}

std::vector<Json> models(const HttpResponse& r, const QString& route) {
    return BralixAnswers::models(r.body, route);
}

Json loadedModel(const HttpResponse& r, const QString& route) {
    return BralixAnswers::loadedModel(r.body, route);
}

// Builds a reader bound to one key. Only the pointer is captured, so the key must outlive the
// operation; the callers pass string literals, which last for the whole program.
Reader<int> integerField(const char* key) {
    return [key](const HttpResponse& r, const QString& route) {
        return BralixAnswers::integerField(r.body, route, key);
    };
}

Json anyValue(const HttpResponse& r, const QString& route) { return BralixAnswers::anyValue(r.body, route); }

// Decodes in two steps, first the body into a JSON object and then the object into the DTO. A
// failure in either step fails the operation that uses this reader.
IspSettingDto setting(const HttpResponse& r, const QString& route) {
    return IspSettingDto::fromJson(object(r, route));
}

IspSettingRangeDto settingRange(const HttpResponse& r, const QString& route) {
    return IspSettingRangeDto::fromJson(object(r, route));
}

OspProfileFlagDto ospFlag(const HttpResponse& r, const QString& route) {
    return OspProfileFlagDto::fromJson(object(r, route));
}

// Delivers the refusal through a task, so callers meet it when they await, as with other failures.
// The unreachable co_return is what makes this function a coroutine; without it the exception
// would escape directly from the call to uploadAIModelPackage().
QCoro::Task<Json> refuseUpload(QString text) {
    throw ArgumentError(text);
    co_return Json();
}

LogData cameraData(const QString& ipAddress, int port) {
    return {{QStringLiteral("ipAddress"), ipAddress}, {QStringLiteral("port"), port}};
}

// Builds a fresh set of options for each call, so one operation can change its own copy without
// touching the shared limits.
HttpRequestOptions optionsOf(const BralixRequestLimits& limits) {
    HttpRequestOptions options;
    options.connectTimeoutMs = limits.connectTimeoutMs;
    options.stallTimeoutMs = limits.stallTimeoutMs;
    options.transferTimeoutMs = limits.transferTimeoutMs;
    return options;
}

}  // namespace

BralixRemoteDataSourceImpl::BralixRemoteDataSourceImpl(HttpClient& client, BralixRequestLimits limits,
                                                       BralixDiscoverySettings discovery)
    : client_(client), limits_(limits), discovery_(std::move(discovery)) {}

// Every operation builds its request and hands it to run(), which uses only the client (it outlives
// every operation) and never this object: an operation in flight may outlive the data source.

QCoro::Task<Json> BralixRemoteDataSourceImpl::getSystemStatus(QString ipAddress, int port) {
    return run<Json>(&client_, {"GET", ipAddress, port, "/system/status"}, optionsOf(limits_), object,
                     {"Failed to get system status"});
}

QCoro::Task<Json> BralixRemoteDataSourceImpl::getCodecs(QString ipAddress, int port) {
    return run<Json>(&client_, {"GET", ipAddress, port, "/stream/codecs"}, optionsOf(limits_), object,
                     {"Failed to get codecs"});
}

QCoro::Task<std::vector<Json>> BralixRemoteDataSourceImpl::getStreamFormats(QString ipAddress, int port) {
    return run<std::vector<Json>>(&client_, {"GET", ipAddress, port, "/stream/formats"}, optionsOf(limits_),
                                  streamFormats, {"Failed to get stream formats"});
}

QCoro::Task<Json> BralixRemoteDataSourceImpl::getStreamStatus(QString ipAddress, int port) {
    return run<Json>(&client_, {"GET", ipAddress, port, "/stream/status"}, optionsOf(limits_), object,
                     {"Failed to get stream status"});
}

// Height comes before width in the parameters, and both are int, so swapped arguments compile
// without a warning. The body is filled by key and does not depend on that order.
QCoro::Task<Json> BralixRemoteDataSourceImpl::startStream(QString ipAddress, int port, QString codec,
                                                          QString format, int framerate, int height,
                                                          int width) {
    // Json is the ordered variant, so the keys are sent in the order they are added here.
    Json body = Json::object();
    body["width"] = width;
    body["height"] = height;
    body["framerate"] = framerate;
    body["format"] = format.toStdString();
    body["codec"] = codec.toStdString();
    return run<Json>(&client_, {"POST", ipAddress, port, "/stream/start", std::move(body)},
                     optionsOf(limits_), object, {"Failed to start stream"});
}

QCoro::Task<void> BralixRemoteDataSourceImpl::stopStream(QString ipAddress, int port) {
    return run<void>(&client_, {"POST", ipAddress, port, "/stream/stop"}, optionsOf(limits_), ignored,
                     {"Failed to stop stream"});
}

// Takes framerate, height and width in the same order as startStream(), and three ints in a row
// make a mix-up easy. The codec is not part of this body; updateCodec() sends it separately.
QCoro::Task<void> BralixRemoteDataSourceImpl::updateStreamFormat(QString ipAddress, int port, QString format,
                                                                 int framerate, int height, int width) {
    Json body = Json::object();
    body["format"] = format.toStdString();
    body["width"] = width;
    body["height"] = height;
    body["framerate"] = framerate;
    return run<void>(&client_, {"PUT", ipAddress, port, "/stream/format", std::move(body)},
                     optionsOf(limits_), ignored, {"Failed to update stream format"});
}

QCoro::Task<void> BralixRemoteDataSourceImpl::updateCodec(QString ipAddress, int port, QString codec) {
    Json body = Json::object();
    body["codec"] = codec.toStdString();
    return run<void>(&client_, {"PUT", ipAddress, port, "/stream/codec", std::move(body)}, optionsOf(limits_),
                     ignored, {"Failed to update codec"});
}

QCoro::Task<std::vector<Json>> BralixRemoteDataSourceImpl::getAIModels(QString ipAddress, int port) {
    return run<std::vector<Json>>(&client_, {"GET", ipAddress, port, "/ai/models"}, optionsOf(limits_),
                                  models, {"Failed to get AI models"});
}

QCoro::Task<Json> BralixRemoteDataSourceImpl::loadAIModelById(QString ipAddress, int port, QString modelId) {
    // The id is encoded before it is joined, so "a/b" becomes "/ai/models/a%2Fb/load" and stays
    // one segment. An unencoded id with a blank would also fail the path comparison in
    // cameraUrl().
    const QString path = QStringLiteral("/ai/models/") + segment(modelId) + QStringLiteral("/load");
    return run<Json>(&client_, {"POST", ipAddress, port, path}, optionsOf(limits_), loadedModel,
                     {"Failed to load AI model by id", LogData{{QStringLiteral("modelId"), modelId}}});
}

QCoro::Task<Json> BralixRemoteDataSourceImpl::uploadAIModelPackage(QString ipAddress, int port,
                                                                   QString packagePath) {
    // Refused here rather than by the camera, which may close the connection mid-upload.
    const qint64 size = QFileInfo(packagePath).size();
    // A package of exactly the limit, 268435456 bytes, is still sent; one byte more is refused.
    if (size > kBralixMaxModelPackageBytes) {
        const QString text = QStringLiteral(
                                 "Model package %1 is %2 bytes, more than the camera's limit of "
                                 "256 MiB (%3 bytes)")
                                 .arg(packagePath)
                                 .arg(size)
                                 .arg(kBralixMaxModelPackageBytes);
        // Logged here because this path bypasses run(), which does the logging for the other
        // failures.
        devLogError(QStringLiteral("Failed to upload AI model package"), kRemoteSourceTag,
                    ArgumentError(text).toText());
        return refuseUpload(text);
    }
    HttpRequestOptions options = optionsOf(limits_);
    // Changes only the local copy; the connect and stall limits stay as configured.
    options.transferTimeoutMs = 0;
    return run<Json>(&client_, {"POST", ipAddress, port, "/ai/models/upload", std::nullopt, packagePath},
                     options, object, {"Failed to upload AI model package"});
}

QCoro::Task<IspSettingDto> BralixRemoteDataSourceImpl::getIspSetting(QString ipAddress, int port,
                                                                     QString settingName) {
    return run<IspSettingDto>(
        &client_, {"GET", ipAddress, port, QStringLiteral("/image/settings/") + segment(settingName)},
        optionsOf(limits_), setting, {QStringLiteral("Failed to get ISP setting: ") + settingName});
}

QCoro::Task<IspSettingDto> BralixRemoteDataSourceImpl::updateIspSetting(QString ipAddress, int port,
                                                                        QString settingName, int value) {
    devLogInfo(QStringLiteral("updateIspSetting: ") + settingName + QStringLiteral(", value=") +
                   QString::number(value),
               kRemoteSourceTag);
    Json body = Json::object();
    body["value"] = value;
    // Wraps the plain setting reader to log the raw body first, so the camera's text is in the log
    // even when decoding it then fails. It captures nothing and can therefore outlive this
    // function.
    Reader<IspSettingDto> read = [](const HttpResponse& r, const QString& route) {
        devLogInfo(QStringLiteral("updateIspSetting response: ") + QString::fromUtf8(r.body),
                   kRemoteSourceTag);
        return setting(r, route);
    };
    return run<IspSettingDto>(
        &client_,
        {"PUT", ipAddress, port, QStringLiteral("/image/settings/") + segment(settingName), std::move(body)},
        optionsOf(limits_), std::move(read),
        {QStringLiteral("Failed to update ISP setting: ") + settingName});
}

QCoro::Task<IspSettingRangeDto> BralixRemoteDataSourceImpl::getIspSettingRange(QString ipAddress, int port,
                                                                               QString settingName) {
    const QString path = QStringLiteral("/image/settings/") + segment(settingName) + QStringLiteral("/range");
    return run<IspSettingRangeDto>(&client_, {"GET", ipAddress, port, path}, optionsOf(limits_), settingRange,
                                   {QStringLiteral("Failed to get ISP setting range: ") + settingName});
}

QCoro::Task<void> BralixRemoteDataSourceImpl::resetIspSettings(QString ipAddress, int port) {
    return run<void>(&client_, {"POST", ipAddress, port, "/image/settings/reset"}, optionsOf(limits_),
                     ignored, {"Failed to reset ISP settings"});
}

QCoro::Task<int> BralixRemoteDataSourceImpl::getCurrentGain(QString ipAddress, int port) {
    return run<int>(&client_, {"GET", ipAddress, port, "/image/current-gain"}, optionsOf(limits_),
                    integerField("current_gain"), {"Failed to get current gain"});
}

QCoro::Task<int> BralixRemoteDataSourceImpl::getCurrentExposure(QString ipAddress, int port) {
    return run<int>(&client_, {"GET", ipAddress, port, "/image/current-exposure"}, optionsOf(limits_),
                    integerField("current_exposure"), {"Failed to get current exposure"});
}

// The caller's JSON is sent as the body unchanged, with no check of its content here.
QCoro::Task<Json> BralixRemoteDataSourceImpl::loadProfileConfig(QString ipAddress, int port, Json profile) {
    return run<Json>(&client_, {"PUT", ipAddress, port, "/profile/config", std::move(profile)},
                     optionsOf(limits_), anyValue,
                     {"Failed to load profile config", cameraData(ipAddress, port)});
}

QCoro::Task<void> BralixRemoteDataSourceImpl::activateImageProcessing(QString ipAddress, int port) {
    return run<void>(&client_, {"POST", ipAddress, port, "/profile/activate/image-processing"},
                     optionsOf(limits_), ignored,
                     {"Failed to activate image processing", cameraData(ipAddress, port)});
}

QCoro::Task<Json> BralixRemoteDataSourceImpl::getOspProfileConfig(QString ipAddress, int port) {
    return run<Json>(&client_, {"GET", ipAddress, port, "/profile/osp/config"}, optionsOf(limits_), object,
                     {"Failed to get profile config", cameraData(ipAddress, port)});
}

QCoro::Task<OspProfileFlagDto> BralixRemoteDataSourceImpl::getOSPProfileFlag(QString ipAddress, int port) {
    return run<OspProfileFlagDto>(&client_, {"GET", ipAddress, port, "/profile/osp/flag"}, optionsOf(limits_),
                                  ospFlag, {"Failed to get OSP profile flag", cameraData(ipAddress, port)});
}

QCoro::Task<void> BralixRemoteDataSourceImpl::setOSPProfileFlag(QString ipAddress, int port,
                                                                OspProfileFlagDto flag) {
    // The flag is added to the log data up front, so a failed change shows which value was being
    // set as well as the camera.
    LogData data = cameraData(ipAddress, port);
    data.emplace_back(QStringLiteral("flag"), flag.flag());
    return run<void>(&client_, {"PUT", ipAddress, port, "/profile/osp/flag", flag.toJson()},
                     optionsOf(limits_), ignored, {"Failed to set OSP profile flag", std::move(data)});
}

}  // namespace zv
