/*
 * Joins two routes into one plug-in: the folder query travels over the method channel as a
 * coroutine, while the format choice and the capture are plain blocking calls into a shared
 * library. The library handle and both function pointers belong to the process and are shared by
 * every Stillgrab object, whereas the channel route belongs to each object.
 */
#include "stillgrab/stillgrab.h"

#include <dlfcn.h>
#include <mutex>

#include "core/errors/app_errors.h"

namespace zv {

namespace {

using SetFormatFn = std::int32_t (*)(std::int32_t);
using CaptureFn = std::int32_t (*)(const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t,
                                   std::int32_t);

// The library stays open for the run; a failed attempt is tried again on the next call.
void* nativeEntry(const char* symbol) {
    static std::mutex mutex;
    static void* library = nullptr;
    std::lock_guard lock(mutex);
    // The handle is kept apart from the symbols, so one open library serves both entry points. If
    // a symbol is missing the handle stays, and the next attempt repeats only the dlsym.
    if (!library) {
        library = dlopen(Stillgrab::kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            throw StateError(QStringLiteral("Cannot load %1: %2")
                                 .arg(QString::fromLatin1(Stillgrab::kLibraryName),
                                      QString::fromLocal8Bit(why ? why : "unknown error")));
        }
    }
    void* entry = dlsym(library, symbol);
    if (!entry) {
        throw StateError(QStringLiteral("%1 has no entry point %2")
                             .arg(QString::fromLatin1(Stillgrab::kLibraryName), QString::fromLatin1(symbol)));
    }
    return entry;
}

// Fills the caller's cache by reference. nativeEntry throws before the assignment, so a failure
// leaves the cache null and the next call looks again. Fn must match the symbol's real signature,
// since the cast is unchecked.
template <class Fn>
Fn lookUpOnce(Fn& cache, const char* symbol) {
    if (!cache) cache = reinterpret_cast<Fn>(nativeEntry(symbol));
    return cache;
}

SetFormatFn g_setFormat = nullptr;
CaptureFn g_capture = nullptr;

}  // namespace

Stillgrab::Stillgrab(PluginHost* host) {
    // The lambda holds a QPointer and not the raw pointer, because the host may be destroyed while
    // this object lives on.
    QPointer<PluginHost> guarded(host);
    invoke_ = [guarded](QString method, EncodableValue arguments) {
        return invokeMethodOn(guarded, QString::fromLatin1(kChannelName), std::move(method),
                              std::move(arguments));
    };
}

Stillgrab::Stillgrab(Invoke invoke) : invoke_(std::move(invoke)) {}

QCoro::Task<QString> Stillgrab::getDownloadDirectory() {
    auto call = invoke_(QStringLiteral("getDownloadDirectory"), EncodableValue());
    const EncodableValue answer = co_await std::move(call);
    // A null answer is not a text either, so it ends in the exception and not in an empty path.
    const auto* path = answer.getIf<std::string>();
    if (!path) {
        throw FormatException(QStringLiteral("The download folder answer is not a text: ") +
                              channelTextForm(answer));
    }
    co_return QString::fromStdString(*path);
}

int Stillgrab::setImageFormatPreference(int format) {
    // The plug-in's code is returned as it is; a non-zero one is not turned into an exception.
    return lookUpOnce(g_setFormat, "setImageFormatPreference")(format);
}

int Stillgrab::captureImage(const std::uint8_t* frame, int size, int width, int height, int pixelFormat) {
    return lookUpOnce(g_capture, "captureImageBuffer")(frame, size, width, height, pixelFormat);
}

}  // namespace zv
