/*
 * Carries out camera operations by calling the remote data source, turning its answers into domain
 * records and translating failures. The coroutines share one shape: start the source's call, wait
 * for it, convert the answer inside the same try block, and let the handler log the failure and
 * raise a Bralix exception with the original as cause. A malformed answer therefore fails an
 * operation just as a failed call does. Small field readers do the type checks, and the stream
 * status conversion also adjusts and checks the RTSP address before passing it on.
 */
#include "features/bralix/data/repositories/bralix_repository_impl.h"

#include <QHostAddress>
#include <QUrl>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/bralix/data/datasources/bralix_remote_data_source.h"
#include "features/bralix/data/dto/lenient_json_values.h"
#include "features/bralix/data/mappers/bralix_model_record_mapper.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"

namespace zv {

namespace {

using Json = nlohmann::ordered_json;

const QString kRepositoryTag = QStringLiteral("BralixRepository");
const QString kLoopbackHost = QStringLiteral("localhost");

// Logs the failure being handled and raises it as E with the user's text, the failure as cause.
template <class E>
[[noreturn]] void raise(const char* logText, const char* message) {
    // Use raise only inside a catch block: elsewhere current_exception gives null and there is no
    // cause to log or pass on.
    const std::exception_ptr cause = std::current_exception();
    // The details of the cause go to the log, while the thrown text stays the fixed message.
    devLogError(QString::fromLatin1(logText), kRepositoryTag, errorText(cause));
    throw E(QString::fromLatin1(message), cause);
}

[[noreturn]] void wrong(const char* key, const char* what) {
    throw FormatException(QStringLiteral("Field \"") + QLatin1String(key) + QStringLiteral("\" must be ") +
                          QLatin1String(what));
}

// A value that is no object gives null too, so a list entry such as 5 is reported through its
// first required key: Field "name" must be a string.
const Json* find(const Json& json, const char* key) {
    if (!json.is_object()) return nullptr;
    const auto it = json.find(key);
    return it == json.end() ? nullptr : &*it;
}

QString text(const Json& json, const char* key) {
    const Json* v = find(json, key);
    if (!v || !v->is_string()) wrong(key, "a string");
    return QString::fromStdString(v->get<std::string>());
}

// Missing or null is an empty result; a wrong type, such as 5 for "codec", still throws.
std::optional<QString> optionalText(const Json& json, const char* key) {
    const Json* v = find(json, key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) wrong(key, "a string");
    return QString::fromStdString(v->get<std::string>());
}

// Nothing is converted: 1 and "true" are refused.
bool boolean(const Json& json, const char* key) {
    const Json* v = find(json, key);
    if (!v || !v->is_boolean()) wrong(key, "a bool");
    return v->get<bool>();
}

// A JSON integer of the 32-bit range; anything wider is an error, never a truncated value.
int integer(const Json& json, const char* key) {
    const Json* v = find(json, key);
    // strictInt refuses fractions and text, so 30.0 and "30" end in the error too.
    const std::optional<int> value = v ? strictInt(*v) : std::nullopt;
    if (!value) wrong(key, "an integer");
    return *value;
}

std::optional<int> optionalInteger(const Json& json, const char* key) {
    const Json* v = find(json, key);
    if (!v || v->is_null()) return std::nullopt;
    // A value that is present but unusable throws instead of passing as unknown.
    const std::optional<int> value = strictInt(*v);
    if (!value) wrong(key, "an integer");
    return value;
}

}  // namespace

namespace bralix_records {

BralixSystemStatus systemStatusOf(const Json& answer) {
    return {.initialized = boolean(answer, "initialized"), .deviceName = text(answer, "device_name")};
}

// An empty list gives an empty result, while a missing or non-list "codecs" throws. One bad entry
// refuses the whole answer.
QList<BralixCodec> codecsOf(const Json& answer) {
    const Json* list = find(answer, "codecs");
    if (!list || !list->is_array()) wrong("codecs", "a list");
    QList<BralixCodec> out;
    for (const Json& c : *list) {
        out << BralixCodec{.name = text(c, "name"),
                           .description = text(c, "description"),
                           .available = boolean(c, "available")};
    }
    return out;
}

// The list arrives already taken out of its answer, so just the entries are checked here.
QList<BralixStreamFormat> formatsOf(const std::vector<Json>& list) {
    QList<BralixStreamFormat> out;
    for (const Json& f : list) {
        out << BralixStreamFormat{.format = text(f, "format"),
                                  .width = integer(f, "width"),
                                  .height = integer(f, "height"),
                                  .framerate = integer(f, "framerate")};
    }
    return out;
}

// Decides whether a stream URL may be dialled: valid in strict mode, rtsp or rtsps, without user
// information, and with the camera as its host. Port and path are not compared.
bool isOnCamera(const QString& url, const QString& ip) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("rtsp") && scheme != QLatin1String("rtsps")) ||
        !parsed.userInfo().isEmpty()) {
        return false;
    }
    const QHostAddress host(parsed.host());
    const QHostAddress camera(ip);
    // When both sides parse as addresses they are compared as such, so the short and the long
    // spelling of one IPv6 address match.
    if (!host.isNull() && !camera.isNull()) return host.isEqual(camera);
    // Otherwise the texts are compared and no lookup is made: a host name that resolves to the
    // camera is still refused when ip is numeric.
    return !parsed.host().isEmpty() && parsed.host().compare(ip, Qt::CaseInsensitive) == 0;
}

// The order matters: the loopback name is replaced first, then the result is checked against ip,
// and the other fields are read after that. Checking first would refuse a camera that calls itself
// localhost. An absent or null "rtsp_url" skips both steps and leaves rtspUrl empty.
BralixStreamStatus streamStatusOf(const Json& answer, const QString& ip) {
    std::optional<QString> url = optionalText(answer, "rtsp_url");
    // The camera may name itself by the loopback host name, which means nothing on this host.
    if (url && url->contains(kLoopbackHost)) {
        QString fixed = *url;
        // A port stays in place: localhost:8554 becomes the camera's address followed by :8554.
        // The match is case-sensitive, so LOCALHOST is left alone and, for a numeric ip, refused
        // by the check below.
        fixed.replace(kLoopbackHost, ip);
        devLogInfo(QStringLiteral("Replaced localhost in the RTSP URL with the device address"),
                   kRepositoryTag,
                   LogData{{QStringLiteral("originalUrl"), *url}, {QStringLiteral("fixedUrl"), fixed}});
        url = fixed;
    }
    // The address is dialled as it is: it may name the camera itself and nothing else.
    if (url && !isOnCamera(*url, ip)) {
        // Shown with its user information masked: the refusal says that there was some, not what.
        throw BralixStreamException(QStringLiteral("Refused the camera's RTSP address ") +
                                    AppLogger::maskUrlUserInfo(*url) +
                                    QStringLiteral(": it is not on the camera's own address ") + ip);
    }
    BralixStreamStatus status;
    // "running" is required; the sizes, framerate and codec stay empty when the answer leaves them
    // out or sends null.
    status.running = boolean(answer, "running");
    status.width = optionalInteger(answer, "width");
    status.height = optionalInteger(answer, "height");
    status.framerate = optionalInteger(answer, "framerate");
    status.codec = optionalText(answer, "codec");
    status.rtspUrl = url;
    return status;
}

// The DTO checks the fields and the mapper reads the source text; a bad record leaves here as a
// FormatException, which the calling operation wraps.
BralixModelRecord modelOf(const Json& json) {
    return BralixModelRecordMapper::toEntity(BralixModelRecordDto::fromJson(json));
}

}  // namespace bralix_records

namespace {

using bralix_records::codecsOf;
using bralix_records::formatsOf;
using bralix_records::modelOf;
using bralix_records::streamStatusOf;
using bralix_records::systemStatusOf;

}  // namespace

// Just a reference is stored, so the data source has to outlive the calls made through this
// object.
BralixRepositoryImpl::BralixRepositoryImpl(BralixRemoteDataSource& source, int discoveryWindowMs)
    : source_(source), discoveryWindowMs_(discoveryWindowMs) {}

// Each operation takes the data source's address before its first wait and never touches this
// object afterwards.

QCoro::Task<QList<BralixEntity>> BralixRepositoryImpl::discoverDevices() { return discoverDevices({}); }

// The returned list is built from the source's final answer, not gathered from the onFound calls.
QCoro::Task<QList<BralixEntity>> BralixRepositoryImpl::discoverDevices(
    std::function<void(const BralixEntity&)> onFound) {
    BralixRemoteDataSource* const source = &source_;
    const int windowMs = discoveryWindowMs_;
    try {
        std::function<void(const BralixModel&)> onModel;
        // The lambda holds its own copy of onFound. An empty onFound leaves onModel empty as well;
        // wrapping it would throw std::bad_function_call when the wrapper is called.
        if (onFound) onModel = [onFound](const BralixModel& m) { onFound(m.toEntity()); };
        auto call = source->discoverDevices(windowMs, std::move(onModel));
        const std::vector<BralixModel> models = co_await std::move(call);
        QList<BralixEntity> out;
        for (const BralixModel& m : models) out << m.toEntity();
        co_return out;
    } catch (...) {
        raise<BralixDiscoveryException>("Failed to discover Bralix devices",
                                        "Failed to discover Bralix devices");
    }
}

// No wait and no handler here: an exception from the source would pass through unchanged.
void BralixRepositoryImpl::endDiscoveries() { source_.endDiscoveries(); }

QCoro::Task<BralixSystemStatus> BralixRepositoryImpl::getSystemStatus(QString ip, int port) {
    BralixRemoteDataSource* const source = &source_;
    try {
        auto call = source->getSystemStatus(ip, port);
        const Json answer = co_await std::move(call);
        // Converted inside the try block, so a missing "device_name" reaches the caller as a
        // BralixConnectionException with the FormatException as its cause.
        BralixSystemStatus status = systemStatusOf(answer);
        co_return status;
    } catch (...) {
        raise<BralixConnectionException>("Failed to get system status", "Failed to get Bralix system status");
    }
}

QCoro::Task<QList<BralixCodec>> BralixRepositoryImpl::getCodecs(QString ip, int port) {
    BralixRemoteDataSource* const source = &source_;
    try {
        auto call = source->getCodecs(ip, port);
        const Json answer = co_await std::move(call);
        QList<BralixCodec> codecs = codecsOf(answer);
        co_return codecs;
    } catch (...) {
        raise<BralixStreamException>("Failed to get codecs", "Failed to get Bralix codecs");
    }
}

QCoro::Task<QList<BralixStreamFormat>> BralixRepositoryImpl::getStreamFormats(QString ip, int port) {
    BralixRemoteDataSource* const source = &source_;
    try {
        auto call = source->getStreamFormats(ip, port);
        const std::vector<Json> list = co_await std::move(call);
        QList<BralixStreamFormat> formats = formatsOf(list);
        co_return formats;
    } catch (...) {
        raise<BralixStreamException>("Failed to get stream formats", "Failed to get Bralix stream formats");
    }
}

// ip is taken by value and lives in the coroutine frame, so it is still valid when the answer is
// checked against it after the wait.
QCoro::Task<BralixStreamStatus> BralixRepositoryImpl::getStreamStatus(QString ip, int port) {
    BralixRemoteDataSource* const source = &source_;
    try {
        auto call = source->getStreamStatus(ip, port);
        const Json answer = co_await std::move(call);
        BralixStreamStatus status = streamStatusOf(answer, ip);
        co_return status;
    } catch (const BralixStreamException& e) {
        // Already in the words the user should see.
        devLogError(QStringLiteral("Failed to get stream status"), kRepositoryTag, e.message());
        // The bare throw keeps the original exception; the general handler below would replace the
        // refusal's text with its own message.
        throw;
    } catch (...) {
        raise<BralixStreamException>("Failed to get stream status", "Failed to get Bralix stream status");
    }
}

// The numbers go framerate, height, width, here and in the source's call; swapped ints would still
// compile.
QCoro::Task<QString> BralixRepositoryImpl::startStream(QString ip, int port, QString codec, QString format,
                                                       int framerate, int height, int width) {
    BralixRemoteDataSource* const source = &source_;
    try {
        auto call = source->startStream(ip, port, codec, format, framerate, height, width);
        const Json answer = co_await std::move(call);
        // An answer without a text "message" counts as a failed start, even though the call itself
        // has returned.
        QString message = text(answer, "message");
        co_return message;
    } catch (...) {
        raise<BralixStreamException>("Failed to start stream", "Failed to start Bralix stream");
    }
}

QCoro::Task<void> BralixRepositoryImpl::stopStream(QString ip, int port) {
    BralixRemoteDataSource* const source = &source_;
    try {
        auto call = source->stopStream(ip, port);
        // The answer is not looked at: the wait ending without an exception is the success.
        co_await std::move(call);
    } catch (...) {
        raise<BralixStreamException>("Failed to stop stream", "Failed to stop Bralix stream");
    }
}

QCoro::Task<void> BralixRepositoryImpl::updateStreamFormat(QString ip, int port, QString format,
                                                           int framerate, int height, int width) {
    BralixRemoteDataSource* const source = &source_;
    try {
        // Same argument order as in startStream, without the codec.
        auto call = source->updateStreamFormat(ip, port, format, framerate, height, width);
        co_await std::move(call);
    } catch (...) {
        raise<BralixStreamException>("Failed to update stream format",
                                     "Failed to update Bralix stream format");
    }
}

QCoro::Task<void> BralixRepositoryImpl::updateCodec(QString ip, int port, QString codec) {
    BralixRemoteDataSource* const source = &source_;
    try {
        auto call = source->updateCodec(ip, port, codec);
        // Waiting inside the try block is what brings a failure of the call to the handler below.
        co_await std::move(call);
    } catch (...) {
        raise<BralixStreamException>("Failed to update codec", "Failed to update Bralix codec");
    }
}

QCoro::Task<QList<BralixModelRecord>> BralixRepositoryImpl::getAiModels(QString ip, int port) {
    BralixRemoteDataSource* const source = &source_;
    try {
        auto call = source->getAIModels(ip, port);
        const std::vector<Json> list = co_await std::move(call);
        QList<BralixModelRecord> models;
        // One malformed record fails the whole operation, so the caller gets the full list or an
        // exception, not a part of it.
        for (const Json& m : list) models << modelOf(m);
        co_return models;
    } catch (...) {
        raise<BralixAiModelException>("Failed to get AI models", "Failed to get Bralix AI models");
    }
}

QCoro::Task<BralixModelRecord> BralixRepositoryImpl::loadAiModelById(QString ip, int port, QString modelId) {
    BralixRemoteDataSource* const source = &source_;
    try {
        auto call = source->loadAIModelById(ip, port, modelId);
        const Json answer = co_await std::move(call);
        // The record is read from the answer rather than put together from modelId, so loaded is
        // whatever the answer says.
        BralixModelRecord model = modelOf(answer);
        co_return model;
    } catch (...) {
        raise<BralixAiModelException>("Failed to load AI model by id", "Failed to load Bralix AI model");
    }
}

QCoro::Task<BralixModelRecord> BralixRepositoryImpl::uploadAiModelPackage(QString ip, int port,
                                                                          QString packagePath) {
    BralixRemoteDataSource* const source = &source_;
    try {
        // The path is handed on without being opened here; an exception from the source about the
        // file ends in the same BralixAiModelException as a malformed answer.
        auto call = source->uploadAIModelPackage(ip, port, packagePath);
        const Json answer = co_await std::move(call);
        BralixModelRecord model = modelOf(answer);
        co_return model;
    } catch (...) {
        raise<BralixAiModelException>("Failed to upload AI model package",
                                      "Failed to upload Bralix AI model package");
    }
}

}  // namespace zv
