/*
 * Speaks the camera SDK's method channel: it packs arguments, sends requests with a time limit and
 * checks the type of every answer it reads. Opens, firmware upgrades and link-margin runs take two
 * steps, where an answer of 1 means started and the result arrives later as an onOperationComplete
 * call from the plug-in. Each such task registers a completion in the shared State before it sends
 * its request, and handleCall finds that entry by handle and completes it. Progress calls reach
 * the listener through routes that close with their operation.
 */
#include "zantrisdk/zantrisdk_method_channel.h"

#include <cstring>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "embedder/plugin_host.h"
#include "zantrisdk/sdk_operation_error.h"
#include "zantrisdk/sdk_value_reading.h"

namespace zv {

namespace {

// Tells the upgrades apart when a completion arrives, since their pending entries are filed by
// handle alone.
enum class FirmwareKind { sensor, fx3, usbProgramMode };

// A progress route lives exactly as long as its operation; values sent after it closed are dropped.
struct ProgressRoute {
    // May be empty; progress is then dropped quietly.
    ZnProgressCallback listener;
    bool closed = false;

    void add(int progress) {
        if (!closed && listener) listener(progress);
    }
    void close() {
        closed = true;
        // Letting go of the listener also releases whatever it captured, even if something still
        // holds the route.
        listener = nullptr;
    }
};

// The kind is stored with the completion so that a completion of another upgrade kind on the same
// handle can be recognised and ignored.
struct PendingFirmware {
    FirmwareKind kind;
    std::shared_ptr<PendingCompletion<int>> completion;
};

QString qs(const char* text) { return QString::fromLatin1(text); }

// Wraps one integer as int32, the width the other arguments use too. It also serves for single
// numbers that are no handle, such as a device index or a log level.
EncodableValue handleArg(int handle) { return EncodableValue(static_cast<int32_t>(handle)); }

// For methods that take their arguments by position: {handle, propertyId, value} must keep the
// order in which the plug-in reads them.
EncodableValue intList(std::initializer_list<int> values) {
    EncodableList list;
    for (int v : values) list.emplace_back(static_cast<int32_t>(v));
    return EncodableValue(std::move(list));
}

// toStdString() gives UTF-8, so paths with non-Latin characters survive.
EncodableValue text(const QString& s) { return EncodableValue(s.toStdString()); }

// Marked noreturn so that the readers below can end with this call and need no return value after
// it.
[[noreturn]] void unexpectedAnswer(const char* method, const EncodableValue& answer) {
    throw FormatException(
        QStringLiteral("Unexpected answer to %1: %2").arg(qs(method), sdkvalue::typeName(answer)));
}

// Integer answers: null reads as -2.
int intAnswer(const char* method, const EncodableValue& answer) {
    // -2 is non-zero, so a command with a null answer is reported as failed instead of passing for
    // success.
    if (answer.isNull()) return -2;
    if (auto i = answer.integer()) return static_cast<int>(*i);
    unexpectedAnswer(method, answer);
}

// The fallback replaces null only: an empty text is returned as it is, and a value of another type
// throws.
QString textAnswer(const char* method, const EncodableValue& answer, const QString& fallback) {
    if (answer.isNull()) return fallback;
    if (const auto* s = answer.getIf<std::string>()) return QString::fromStdString(*s);
    unexpectedAnswer(method, answer);
}

// A copy with text keys only.
EncodableMap textKeyedMap(const char* method, const EncodableValue& answer) {
    // Null counts as an empty map, so a caller who must tell null from a map has to test before
    // calling.
    if (answer.isNull()) return {};
    const auto* map = answer.getIf<EncodableMap>();
    if (!map) unexpectedAnswer(method, answer);
    EncodableMap out;
    for (const auto& [key, value] : *map) {
        // One key that is not text fails the whole answer; nothing is skipped in silence.
        if (!key.isString()) {
            throw FormatException(QStringLiteral("Unexpected key in the answer to %1: %2")
                                      .arg(qs(method), QString::fromStdString(embedder::debugString(key))));
        }
        out.insert_or_assign(key, value);
    }
    return out;
}

// Every value must be an integer, or the whole answer fails with the name of the offending key.
// Reading the key without a test is sound here because textKeyedMap has already refused keys that
// are not text.
QMap<QString, int> intMapAnswer(const char* method, const EncodableValue& answer) {
    QMap<QString, int> out;
    for (const auto& [key, value] : textKeyedMap(method, answer)) {
        auto i = value.integer();
        if (!i) {
            throw FormatException(QStringLiteral("Unexpected value of \"%1\" in the answer to %2: %3")
                                      .arg(QString::fromStdString(*key.getIf<std::string>()), qs(method),
                                           sdkvalue::typeName(value)));
        }
        out.insert(QString::fromStdString(*key.getIf<std::string>()), static_cast<int>(*i));
    }
    return out;
}

// A read without a value fails: reading it as 0 would show the user a register value the camera
// never gave.
PlainException noAnswer(const QString& what) {
    return PlainException(what + QStringLiteral(" returned no answer"));
}

// Register reads answer a bare number, a {result, data} map, or null.
// what: "AP1302 I2C Read" or "Sensor Register Read".
int registerAnswer(const EncodableValue& answer, const QString& what) {
    // A bare 18 gives 18, and {result: 0, data: 18} gives 18 as well. {result: 5} throws "failed
    // with code: 5", and a null answer throws instead of becoming a number.
    if (answer.isNull()) throw noAnswer(what);
    // Reals are accepted and cut to their integer part, so 18.0 also reads as 18.
    if (auto n = sdkvalue::integerPart(answer)) return static_cast<int>(*n);
    if (const auto* map = answer.getIf<EncodableMap>()) {
        const EncodableValue* result = map->find("result");
        // A missing or non-numeric result counts as -1, so a map that does not state success is
        // treated as a failure.
        const int code = result ? static_cast<int>(sdkvalue::integerPart(*result).value_or(-1)) : -1;
        if (code != 0)
            throw PlainException(what + QStringLiteral(" failed with code: ") + QString::number(code));
        // Looked at only after the code, so a failed read reports its code and not the data that
        // is missing because of it.
        const EncodableValue* data = map->find("data");
        if (!data || data->isNull()) throw noAnswer(what);
        if (auto n = sdkvalue::integerPart(*data)) return static_cast<int>(*n);
        throw FormatException(what + QStringLiteral(" answered data of type ") + sdkvalue::typeName(*data));
    }
    throw PlainException(QStringLiteral("Unexpected ") + what + QStringLiteral(" response type: ") +
                         sdkvalue::typeName(answer));
}

// The caller must already have seen that listItems gives a value, as the optional is read here
// without a test. One element that is not a number fails the whole list.
QList<int> byteList(const EncodableValue& list) {
    QList<int> out;
    const auto items = sdkvalue::listItems(list);
    for (const EncodableValue& item : *items) {
        auto n = sdkvalue::integerPart(item);
        if (!n)
            throw FormatException(QStringLiteral("Generic I2C Read answered a non-number byte: ") +
                                  sdkvalue::typeName(item));
        out.append(static_cast<int>(*n));
    }
    return out;
}

// Takes the same forms as registerAnswer, with a list where that one expects a number: a bare
// list, or a map whose result is 0 and whose data is a list.
QList<int> genericReadAnswer(const EncodableValue& answer) {
    if (answer.isNull()) throw noAnswer(QStringLiteral("Generic I2C Read"));
    // listItems also accepts typed lists, so a byte array and a general list are read alike.
    if (sdkvalue::listItems(answer)) return byteList(answer);
    if (const auto* map = answer.getIf<EncodableMap>()) {
        const EncodableValue* result = map->find("result");
        const int code = result ? static_cast<int>(sdkvalue::integerPart(*result).value_or(-1)) : -1;
        if (code != 0)
            throw PlainException(QStringLiteral("Generic I2C Read failed with code: ") +
                                 QString::number(code));
        const EncodableValue* data = map->find("data");
        if (!data || data->isNull()) throw noAnswer(QStringLiteral("Generic I2C Read"));
        // Tested before byteList, which relies on having a list.
        if (!sdkvalue::listItems(*data)) {
            throw FormatException(QStringLiteral("Generic I2C Read answered data of type ") +
                                  sdkvalue::typeName(*data));
        }
        return byteList(*data);
    }
    throw PlainException(QStringLiteral("Unexpected Generic I2C Read response type: ") +
                         sdkvalue::typeName(answer));
}

// Builds an error raised on this side in the form of a channel error, with the handle as its
// details, so callers handle both in one way.
ChannelPlatformException handleError(const char* code, const char* message, int handle) {
    return ChannelPlatformException(qs(code), qs(message), handleArg(handle));
}

// Maps a completion type to its upgrade kind: "fx3_upgrade_error" gives fx3 with *isError true,
// "fx3_upgrade_complete" gives fx3 with false. For other types it returns nothing and leaves
// *isError untouched, so the caller must initialise it.
std::optional<FirmwareKind> firmwareKindOf(const std::string& type, bool* isError) {
    static const struct {
        const char* complete;
        const char* error;
        FirmwareKind kind;
    } kinds[] = {{"sensor_upgrade_complete", "sensor_upgrade_error", FirmwareKind::sensor},
                 {"fx3_upgrade_complete", "fx3_upgrade_error", FirmwareKind::fx3},
                 {"usb_upgrade_with_program_mode_complete", "usb_upgrade_with_program_mode_error",
                  FirmwareKind::usbProgramMode}};
    for (const auto& k : kinds) {
        if (type == k.complete || type == k.error) {
            *isError = type == k.error;
            return k.kind;
        }
    }
    return std::nullopt;
}

// Argument readers of the native side's calls.
struct CallArgs {
    // Only a reference to the call's own map, so a CallArgs must not be kept beyond that call.
    const EncodableMap& map;

    // A value of the wrong type is treated like a missing one.
    QString textOr(const char* key, const QString& fallback) const {
        const EncodableValue* v = map.find(key);
        if (v && v->isString()) return QString::fromStdString(*v->getIf<std::string>());
        return fallback;
    }
    std::string rawTextOr(const char* key) const {
        const EncodableValue* v = map.find(key);
        if (v && v->isString()) return *v->getIf<std::string>();
        return {};
    }
    // The lenient reader: missing, null and non-numeric values give the fallback, and reals lose
    // their fraction.
    int numberOr(const char* key, int fallback) const {
        const EncodableValue* v = map.find(key);
        if (!v) return fallback;
        return static_cast<int>(sdkvalue::integerPart(*v).value_or(fallback));
    }
    // Present values must be integers.
    int strictIntOr(const char* key, int fallback) const {
        const EncodableValue* v = map.find(key);
        if (!v || v->isNull()) return fallback;
        auto i = v->integer();
        // The exception travels back through handleCall, so the plug-in receives an error answer
        // instead of having a wrong number accepted.
        if (!i) throw ArgumentError(QStringLiteral("\"%1\" is not an integer").arg(qs(key)));
        return static_cast<int>(*i);
    }
};

}  // namespace

// Everything the running tasks and the call handler share. Tasks hold it by shared_ptr, so it
// outlives the MethodChannelZantriSDK object while a request is under way. The maps have no lock,
// so requests, answers and native calls must all run on one thread.
struct MethodChannelZantriSDK::State {
    std::unique_ptr<ZantrisdkChannel> channel;
    Limits limits;
    // Filed by progress type, not by handle. Only link-margin runs register here, all under one
    // type, so the newest run receives the progress.
    std::map<QString, std::shared_ptr<ProgressRoute>> progressByType;
    // Holds the routes of firmware upgrades, at most one for each handle.
    std::map<int, std::shared_ptr<ProgressRoute>> progressByHandle;
    // An entry exists from before the request is sent until the open completes, fails, times out
    // or is ended by a close.
    std::map<QString, std::shared_ptr<PendingCompletion<int>>> pendingOpens;
    // Doubles as the lock against a second upgrade: firmwareTask refuses a handle that is present
    // here.
    std::map<int, PendingFirmware> pendingFirmware;
    std::map<QString, std::shared_ptr<PendingCompletion<EncodableMap>>> pendingGmsl;
    ZnSdkLogStream log;

    // Each path removes only its own entry: a later operation may have replaced it.
    template <class Map, class Key, class Value>
    static void removeOwn(Map& map, const Key& key, const Value& own) {
        auto it = map.find(key);
        // Compares pointers, not contents. If open A on handle 3 was replaced by open B, A's
        // cleanup finds B under the key and leaves it there.
        if (it != map.end() && it->second == own) map.erase(it);
    }
    // The firmware map stores a struct, so the completion inside it is what gets compared.
    void removeOwnFirmware(int handle, const std::shared_ptr<PendingCompletion<int>>& own) {
        auto it = pendingFirmware.find(handle);
        if (it != pendingFirmware.end() && it->second.completion == own) pendingFirmware.erase(it);
    }

    EncodableValue handleCall(const embedder::MethodCall& call);
    void onSdkLog(const CallArgs& args);
    void onProgressUpdate(const CallArgs& args);
    void onOperationComplete(const CallArgs& args);
    // A camera closed while it opens never reports its open: its opener must not wait for it.
    void endOpenOnClose(int handle);
    // Likewise a camera closed or released while it flashes: the flash's caller gave up on it (a
    // flash that stopped reporting, the program's exit), and its wait must end with the handle.
    void endFirmwareOnClose(int handle);
};

namespace {

// Handle 3 gives "camera_open_3"; registration, completion and close must all build the key here
// to find the same entry.
QString openKey(int handle) { return QStringLiteral("camera_open_%1").arg(handle); }
QString gmslKey(int handle) { return QStringLiteral("gmsl_margin_%1").arg(handle); }

using State = MethodChannelZantriSDK::State;
using StatePtr = std::shared_ptr<State>;

// The plug-in's answer to one request, within the method's limit: a native side that never
// answers must not hold up its caller (a preview stop, the exit) for ever. The request itself
// cannot be withdrawn; a late answer is dropped.
QCoro::Task<EncodableValue> answerOf(StatePtr s, const char* method, EncodableValue arguments) {
    // Discovery has a limit of its own, apart from the other requests. strcmp compares the text,
    // as comparing the pointers would depend on where the literals are stored.
    const int limitMs =
        std::strcmp(method, "discoverCameraDevices") == 0 ? s->limits.discoveryMs : s->limits.answerMs;
    auto call = s->channel->invoke(qs(method), std::move(arguments));
    // A negative limit switches the timeout off, and the wait then lasts until the plug-in
    // answers.
    if (limitMs < 0) co_return co_await std::move(call);
    auto limited = withTimeout(std::move(call), limitMs);
    EncodableValue answer;
    try {
        answer = co_await std::move(limited);
    } catch (const TimeoutException&) {
        throw ChannelPlatformException(
            QString::fromLatin1(MethodChannelZantriSDK::kCallTimeoutCode),
            QStringLiteral("%1 did not answer within %2 ms").arg(qs(method)).arg(limitMs),
            EncodableValue(method));
    }
    co_return answer;
}

// Takes the state by value, which keeps the channel and the maps alive until the answer is in. The
// method text is used again after the wait, so it must be a literal.
QCoro::Task<int> intCall(StatePtr s, const char* method, EncodableValue args) {
    auto call = answerOf(s, method, std::move(args));
    const EncodableValue answer = co_await std::move(call);
    co_return intAnswer(method, answer);
}

// The fallback is held by value for the same reason: it is needed only after the wait.
QCoro::Task<QString> textCall(StatePtr s, const char* method, EncodableValue args, QString fallback) {
    auto call = answerOf(s, method, std::move(args));
    const EncodableValue answer = co_await std::move(call);
    co_return textAnswer(method, answer, fallback);
}

// Checks the keys but not the values, whose types are left to the caller.
QCoro::Task<EncodableMap> mapCall(StatePtr s, const char* method, EncodableValue args) {
    auto call = answerOf(s, method, std::move(args));
    const EncodableValue answer = co_await std::move(call);
    co_return textKeyedMap(method, answer);
}

QCoro::Task<QMap<QString, int>> intMapCall(StatePtr s, const char* method, EncodableValue args) {
    auto call = answerOf(s, method, std::move(args));
    const EncodableValue answer = co_await std::move(call);
    co_return intMapAnswer(method, answer);
}

// what is the name the user sees in error texts; method is the name sent to the plug-in.
QCoro::Task<int> registerReadCall(StatePtr s, const char* method, EncodableValue args, QString what) {
    auto call = answerOf(s, method, std::move(args));
    const EncodableValue answer = co_await std::move(call);
    co_return registerAnswer(answer, what);
}

// An answer of 1 means the open has started, and the real result comes with the completion. If the
// plug-in answers 1 and then completes with 0, the task gives 0. An answer of -1 is final and
// returned without waiting, and a null answer gives -2.
QCoro::Task<int> openCameraTask(StatePtr s, int handle) {
    const QString key = openKey(handle);
    // Registered before the request goes out: the completion may overtake the answer.
    auto pending = std::make_shared<PendingCompletion<int>>();
    // A later open of the same handle takes over this entry, which is why the cleanup below
    // compares completions before it removes one.
    s->pendingOpens[key] = pending;
    // Errors are kept and thrown again after the cleanup, so success and failure leave the map in
    // the same state.
    std::exception_ptr failure;
    int result = -2;
    try {
        const char* method = "openCamera";
        auto call = answerOf(s, method, handleArg(handle));
        const EncodableValue answer = co_await std::move(call);
        result = intAnswer("openCamera", answer);
        if (result == 1) {
            try {
                // openMs limits only the wait for the completion; the request before it had its
                // own limit in answerOf.
                result = co_await pending->wait(s->limits.openMs);
            } catch (const TimeoutException&) {
                failure = std::make_exception_ptr(
                    handleError("OPEN_CAMERA_TIMEOUT", "Timed out waiting for camera to open", handle));
            }
        }
    } catch (...) {
        // Also catches the errors set on the completion, such as a failed open or a camera closed
        // in the meantime.
        failure = std::current_exception();
    }
    // Usually finds nothing after a completion, which has already removed the entry; it matters
    // when the request fails, times out or is answered with something other than 1.
    State::removeOwn(s->pendingOpens, key, pending);
    if (failure) std::rethrow_exception(failure);
    co_return result;
}

// Shared by the three upgrades, which differ in method name, kind and arguments. As with an open,
// 1 means started and other answers are final.
QCoro::Task<int> firmwareTask(StatePtr s, const char* method, FirmwareKind kind, int handle,
                              EncodableList args, ZnProgressCallback onProgress) {
    // Refused before either map is touched, so the running upgrade keeps its route and its
    // completion. An open replaces its predecessor; a flash must not.
    if (s->pendingFirmware.count(handle)) {
        throw handleError("FIRMWARE_OPERATION_IN_PROGRESS",
                          "A firmware operation is already running for this handle.", handle);
    }
    auto route = std::make_shared<ProgressRoute>();
    route->listener = std::move(onProgress);
    // Registered before the request goes out, so progress sent ahead of the answer still reaches
    // the listener.
    s->progressByHandle[handle] = route;
    auto pending = std::make_shared<PendingCompletion<int>>();
    s->pendingFirmware[handle] = PendingFirmware{kind, pending};

    std::exception_ptr failure;
    int result = -2;
    try {
        auto call = answerOf(s, method, EncodableValue(std::move(args)));
        const EncodableValue answer = co_await std::move(call);
        result = intAnswer(method, answer);
        // Waits without a time limit, unlike an open. The wait ends with the plug-in's completion,
        // or through endFirmwareOnClose when the handle is closed or released.
        if (result == 1) result = co_await pending->wait();
    } catch (...) {
        failure = std::current_exception();
    }
    s->removeOwnFirmware(handle, pending);
    // Closed before it is removed, so nobody who still holds the route can reach the listener
    // after the task has ended.
    route->close();
    State::removeOwn(s->progressByHandle, handle, route);
    if (failure) std::rethrow_exception(failure);
    co_return result;
}

// Differs from the other two-step tasks in its result: it returns the completion's whole map, and
// an answer other than 1 is an error instead of a final code.
QCoro::Task<EncodableMap> gmslTask(StatePtr s, int handle, int runParameter, ZnProgressCallback onProgress) {
    const QString key = gmslKey(handle);
    const QString type = qs(MethodChannelZantriSDK::kGmslProgressType);
    auto route = std::make_shared<ProgressRoute>();
    route->listener = std::move(onProgress);
    // The newest run takes over the route for this type, while the completions stay separate for
    // each handle.
    s->progressByType[type] = route;
    auto pending = std::make_shared<PendingCompletion<EncodableMap>>();
    s->pendingGmsl[key] = pending;

    std::exception_ptr failure;
    EncodableMap result;
    try {
        const char* method = "runGmslMarginAlgo";
        EncodableValue args = intList({handle, runParameter});
        auto call = answerOf(s, method, std::move(args));
        const EncodableValue answer = co_await std::move(call);
        // An answer that is no integer gives an empty optional, which is unequal to 1, so null
        // fails here too. The answer itself is attached as the error's details.
        if (answer.integer() != std::optional<int64_t>(1)) {
            throw ChannelPlatformException(QStringLiteral("GMSL_MARGIN_START_FAILED"),
                                           QStringLiteral("Failed to start GMSL link margin test"), answer);
        }
        result = co_await pending->wait();
    } catch (...) {
        failure = std::current_exception();
    }
    State::removeOwn(s->pendingGmsl, key, pending);
    route->close();
    // Removes the route only if it is still this run's own; a later run's route stays in place.
    State::removeOwn(s->progressByType, type, route);
    if (failure) std::rethrow_exception(failure);
    co_return result;
}

}  // namespace

// Entry for the calls the plug-in makes. The three known methods need a map of arguments, and each
// is answered with null once handled.
EncodableValue MethodChannelZantriSDK::State::handleCall(const embedder::MethodCall& call) {
    const std::string& method = call.method_name();
    const bool known =
        method == "onSdkLog" || method == "onProgressUpdate" || method == "onOperationComplete";
    // Unknown methods are answered with null and not with an error, before their arguments are
    // looked at.
    if (!known) return EncodableValue();
    const EncodableMap* map = call.argumentsMap();
    if (!map)
        throw ArgumentError(
            QStringLiteral("The arguments of %1 are not a map").arg(QString::fromStdString(method)));
    // Borrows the map from the call, which is enough because the handlers below finish before this
    // function returns.
    const CallArgs args{*map};
    if (method == "onSdkLog") {
        onSdkLog(args);
    } else if (method == "onProgressUpdate") {
        onProgressUpdate(args);
    } else {
        onOperationComplete(args);
    }
    return EncodableValue();
}

void MethodChannelZantriSDK::State::onSdkLog(const CallArgs& args) {
    const EncodableValue* message = args.map.find("message");
    // A log line without a text is dropped; logging must not send errors back to the plug-in.
    if (!message || !message->isString()) return;
    // A missing or non-numeric level counts as info.
    const ZnSdkLogMessage line{znFromValue<ZnLogLevel>(args.numberOr("level", znValue(ZnLogLevel::info))),
                               QString::fromStdString(*message->getIf<std::string>())};
    // Directly connected slots run inside this call, so the plug-in gets its answer only after
    // they return.
    emit log.messageAdded(line);
}

void MethodChannelZantriSDK::State::onProgressUpdate(const CallArgs& args) {
    // Read first and strictly: a progress value that is not an integer throws before a route is
    // looked up.
    const int progress = args.strictIntOr("progress", 0);
    const QString type = args.textOr("type", QString());
    const int handle = args.numberOr("handleId", -1);
    // Link-margin progress always carries -1 and goes by its type. Firmware progress goes by its
    // handle whatever the sign: a boot loader is flashed with a made-up negative handle.
    if (type != QLatin1String("gmsl_margin_progress")) {
        auto it = progressByHandle.find(handle);
        if (it != progressByHandle.end() && !it->second->closed) {
            it->second->add(progress);
            return;
        }
    }
    // Also reached when no open route exists for the handle. If the type has none either, the
    // value is dropped.
    auto it = progressByType.find(type);
    if (it != progressByType.end() && !it->second->closed) it->second->add(progress);
}

void MethodChannelZantriSDK::State::endOpenOnClose(int handle) {
    auto it = pendingOpens.find(openKey(handle));
    if (it == pendingOpens.end()) return;
    // The copy keeps the completion alive, as erasing the entry drops the map's own reference.
    auto completion = it->second;
    // Erased before the error is set, so code that resumes because of it already finds no pending
    // open for the handle.
    pendingOpens.erase(it);
    completion->completeError(std::make_exception_ptr(
        ChannelPlatformException(QStringLiteral("OPEN_CAMERA_CLOSED"),
                                 QStringLiteral("Camera was closed while opening"), handleArg(handle))));
}

// Works like endOpenOnClose. The progress route is left to firmwareTask, which closes it when the
// error ends its wait.
void MethodChannelZantriSDK::State::endFirmwareOnClose(int handle) {
    auto it = pendingFirmware.find(handle);
    if (it == pendingFirmware.end()) return;
    auto completion = it->second.completion;
    pendingFirmware.erase(it);
    completion->completeError(std::make_exception_ptr(
        ChannelPlatformException(QStringLiteral("FIRMWARE_OPERATION_ABANDONED"),
                                 QStringLiteral("Camera was closed while flashing"), handleArg(handle))));
}

// Finds the operation that a completion belongs to, removes its entry and then completes it with a
// result or an error. A completion nobody waits for, such as one arriving after a timeout, is
// ignored, and so is an unknown type.
void MethodChannelZantriSDK::State::onOperationComplete(const CallArgs& args) {
    // A completion without a result gives -2, which counts as a failure; one that is not an
    // integer throws and leaves the operation pending.
    const int result = args.strictIntOr("result", -2);
    const std::string type = args.rawTextOr("type");
    const int handle = args.numberOr("handleId", -1);
    const QString error = args.textOr("error", QStringLiteral("Unknown error"));

    bool isError = false;
    if (auto kind = firmwareKindOf(type, &isError)) {
        auto it = pendingFirmware.find(handle);
        // A completion of another firmware kind belongs to no operation of ours and must not end it.
        if (it == pendingFirmware.end() || it->second.kind != *kind) return;
        auto completion = it->second.completion;
        pendingFirmware.erase(it);
        if (isError) {
            // Upgrades fail with SdkOperationError and its text alone, while opens and link-margin
            // runs fail with a channel error that has a code and the handle.
            completion->completeError(std::make_exception_ptr(SdkOperationError(error)));
        } else {
            // This number becomes the return value of firmwareTask: 0 is success for the facade,
            // and other values turn into an exception there.
            completion->complete(result);
        }
        return;
    }
    if (type == "camera_open_complete" || type == "camera_open_error") {
        auto it = pendingOpens.find(openKey(handle));
        // Either nobody waits for this handle or the wait has already been settled; a second
        // completion must not settle it again.
        if (it == pendingOpens.end() || it->second->isCompleted()) return;
        auto completion = it->second;
        pendingOpens.erase(it);
        if (type == "camera_open_error") {
            completion->completeError(std::make_exception_ptr(
                ChannelPlatformException(QStringLiteral("OPEN_CAMERA_ERROR"), error, handleArg(handle))));
        } else {
            completion->complete(result);
        }
        return;
    }
    if (type == "gmsl_margin_complete" || type == "gmsl_margin_error") {
        // Completions are matched by handle, unlike link-margin progress, which is matched by
        // type.
        auto it = pendingGmsl.find(gmslKey(handle));
        if (it == pendingGmsl.end() || it->second->isCompleted()) return;
        auto completion = it->second;
        pendingGmsl.erase(it);
        if (type == "gmsl_margin_error") {
            completion->completeError(std::make_exception_ptr(
                ChannelPlatformException(QStringLiteral("GMSL_MARGIN_ERROR"), error, handleArg(handle))));
        } else {
            // The full argument map is the result, so the test's figures reach the caller along
            // with its result code.
            completion->complete(args.map);
        }
    }
}

// Delegates to the constructor below, so the handler is installed in one place only.
MethodChannelZantriSDK::MethodChannelZantriSDK(std::unique_ptr<ZantrisdkChannel> channel, int openTimeoutMs)
    : MethodChannelZantriSDK(std::move(channel), Limits{openTimeoutMs}) {}

MethodChannelZantriSDK::MethodChannelZantriSDK(std::unique_ptr<ZantrisdkChannel> channel, Limits limits)
    : state_(std::make_shared<State>()) {
    state_->channel = std::move(channel);
    state_->limits = limits;
    // Installed last, when the channel and the limits are in place. The reference is weak because
    // the state owns the channel: a strong one in a handler kept by the channel would form a
    // circle that never frees itself.
    state_->channel->setCallHandler([weak = std::weak_ptr<State>(state_)](const embedder::MethodCall& call) {
        auto s = weak.lock();
        // After the state is gone, late calls from the plug-in are answered with null.
        if (!s) return EncodableValue();
        return s->handleCall(call);
    });
}

// The handler is left installed: a successor on the same channel has already replaced it, and
// it only holds a weak reference to this instance's state.
MethodChannelZantriSDK::~MethodChannelZantriSDK() = default;

// Takes the same path as a call arriving over the channel, so a call can be fed in directly.
EncodableValue MethodChannelZantriSDK::handleNativeCall(const embedder::MethodCall& call) {
    return state_->handleCall(call);
}

// The stream lives in the state, so do not keep the reference beyond this object.
ZnSdkLogStream& MethodChannelZantriSDK::sdkLogMessages() { return state_->log; }

// Turns false as soon as the completion has been matched, which may be before the awaiting task
// has resumed.
bool MethodChannelZantriSDK::hasPendingOpen(int handle) const {
    return state_->pendingOpens.count(openKey(handle)) > 0;
}
bool MethodChannelZantriSDK::hasPendingFirmwareOperation(int handle) const {
    return state_->pendingFirmware.count(handle) > 0;
}
bool MethodChannelZantriSDK::hasPendingGmslRun(int handle) const {
    return state_->pendingGmsl.count(gmslKey(handle)) > 0;
}
// Asks about firmware routes only; link-margin routes are found by the overload that takes a type.
bool MethodChannelZantriSDK::hasProgressRoute(int handle) const {
    return state_->progressByHandle.count(handle) > 0;
}
bool MethodChannelZantriSDK::hasProgressRoute(const QString& type) const {
    return state_->progressByType.count(type) > 0;
}

QCoro::Task<QStringList> MethodChannelZantriSDK::discoverCameraDevices() {
    // The coroutine works on its own copy of the state and touches no member after the wait, so
    // the object may be destroyed meanwhile.
    auto s = state_;
    const char* method = "discoverCameraDevices";
    auto call = answerOf(s, method, EncodableValue());
    const EncodableValue answer = co_await std::move(call);
    QStringList out;
    // Null means no devices, not an error.
    if (answer.isNull()) co_return out;
    const auto* list = answer.getIf<EncodableList>();
    if (!list) unexpectedAnswer("discoverCameraDevices", answer);
    for (const EncodableValue& item : *list) {
        const auto* entry = item.getIf<std::string>();
        // One entry that is not text fails the whole list, as dropping it would shift the
        // positions of those behind it.
        if (!entry) unexpectedAnswer("discoverCameraDevices", item);
        out.append(QString::fromStdString(*entry));
    }
    co_return out;
}

QCoro::Task<int> MethodChannelZantriSDK::initializeCameraDevice(int deviceIndex) {
    return intCall(state_, "initializeCameraDevice", handleArg(deviceIndex));
}

QCoro::Task<int> MethodChannelZantriSDK::openCamera(int handle) { return openCameraTask(state_, handle); }

// Waiting operations are ended before the request is sent, so their callers are freed even if the
// plug-in never answers the close. An open waiting on handle 3 fails with OPEN_CAMERA_CLOSED when
// closeCamera(3) is called.
QCoro::Task<int> MethodChannelZantriSDK::closeCamera(int handle) {
    state_->endOpenOnClose(handle);
    state_->endFirmwareOnClose(handle);
    return intCall(state_, "closeCamera", handleArg(handle));
}
// Ends the waits as well, since a handle may be released without having been closed first.
QCoro::Task<int> MethodChannelZantriSDK::releaseCameraHandle(int handle) {
    state_->endOpenOnClose(handle);
    state_->endFirmwareOnClose(handle);
    return intCall(state_, "releaseCameraHandle", handleArg(handle));
}
QCoro::Task<int> MethodChannelZantriSDK::startStreaming(int handle) {
    return intCall(state_, "startStreaming", handleArg(handle));
}
QCoro::Task<int> MethodChannelZantriSDK::stopStreaming(int handle) {
    return intCall(state_, "stopStreaming", handleArg(handle));
}
// Sent by position: the handle first, then the index.
QCoro::Task<int> MethodChannelZantriSDK::setFormat(int handle, int formatIndex) {
    return intCall(state_, "setFormat", intList({handle, formatIndex}));
}

QCoro::Task<QList<EncodableMap>> MethodChannelZantriSDK::getFormatList(int handle) {
    auto s = state_;
    const char* method = "getFormatList";
    auto call = answerOf(s, method, handleArg(handle));
    const EncodableValue answer = co_await std::move(call);
    QList<EncodableMap> out;
    if (answer.isNull()) co_return out;
    const auto* list = answer.getIf<EncodableList>();
    if (!list) unexpectedAnswer("getFormatList", answer);
    for (const EncodableValue& item : *list) {
        // Needed although textKeyedMap checks types too: that function would turn a null element
        // into an empty map, and this test refuses it.
        if (!item.isMap()) unexpectedAnswer("getFormatList", item);
        out.append(textKeyedMap("getFormatList", item));
    }
    co_return out;
}

// The placeholder stands in for a null answer only; a failed or late request still throws.
QCoro::Task<QString> MethodChannelZantriSDK::getDeviceName(int handle) {
    return textCall(state_, "getDeviceName", handleArg(handle), QStringLiteral("Unknown Device"));
}
QCoro::Task<QString> MethodChannelZantriSDK::getDeviceInterfaceType(int handle) {
    return textCall(state_, "getDeviceInterfaceType", handleArg(handle), QStringLiteral("Unknown Interface"));
}
QCoro::Task<int> MethodChannelZantriSDK::getUSBDeviceSpeed(int handle) {
    return intCall(state_, "getUSBDeviceSpeed", handleArg(handle));
}
// The firmware version reads use a null QString as their fallback, so an unknown version shows as
// empty text.
QCoro::Task<QString> MethodChannelZantriSDK::getUSBFirmwareVersion(int handle) {
    return textCall(state_, "getUSBFirmwareVersion", handleArg(handle), QString());
}
QCoro::Task<QString> MethodChannelZantriSDK::getSensorFirmwareVersion(int handle) {
    return textCall(state_, "getSensorFirmwareVersion", handleArg(handle), QString());
}
QCoro::Task<QString> MethodChannelZantriSDK::getKROAFirmwareVersion(int handle) {
    return textCall(state_, "getKROAFirmwareVersion", handleArg(handle), QString());
}
QCoro::Task<QString> MethodChannelZantriSDK::getHardwareID(int handle) {
    return textCall(state_, "getHardwareID", handleArg(handle), QString());
}
QCoro::Task<int> MethodChannelZantriSDK::getHeaderVersion(int handle) {
    return intCall(state_, "getHeaderVersion", handleArg(handle));
}
// Same request shape as for V3; this layer does not check which header version the camera really
// has.
QCoro::Task<EncodableMap> MethodChannelZantriSDK::getBootdataHeaderV2(int handle) {
    return mapCall(state_, "getBootdataHeaderV2", handleArg(handle));
}
QCoro::Task<EncodableMap> MethodChannelZantriSDK::getBootdataHeaderV3(int handle) {
    return mapCall(state_, "getBootdataHeaderV3", handleArg(handle));
}
QCoro::Task<QString> MethodChannelZantriSDK::getOSPProfileConfig(int handle) {
    return textCall(state_, "getOSPProfileConfig", handleArg(handle), QString());
}
QCoro::Task<int> MethodChannelZantriSDK::getOSPProfileFlag(int handle) {
    return intCall(state_, "getOSPProfileFlag", handleArg(handle));
}
QCoro::Task<int> MethodChannelZantriSDK::setOSPProfileFlag(int handle, int flag) {
    return intCall(state_, "setOSPProfileFlag", intList({handle, flag}));
}
// A list of mixed types, the handle as int32 followed by the text, which is why intList cannot
// build it.
QCoro::Task<int> MethodChannelZantriSDK::loadProfileConfig(int handle, QString profileConfig) {
    return intCall(state_, "loadProfileConfig",
                   EncodableList{static_cast<int32_t>(handle), text(profileConfig)});
}
QCoro::Task<int> MethodChannelZantriSDK::activateProfileImageProcessing(int handle) {
    return intCall(state_, "activateProfileImageProcessing", handleArg(handle));
}
QCoro::Task<int> MethodChannelZantriSDK::setISPImageProcessing(int handle, int propertyId, int value) {
    return intCall(state_, "setISPImageProcessing", intList({handle, propertyId, value}));
}
// Takes one argument more than its ISP counterpart, with flag in the last place.
QCoro::Task<int> MethodChannelZantriSDK::setUVCImageProcessing(int handle, int propertyId, int value,
                                                               int flag) {
    return intCall(state_, "setUVCImageProcessing", intList({handle, propertyId, value, flag}));
}
QCoro::Task<QMap<QString, int>> MethodChannelZantriSDK::getISPImageProcessing(int handle, int propertyId) {
    return intMapCall(state_, "getISPImageProcessing", intList({handle, propertyId}));
}
QCoro::Task<QMap<QString, int>> MethodChannelZantriSDK::getUVCImageProcessing(int handle, int propertyId) {
    return intMapCall(state_, "getUVCImageProcessing", intList({handle, propertyId}));
}
QCoro::Task<QMap<QString, int>> MethodChannelZantriSDK::getISPImageProcessingRange(int handle,
                                                                                   int propertyId) {
    return intMapCall(state_, "getISPImageProcessingRange", intList({handle, propertyId}));
}
QCoro::Task<QMap<QString, int>> MethodChannelZantriSDK::getUVCImageProcessingRange(int handle,
                                                                                   int propertyId) {
    return intMapCall(state_, "getUVCImageProcessingRange", intList({handle, propertyId}));
}
// The handle goes out as a list of one here and in the two reads below, not as a bare number. The
// plug-in sees this shape, so do not swap it for handleArg.
QCoro::Task<int> MethodChannelZantriSDK::setISPImageProcessingDefault(int handle) {
    return intCall(state_, "setISPImageProcessingDefault", intList({handle}));
}
QCoro::Task<int> MethodChannelZantriSDK::getCurrentGain(int handle) {
    return intCall(state_, "getCurrentGain", intList({handle}));
}
QCoro::Task<int> MethodChannelZantriSDK::getCurrentExposure(int handle) {
    return intCall(state_, "getCurrentExposure", intList({handle}));
}
QCoro::Task<int> MethodChannelZantriSDK::resetUVC(int handle) {
    return intCall(state_, "resetUVC", handleArg(handle));
}
QCoro::Task<int> MethodChannelZantriSDK::checkMcuType(int handle) {
    return intCall(state_, "checkMcuType", handleArg(handle));
}
QCoro::Task<EncodableMap> MethodChannelZantriSDK::checkProduct(int handle) {
    return mapCall(state_, "checkProduct", handleArg(handle));
}
// Returns the raw code; the facade is where 0 is turned into true.
QCoro::Task<int> MethodChannelZantriSDK::isZantriCamera(int handle) {
    return intCall(state_, "isZantriCamera", handleArg(handle));
}

// The argument list carries no target, unlike those of the other two upgrades.
QCoro::Task<int> MethodChannelZantriSDK::upgradeSensorFW(int handle, QString firmwarePath,
                                                         ZnProgressCallback onProgress) {
    return firmwareTask(state_, "upgradeSensorFW", FirmwareKind::sensor, handle,
                        EncodableList{static_cast<int32_t>(handle), text(firmwarePath)},
                        std::move(onProgress));
}
// The target sits between handle and path, and the plug-in receives them in exactly this order.
QCoro::Task<int> MethodChannelZantriSDK::upgradeFX3FW(int handle, int target, QString firmwarePath,
                                                      ZnProgressCallback onProgress) {
    return firmwareTask(
        state_, "upgradeFX3FW", FirmwareKind::fx3, handle,
        EncodableList{static_cast<int32_t>(handle), static_cast<int32_t>(target), text(firmwarePath)},
        std::move(onProgress));
}
// Same arguments as upgradeFX3FW; only the method name and the kind keep the two apart, so both
// must be given correctly.
QCoro::Task<int> MethodChannelZantriSDK::upgradeUSBFirmwareWithProgramMode(int handle, int target,
                                                                           QString firmwarePath,
                                                                           ZnProgressCallback onProgress) {
    return firmwareTask(
        state_, "upgradeUSBFirmwareWithProgramMode", FirmwareKind::usbProgramMode, handle,
        EncodableList{static_cast<int32_t>(handle), static_cast<int32_t>(target), text(firmwarePath)},
        std::move(onProgress));
}
QCoro::Task<EncodableMap> MethodChannelZantriSDK::runGmslMarginAlgo(int handle, int runParameter,
                                                                    ZnProgressCallback onProgress) {
    return gmslTask(state_, handle, runParameter, std::move(onProgress));
}

// From here on most requests name their arguments in a map, so the keys matter and the order does
// not.
QCoro::Task<EncodableMap> MethodChannelZantriSDK::getISPUData(int handle) {
    return mapCall(state_, "getISPUData", EncodableMap{{"handleId", static_cast<int32_t>(handle)}});
}
// The mode is fixed at 1; this class offers no call that sends another.
QCoro::Task<int> MethodChannelZantriSDK::enableIMUMode(int handle) {
    return intCall(state_, "enableIMUMode",
                   EncodableMap{{"handleId", static_cast<int32_t>(handle)}, {"mode", 1}});
}
// Answers a result code, so a null answer gives -2 and not the exception a register read would
// throw.
QCoro::Task<int> MethodChannelZantriSDK::ap1302I2CWrite(int handle, int regAddr, int data) {
    return intCall(state_, "ap1302I2CWrite",
                   EncodableMap{{"handleId", static_cast<int32_t>(handle)},
                                {"regAddr", static_cast<int32_t>(regAddr)},
                                {"data", static_cast<int32_t>(data)}});
}
// Uses registerReadCall and not intCall, so a null answer throws instead of passing -2 off as a
// register value.
QCoro::Task<int> MethodChannelZantriSDK::ap1302I2CRead(int handle, int regAddr) {
    return registerReadCall(
        state_, "ap1302I2CRead",
        EncodableMap{{"handleId", static_cast<int32_t>(handle)}, {"regAddr", static_cast<int32_t>(regAddr)}},
        QStringLiteral("AP1302 I2C Read"));
}
// A register is named by sid and addr together, and the matching read sends the same two keys.
QCoro::Task<int> MethodChannelZantriSDK::sensorRegisterWrite(int handle, int sid, int addr, int data) {
    return intCall(state_, "sensorRegisterWrite",
                   EncodableMap{{"handleId", static_cast<int32_t>(handle)},
                                {"sid", static_cast<int32_t>(sid)},
                                {"addr", static_cast<int32_t>(addr)},
                                {"data", static_cast<int32_t>(data)}});
}
QCoro::Task<int> MethodChannelZantriSDK::sensorRegisterRead(int handle, int sid, int addr) {
    return registerReadCall(state_, "sensorRegisterRead",
                            EncodableMap{{"handleId", static_cast<int32_t>(handle)},
                                         {"sid", static_cast<int32_t>(sid)},
                                         {"addr", static_cast<int32_t>(addr)}},
                            QStringLiteral("Sensor Register Read"));
}
QCoro::Task<int> MethodChannelZantriSDK::genericI2CWrite(int handle, int slvAddr, int regLen, int regAddr,
                                                         int dataLen, QList<int> data) {
    EncodableList bytes;
    // Every byte travels as an int32 in a general list, not as a typed byte array.
    for (int b : data) bytes.emplace_back(static_cast<int32_t>(b));
    return intCall(state_, "genericI2CWrite",
                   EncodableMap{{"handleId", static_cast<int32_t>(handle)},
                                {"slvAddr", static_cast<int32_t>(slvAddr)},
                                {"regLen", static_cast<int32_t>(regLen)},
                                {"regAddr", static_cast<int32_t>(regAddr)},
                                {"dataLen", static_cast<int32_t>(dataLen)},
                                {"data", std::move(bytes)}});
}
// dataLen tells the plug-in how much to read; the length of the returned list is not compared with
// it here.
QCoro::Task<QList<int>> MethodChannelZantriSDK::genericI2CRead(int handle, int slvAddr, int regLen,
                                                               int regAddr, int dataLen) {
    auto s = state_;
    const char* method = "genericI2CRead";
    EncodableValue args = EncodableMap{{"handleId", static_cast<int32_t>(handle)},
                                       {"slvAddr", static_cast<int32_t>(slvAddr)},
                                       {"regLen", static_cast<int32_t>(regLen)},
                                       {"regAddr", static_cast<int32_t>(regAddr)},
                                       {"dataLen", static_cast<int32_t>(dataLen)}};
    auto call = answerOf(s, method, std::move(args));
    const EncodableValue answer = co_await std::move(call);
    co_return genericReadAnswer(answer);
}
QCoro::Task<int> MethodChannelZantriSDK::setYamlRoutes(QString yamlPath) {
    return intCall(state_, "setYamlRoutes", EncodableMap{{"yamlPath", text(yamlPath)}});
}
// Sends null, as this request has no arguments.
QCoro::Task<int> MethodChannelZantriSDK::resetActiveRoutes() {
    return intCall(state_, "resetActiveRoutes", EncodableValue());
}
// handleArg serves only to wrap the number as int32; the level is no handle.
QCoro::Task<int> MethodChannelZantriSDK::setLogLevel(int level) {
    return intCall(state_, "setLogLevel", handleArg(level));
}
// Needs neither a handle nor an open camera, and a null answer reads as "Unknown".
QCoro::Task<QString> MethodChannelZantriSDK::getZantriSDKVersion() {
    return textCall(state_, "getZantriSDKVersion", EncodableValue(), QStringLiteral("Unknown"));
}

}  // namespace zv
