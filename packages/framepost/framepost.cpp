/*
 * Creates camera textures, uploads frames and controls RTSP streams, choosing between direct
 * library calls and the method channel. Direct calls go through resolve, which prefers an
 * override, then a cached pointer, then a lookup in the library. Channel calls pack their
 * arguments into a map and go through invoke, which needs a target set earlier by useHost or
 * setInvoke. Texture creation uses both routes, native first. All of it shares one static State
 * without a lock.
 */
#include "framepost/framepost.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QPointer>

#include "core/errors/app_errors.h"

namespace zv {

namespace {

struct State {
    Framepost::Invoke invoke;
    std::optional<Framepost::NativeEntries> overrides;
    QString libraryName = QString::fromLatin1(Framepost::kLibraryName);
    void* library = nullptr;
    // Belongs to the library currently named, so it is cleared whenever the name changes.
    Framepost::NativeEntries looked;
};

State& state() {
    static State s;
    return s;
}

// The library stays open for the run; a failed attempt is tried again on the next call.
void* entryPoint(const char* symbol) {
    State& s = state();
    if (!s.library) {
        const QByteArray name = s.libraryName.toLocal8Bit();
        s.library = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!s.library) {
            const char* why = dlerror();
            throw StateError(QStringLiteral("Cannot load %1: %2")
                                 .arg(s.libraryName, QString::fromLocal8Bit(why ? why : "unknown error")));
        }
    }
    void* entry = dlsym(s.library, symbol);
    if (!entry) {
        throw StateError(
            QStringLiteral("%1 has no entry point %2").arg(s.libraryName, QString::fromLatin1(symbol)));
    }
    return entry;
}

// The member pointer picks the same slot in the overrides and in the cache. Overrides work slot by
// slot: with just uploadFrame set, createTexture still comes from the library. A failed lookup
// throws and leaves the slot null for another try.
template <class Fn>
Fn resolve(Fn Framepost::NativeEntries::*member, const char* symbol) {
    State& s = state();
    if (s.overrides && (*s.overrides).*member) return (*s.overrides).*member;
    Fn& cached = s.looked.*member;
    if (!cached) cached = reinterpret_cast<Fn>(entryPoint(symbol));
    return cached;
}

}  // namespace

// The host is borrowed. The QPointer becomes null when it is destroyed, so the stored function may
// outlive it.
void Framepost::useHost(PluginHost* host) {
    QPointer<PluginHost> guarded(host);
    setInvoke([guarded](QString method, EncodableValue arguments) {
        return invokeMethodOn(guarded, QString::fromLatin1(kChannelName), std::move(method),
                              std::move(arguments));
    });
}

// Replaces the target set by useHost. An empty function disconnects the channel.
void Framepost::setInvoke(Invoke invoke) { state().invoke = std::move(invoke); }

// The open library is kept, so after passing nothing the next call just looks its symbols up
// again.
void Framepost::setNativeEntries(std::optional<NativeEntries> entries) {
    state().overrides = entries;
    state().looked = {};
}

void Framepost::setLibraryName(QString name) {
    State& s = state();
    s.libraryName = std::move(name);
    s.library = nullptr;  // never closed: entry points handed out earlier stay valid
    s.looked = {};
}

// Works on a copy of the function. setInvoke may replace the stored one while this coroutine is
// suspended, and the copy keeps the captured state alive until the answer is in.
QCoro::Task<EncodableValue> Framepost::invoke(QString method, EncodableValue arguments) {
    const Invoke call = state().invoke;
    if (!call) throw MissingPluginException(method, QString::fromLatin1(kChannelName));
    co_return co_await call(std::move(method), std::move(arguments));
}

// Waits for the answer and discards its value; a channel error reaches the awaiting caller.
QCoro::Task<> Framepost::initialize() {
    auto call = invoke(QStringLiteral("initialize"), EncodableValue());
    co_await std::move(call);
}

QCoro::Task<std::int64_t> Framepost::createTextureForCamera(int cameraId, int width, int height) {
    std::int64_t nativeId = 0;
    try {
        nativeId = resolve(&NativeEntries::createTexture, "createTextureForCamera")(cameraId, width, height);
    } catch (const std::exception&) {
        nativeId = 0;  // the channel below is the fallback
    }
    // A native answer of 7 is returned without touching the channel, while 0 or -1 goes on to ask
    // it.
    if (nativeId > 0) co_return nativeId;

    EncodableMap arguments;
    arguments.insert_or_assign(EncodableValue(std::string("cameraId")),
                               EncodableValue(std::int32_t(cameraId)));
    arguments.insert_or_assign(EncodableValue(std::string("width")), EncodableValue(std::int32_t(width)));
    arguments.insert_or_assign(EncodableValue(std::string("height")), EncodableValue(std::int32_t(height)));
    auto call = invoke(QStringLiteral("createTextureForCamera"), EncodableValue(std::move(arguments)));
    const EncodableValue answer = co_await std::move(call);
    const std::optional<std::int64_t> id = answer.integer();
    if (!id) {
        throw FormatException(QStringLiteral("The texture id answer is not an integer: ") +
                              channelTextForm(answer));
    }
    // Passed on without a range check, so a channel answer of 0 or less reaches the caller.
    co_return *id;
}

// resolve finishes before the plug-in is called. If it throws, the buffer still belongs to the
// caller, who has to release it.
void Framepost::uploadFrameForCamera(int cameraId, std::uint8_t* data, int size, int width, int height,
                                     int pixelFormat) {
    resolve(&NativeEntries::uploadFrame, "uploadFrameBufferForCamera")(cameraId, data, size, width, height,
                                                                       pixelFormat);
}

void Framepost::uploadFrameDMABufferForCamera(int cameraId, int fd, int width, int height, int pixelFormat) {
    // The lookup is kept apart from the upload so that the descriptor is closed here just when the
    // plug-in never received it. Closing it after the hand-over could close a number already
    // reused for something else.
    UploadDmaFn upload = nullptr;
    try {
        upload = resolve(&NativeEntries::uploadDma, "uploadFrameDMABufferForCamera");
    } catch (...) {
        // Taken over on every path: without the plug-in nobody else would close it.
        if (fd >= 0) ::close(fd);
        throw;
    }
    upload(cameraId, fd, width, height, pixelFormat);
}

// The address is sent as UTF-8. The answer's value is ignored, so failure shows as an exception
// from the channel.
QCoro::Task<> Framepost::startRtspStreamForCamera(int cameraId, QString uri, int width, int height) {
    EncodableMap arguments;
    arguments.insert_or_assign(EncodableValue(std::string("cameraId")),
                               EncodableValue(std::int32_t(cameraId)));
    arguments.insert_or_assign(EncodableValue(std::string("uri")), EncodableValue(uri.toStdString()));
    arguments.insert_or_assign(EncodableValue(std::string("width")), EncodableValue(std::int32_t(width)));
    arguments.insert_or_assign(EncodableValue(std::string("height")), EncodableValue(std::int32_t(height)));
    auto call = invoke(QStringLiteral("startRtspStreamForCamera"), EncodableValue(std::move(arguments)));
    co_await std::move(call);
}

// The camera id alone names the stream to stop.
QCoro::Task<> Framepost::stopRtspStreamForCamera(int cameraId) {
    EncodableMap arguments;
    arguments.insert_or_assign(EncodableValue(std::string("cameraId")),
                               EncodableValue(std::int32_t(cameraId)));
    auto call = invoke(QStringLiteral("stopRtspStreamForCamera"), EncodableValue(std::move(arguments)));
    co_await std::move(call);
}

}  // namespace zv
