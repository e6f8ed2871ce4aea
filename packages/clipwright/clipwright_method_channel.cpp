/*
 * Starts and stops a recording by channel messages and passes frames and the codec choice straight
 * to functions exported by the plug-in library. A start or stop packs its arguments into a map,
 * awaits invoke_ and hands the answer to a static reader, which tolerates a bare integer, a map or
 * anything else and turns it into a result struct. The direct calls go through lookUpOnce, which
 * asks nativeEntry for the symbol the first time and keeps the pointer in a process-wide variable.
 * The small helpers above the class check values from the plug-in before they reach a result.
 */
#include "clipwright/clipwright_method_channel.h"

#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <mutex>

#include "core/errors/app_errors.h"

namespace zv {

namespace {

using SetPreferenceFn = std::int32_t (*)(std::int32_t);
using AddFrameFn = std::int32_t (*)(const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t,
                                    std::int32_t);

// The library stays open for the run; a failed attempt is tried again on the next call.
void* nativeEntry(const char* symbol) {
    // Guards the library handle, so two first calls cannot both open it.
    static std::mutex mutex;
    static void* library = nullptr;
    std::lock_guard lock(mutex);
    if (!library) {
        library = dlopen(MethodChannelClipwright::kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            throw StateError(QStringLiteral("Cannot load %1: %2")
                                 .arg(QString::fromLatin1(MethodChannelClipwright::kLibraryName),
                                      QString::fromLocal8Bit(why ? why : "unknown error")));
        }
    }
    // Looked up under the same lock. A missing symbol throws but leaves the library open, so the
    // next attempt repeats just this step.
    void* entry = dlsym(library, symbol);
    if (!entry) {
        throw StateError(QStringLiteral("%1 has no entry point %2")
                             .arg(QString::fromLatin1(MethodChannelClipwright::kLibraryName),
                                  QString::fromLatin1(symbol)));
    }
    return entry;
}

// Fills the cache on the first success. When nativeEntry throws, the cache stays null and the next
// call tries again. The cache itself is read and written outside nativeEntry's mutex, so callers
// have to stay on one thread.
template <class Fn>
Fn lookUpOnce(Fn& cache, const char* symbol) {
    if (!cache) cache = reinterpret_cast<Fn>(nativeEntry(symbol));
    return cache;
}

// Shared by all MethodChannelClipwright objects in the process, so a second object reuses what the
// first one looked up.
SetPreferenceFn g_setPreference = nullptr;
AddFrameFn g_addFrame = nullptr;

// A whole number (integer, or a real without a fraction), or nothing.
std::optional<std::int64_t> wholeNumber(const EncodableValue* value) {
    if (!value) return std::nullopt;
    if (auto i = value->integer()) return i;
    // 25.0 gives 25, while 25.5, NaN and infinity give nothing. The bound lies just below 2^53, up
    // to which a double holds every whole number exactly, and it keeps the cast within the range
    // of int64.
    if (const auto* d = value->getIf<double>()) {
        if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.0e15)
            return static_cast<std::int64_t>(*d);
    }
    return std::nullopt;
}

// Unlike wholeNumber this accepts a fraction and rounds it, so 1500.6 becomes 1501 microseconds.
// Negative durations pass through unchanged.
std::optional<std::chrono::microseconds> durationOf(const EncodableValue* value) {
    if (!value) return std::nullopt;
    if (auto i = value->integer()) return std::chrono::microseconds(*i);
    if (const auto* d = value->getIf<double>()) {
        if (std::isfinite(*d) && std::fabs(*d) < 9.0e15) return std::chrono::microseconds(std::llround(*d));
    }
    return std::nullopt;
}

// The plug-in's sentence on one line and bounded; nothing for an empty or non-text value.
std::optional<QString> messageOf(const EncodableValue* value) {
    const auto* text = value ? value->getIf<std::string>() : nullptr;
    if (!text) return std::nullopt;
    // The byte limit comes first, so a huge text is never decoded whole. simplified() then trims
    // the ends and turns each run of whitespace, line breaks included, into one space, which means
    // the final length limit counts the collapsed text.
    const QString line =
        QString::fromUtf8(text->data(), qsizetype(std::min<std::size_t>(text->size(), 4 * 1024)))
            .simplified();
    // Text made of whitespace alone ends up here too.
    if (line.isEmpty()) return std::nullopt;
    return line.left(kClipwrightMessageMaxLength);
}

// The frame counts of a stop's answer, when all three are there and make sense together.
std::optional<ClipwrightFrameCounts> frameCountsOf(const EncodableMap& map) {
    const auto received = wholeNumber(map.find("framesReceived"));
    const auto behind = wholeNumber(map.find("framesBehindEncoder"));
    const auto overRate = wholeNumber(map.find("framesOverRate"));
    // One missing count drops all three. With 100 received and 30 behind, 70 over the rate is
    // accepted and 71 is not. The subtraction cannot overflow, because behind is known by then to
    // lie between 0 and received.
    if (!received || !behind || !overRate) return std::nullopt;
    // Compared without adding: any number may come.
    if (*received < 0 || *behind < 0 || *overRate < 0 || *behind > *received ||
        *overRate > *received - *behind)
        return std::nullopt;
    return ClipwrightFrameCounts{*received, *behind, *overRate};
}

}  // namespace

// The host is not owned. The QPointer turns null when the host is destroyed, so a later call never
// uses a dangling pointer.
MethodChannelClipwright::MethodChannelClipwright(PluginHost* host) {
    QPointer<PluginHost> guarded(host);
    invoke_ = [guarded](QString method, EncodableValue arguments) {
        return invokeMethodOn(guarded, QString::fromLatin1(kChannelName), std::move(method),
                              std::move(arguments));
    };
}

MethodChannelClipwright::MethodChannelClipwright(Invoke invoke) : invoke_(std::move(invoke)) {}

// Same message and same reading as startRecordingWithResult, with the plug-in's sentence dropped.
QCoro::Task<ClipwrightError> MethodChannelClipwright::startRecording(QString outputPath, int width,
                                                                     int height, int fps) {
    auto starting = startRecordingWithResult(std::move(outputPath), width, height, fps);
    const ClipwrightStartResult result = co_await std::move(starting);
    co_return result.error;
}

QCoro::Task<ClipwrightStartResult> MethodChannelClipwright::startRecordingWithResult(QString outputPath,
                                                                                     int width, int height,
                                                                                     int fps) {
    EncodableMap arguments;
    arguments.insert_or_assign("outputPath", EncodableValue(outputPath.toStdString()));
    arguments.insert_or_assign("width", EncodableValue(static_cast<std::int32_t>(width)));
    arguments.insert_or_assign("height", EncodableValue(static_cast<std::int32_t>(height)));
    arguments.insert_or_assign("fps", EncodableValue(static_cast<std::int32_t>(fps)));
    // An exception from the channel is not caught here and reaches whoever awaits the start.
    auto call = invoke_(QStringLiteral("startRecording"), EncodableValue(std::move(arguments)));
    const EncodableValue answer = co_await std::move(call);
    co_return startResultFromAnswer(answer);
}

ClipwrightStartResult MethodChannelClipwright::startResultFromAnswer(const EncodableValue& answer) {
    // No answer is not "not recording": nothing is known about the recording's state.
    if (auto code = answer.integer()) return {clipwrightErrorFromCode(*code), std::nullopt};
    const auto* map = answer.getIf<EncodableMap>();
    if (!map) return {ClipwrightError::generalError, std::nullopt};
    // A real without a fraction counts as a code, so -2.0 reads as notRecording. The message is
    // kept even when the code is unusable.
    const auto code = wholeNumber(map->find("errorCode"));
    return {code ? clipwrightErrorFromCode(*code) : ClipwrightError::generalError,
            messageOf(map->find("errorMessage"))};
}

QCoro::Task<ClipwrightStopResult> MethodChannelClipwright::stopRecordingWithResult(
    std::optional<std::chrono::microseconds> expectedDuration) {
    EncodableMap arguments;
    // Without an expected duration the key is left out, and the plug-in receives an empty map.
    if (expectedDuration) {
        arguments.insert_or_assign("expectedDurationMicroseconds",
                                   EncodableValue(static_cast<std::int64_t>(expectedDuration->count())));
    }
    auto call = invoke_(QStringLiteral("stopRecording"), EncodableValue(std::move(arguments)));
    const EncodableValue answer = co_await std::move(call);
    co_return stopResultFromAnswer(answer);
}

ClipwrightStopResult MethodChannelClipwright::stopResultFromAnswer(const EncodableValue& answer) {
    // A bare code carries no details, so duration, message and frame counts all stay empty.
    if (auto code = answer.integer()) return {clipwrightErrorFromCode(*code), std::nullopt, std::nullopt};
    const auto* map = answer.getIf<EncodableMap>();
    if (!map) return {ClipwrightError::generalError, std::nullopt, std::nullopt};
    // A missing or non-numeric code is a malformed answer, never "already recording".
    const auto code = wholeNumber(map->find("errorCode"));
    // Each part is read on its own: a failed stop can still bring a duration and counts, and
    // inconsistent counts do not spoil the rest.
    return {code ? clipwrightErrorFromCode(*code) : ClipwrightError::generalError,
            durationOf(map->find("durationMicroseconds")), messageOf(map->find("errorMessage")),
            frameCountsOf(*map)};
}

int MethodChannelClipwright::setVideoEncodingPreference(int codec) {
    return lookUpOnce(g_setPreference, "setVideoEncodingPreference")(codec);
}

// The exported symbol is named differently from this method. The lookup comes before the call, so
// when it throws the plug-in has not seen the frame.
int MethodChannelClipwright::addFrameToRecording(const std::uint8_t* frame, int size, int width, int height,
                                                 int pixelFormat) {
    return lookUpOnce(g_addFrame, "addVideoFrameBuffer")(frame, size, width, height, pixelFormat);
}

}  // namespace zv
