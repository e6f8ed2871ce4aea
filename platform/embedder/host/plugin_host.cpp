/*
 * Loads plug-in libraries and carries messages, event streams and pixel-buffer textures between
 * them and the application. Plug-ins enter through kHostApi; their messages are posted to the UI
 * thread, where dispatchFromPlugin picks a subscription or an application handler. Application
 * calls go through deliverToPlugin, which returns a PendingReply for a coroutine to await.
 * HostCore is shared by the handles and can outlive the host, so late plug-in calls find a closed
 * door instead of freed memory. shutdown stops delivery first, then runs the destruction handlers,
 * and closes the core last.
 */
#include "embedder/plugin_host.h"

#include <algorithm>
#include <atomic>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTimer>

#include "core/async/async.h"
#include "core/utils/app_logger.h"
#include "embedder/plugin_api.h"
#include "embedder/standard_codec.h"
#include "embedder/texture_registry.h"

namespace zv {
namespace {

using embedder::MethodEnvelope;
using embedder::StandardCodec;

const QString kTag = QStringLiteral("PluginHost");

// The answer to one message the application sent, filled on the UI thread.
struct PendingReply {
    // Turns true once; finishPending drops a second answer.
    bool finished = false;
    // Ended by the program's end, not answered.
    bool endedAtExit = false;
    // Empty when nobody took the message; methodResult turns that into MissingPluginException.
    QByteArray data;
    detail::CompletionSignal signal;
};

// The first answer wins. The fields are set before the signal because a coroutine waiting on it
// may resume during the emit and read data straight away.
void finishPending(const std::shared_ptr<PendingReply>& p, QByteArray data) {
    if (p->finished) return;
    p->finished = true;
    p->data = std::move(data);
    emit p->signal.done();
}

// Completes a pending reply later on the UI thread, even when the host is gone.
void finishPendingLater(std::shared_ptr<PendingReply> p, QByteArray data) {
    auto* app = QCoreApplication::instance();
    if (!app) return;
    // Posted to the application object and not to the host's receiver, since Qt discards events
    // queued for an object that is destroyed. The lambda holds the reply, so it stays alive until
    // it is finished.
    QMetaObject::invokeMethod(
        app, [p = std::move(p), data = std::move(data)]() mutable { finishPending(p, std::move(data)); },
        Qt::QueuedConnection);
}

QByteArray toBytes(const std::vector<uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

}  // namespace

struct RegistrarHandle;

// The part of the host that plug-in threads reach through their handles.
struct HostCore {
    // Guards the four fields below. The host's destructor takes it to clear the pointers, so a
    // thread holding it sees either a usable host or none.
    std::mutex mutex;
    // Turned off as the last step of shutdown; until then the destruction handlers can still use
    // the texture and channel functions.
    bool alive = true;
    QObject* target = nullptr;  // UI-thread receiver, owned by the host
    PluginHost::Impl* impl = nullptr;
    TextureRegistry* textures = nullptr;

    // Queues fn for the UI thread and returns false once the host is shut down or gone. The lock
    // is held across the post so that target cannot be cleared and destroyed between the check and
    // its use.
    bool post(std::function<void()> fn) {
        std::lock_guard lock(mutex);
        if (!alive || !target) return false;
        QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
        return true;
    }
};

// base must stay the first field: a plug-in holds a pointer to it, and ownerOf casts that pointer
// back to the whole handle.
struct MessengerHandle {
    ZvMessenger base;
    RegistrarHandle* owner;
};
struct TexturesHandle {
    ZvTextureRegistrar base;
    RegistrarHandle* owner;
};
// One per loaded plug-in. As with the two handles above, base comes first because the api
// functions cast the plug-in's reference back to this type.
struct RegistrarHandle {
    ZvPluginRegistrar base;
    MessengerHandle messenger;
    TexturesHandle textures;
    std::shared_ptr<HostCore> core;
    QString pluginName;
    // Run by shutdown, after delivery to this plug-in has stopped.
    ZvRegistrarDestroyedCallback onDestroyed = nullptr;
    void* onDestroyedUser = nullptr;
    // Atomic because apiSendWithReply reads it on the plug-in's thread without a lock while
    // shutdown clears it on the UI thread.
    std::atomic<bool> delivering{true};
};

}  // namespace zv

// Defined here; plug-ins see only the name.
struct ZvMessageResponseHandle {
    // Created by deliverToPlugin for one message and deleted by apiSendResponse, so a plug-in may
    // answer through it once and must not touch it afterwards. Holding the core keeps its mutex
    // valid for an answer that comes after the host has gone.
    std::shared_ptr<zv::HostCore> core;
    std::shared_ptr<zv::PendingReply> pending;
};

namespace zv {

struct PluginHost::Impl {
    // Kept in load order, which shutdown walks backwards.
    struct Loaded {
        QString name;
        void* library = nullptr;
        RegistrarHandle* registrar = nullptr;
    };
    struct ChannelEntry {
        RegistrarHandle* owner = nullptr;
        ZvMessageCallback callback = nullptr;
        void* user = nullptr;
    };
    // Shared by the subscriptions map, the caller's handle and the coroutine waiting for the
    // listen reply. Whichever ends it clears active, and the others then leave it alone.
    struct Subscription {
        std::string channel;
        EventHandler onEvent;
        EventErrorHandler onError;
        DoneHandler onDone;
        bool active = true;
        // Also lets go of whatever the handlers captured. Code that still has to call one of them
        // copies it out first.
        void clear() {
            active = false;
            onEvent = {};
            onError = {};
            onDone = {};
        }
    };

    PluginHost* q = nullptr;
    QString pluginDir;
    std::shared_ptr<HostCore> core = std::make_shared<HostCore>();
    // Target of the calls posted by plug-ins; destroying it with the host drops those still
    // queued.
    std::unique_ptr<QObject> receiver = std::make_unique<QObject>();
    std::unique_ptr<TextureRegistry> textures = std::make_unique<TextureRegistry>();
    std::vector<Loaded> loaded;
    int registrations = 0;
    bool shutDown = false;

    // Guards pluginChannels alone, which plug-ins may change from their own threads. The
    // containers after it have no lock and belong to the UI thread. When both locks are needed,
    // the core's mutex is taken before this one.
    std::mutex channelMutex;
    std::map<std::string, ChannelEntry> pluginChannels;
    // Handlers are held by shared pointer so that a call still running keeps its handler when the
    // channel is given another one or none.
    std::map<std::string, std::shared_ptr<const MethodCallHandler>> appHandlers;
    std::map<std::string, std::shared_ptr<Subscription>> subscriptions;
    // Weak, so a reply that nobody can answer or await any more expires here and is not waited
    // for.
    std::vector<std::weak_ptr<PendingReply>> pendings;

    RegistrarHandle* makeRegistrar(const QString& name);
    // Hands a message to the plug-in on channel and answers its pending reply, which the
    // application awaits and the end of the run waits for (awaitPendingReplies): the plug-in's
    // answer fills it, or an empty answer when no plug-in takes the message.
    std::shared_ptr<PendingReply> deliverToPlugin(const std::string& channel, const QByteArray& message);
    void dispatchFromPlugin(RegistrarHandle* owner, const std::string& channel, const QByteArray& message,
                            ZvBinaryReply reply, void* user);
    void handleEvent(const std::shared_ptr<Subscription>& sub, const QByteArray& message);
    void failSubscription(const std::shared_ptr<Subscription>& sub, const PlatformException& error);
    void endSubscription(const std::shared_ptr<Subscription>& sub);
    void sendAndForget(const std::string& channel, const embedder::MethodCall& call);
};

namespace {

// ---- the function table handed to plug-ins ----

RegistrarHandle* ownerOf(ZvMessengerRef m) { return reinterpret_cast<MessengerHandle*>(m)->owner; }
RegistrarHandle* ownerOf(ZvTextureRegistrarRef t) { return reinterpret_cast<TexturesHandle*>(t)->owner; }

ZvMessengerRef apiGetMessenger(ZvPluginRegistrarRef r) {
    return &reinterpret_cast<RegistrarHandle*>(r)->messenger.base;
}

ZvTextureRegistrarRef apiGetTextures(ZvPluginRegistrarRef r) {
    return &reinterpret_cast<RegistrarHandle*>(r)->textures.base;
}

// One handler per registrar: a later call replaces the earlier one, and a null cb leaves shutdown
// nothing to run.
void apiSetDestructionHandler(ZvPluginRegistrarRef r, ZvRegistrarDestroyedCallback cb, void* user) {
    auto* h = reinterpret_cast<RegistrarHandle*>(r);
    h->onDestroyed = cb;
    h->onDestroyedUser = user;
}

// Installs the plug-in's handler for a channel, or removes it when cb is null. Holding the core's
// mutex throughout keeps impl valid while its channel map is changed.
void apiSetCallback(ZvMessengerRef m, const char* channel, ZvMessageCallback cb, void* user) {
    RegistrarHandle* owner = ownerOf(m);
    std::lock_guard coreLock(owner->core->mutex);
    if (!owner->core->alive || !owner->core->impl) return;
    PluginHost::Impl* impl = owner->core->impl;
    std::lock_guard lock(impl->channelMutex);
    auto it = impl->pluginChannels.find(channel);
    if (!cb) {
        // Only the registrar that installed a handler removes it.
        if (it != impl->pluginChannels.end() && it->second.owner == owner) impl->pluginChannels.erase(it);
        return;
    }
    // During its own destruction handler a plug-in may still remove handlers, as above, but can no
    // longer install one.
    if (!owner->delivering) return;
    // The last plug-in to claim a channel gets it. The earlier owner's later removal then changes
    // nothing, because the entry no longer names it as owner.
    impl->pluginChannels[channel] = {owner, cb, user};
}

// True means the message was queued, not that anyone took it; the outcome comes through reply.
// When false is returned, reply is not called.
bool apiSendWithReply(ZvMessengerRef m, const char* channel, const uint8_t* message, size_t size,
                      ZvBinaryReply reply, void* user) {
    RegistrarHandle* owner = ownerOf(m);
    if (!owner->delivering || !channel) return false;
    std::string name(channel);
    // Copied because the message is handled after this call returns, when the plug-in's buffer may
    // be gone. A null message counts as empty whatever size says.
    QByteArray bytes(reinterpret_cast<const char*>(message), static_cast<qsizetype>(message ? size : 0));
    std::shared_ptr<HostCore> core = owner->core;
    return core->post([core, owner, name, bytes, reply, user] {
        // Tested again when the event runs, since the pointer can be cleared after the post.
        if (core->impl) core->impl->dispatchFromPlugin(owner, name, bytes, reply, user);
    });
}

// Takes the plug-in's answer from whatever thread it comes on. If the host no longer accepts
// posts, the bytes are dropped and the reply finishes empty, so the waiting caller is still
// released.
bool apiSendResponse(ZvMessengerRef, const ZvMessageResponseHandle* handle, const uint8_t* data,
                     size_t size) {
    if (!handle) return false;
    // The handle is owned from here on and is deleted on return, which is why a second answer
    // through it is not allowed.
    std::unique_ptr<ZvMessageResponseHandle> owned(const_cast<ZvMessageResponseHandle*>(handle));
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(data ? size : 0));
    std::shared_ptr<PendingReply> pending = std::move(owned->pending);
    std::shared_ptr<HostCore> core = std::move(owned->core);
    // Never answered inside the caller's own call: the reply always takes a trip through the loop.
    if (!core->post([pending, bytes] { finishPending(pending, bytes); })) finishPendingLater(pending, {});
    return true;
}

// Returns the texture's id, or -1 when the host is closed or copy is null. The plug-in's buffer
// description is translated into a Frame each time the registry asks for one.
int64_t apiRegisterPixelBuffer(ZvTextureRegistrarRef t, ZvPixelBufferCopyCallback copy, void* user) {
    RegistrarHandle* owner = ownerOf(t);
    std::lock_guard lock(owner->core->mutex);
    if (!owner->core->alive || !owner->core->textures || !copy) return -1;
    return owner->core->textures->registerTexture(
        [copy, user](size_t w, size_t h) -> std::optional<TextureRegistry::Frame> {
            const ZvPixelBuffer* pb = copy(w, h, user);
            if (!pb || !pb->buffer) return std::nullopt;
            TextureRegistry::Frame f;
            // The pixels are not copied here: the frame points into the plug-in's memory, and
            // release is how the plug-in hears that it may reuse it.
            f.pixels = pb->buffer;
            f.width = pb->width;
            f.height = pb->height;
            f.bgrx = pb->pixel_order == ZV_PIXEL_ORDER_BGRX8;
            if (pb->release_callback) {
                auto release = pb->release_callback;
                void* ctx = pb->release_context;
                f.release = [release, ctx] { release(ctx); };
            }
            return f;
        });
}

bool apiMarkFrame(ZvTextureRegistrarRef t, int64_t id) {
    RegistrarHandle* owner = ownerOf(t);
    std::lock_guard lock(owner->core->mutex);
    if (!owner->core->alive || !owner->core->textures) return false;
    return owner->core->textures->markFrameAvailable(id);
}

void apiUnregister(ZvTextureRegistrarRef t, int64_t id, ZvVoidCallback cb, void* user) {
    RegistrarHandle* owner = ownerOf(t);
    {
        // The inner scope ends the lock before cb is called below. A cb that used another host
        // function would otherwise lock the same non-recursive mutex twice.
        std::lock_guard lock(owner->core->mutex);
        if (owner->core->alive && owner->core->textures) {
            owner->core->textures->unregisterTexture(
                id, cb ? std::function<void()>([cb, user] { cb(user); }) : std::function<void()>());
            return;
        }
    }
    // The host is gone, so nothing draws: the owner may release at once.
    if (cb) cb(user);
}

// Filled by position, so the order must match the fields of ZvHostApi. The handles keep pointers
// to this one table, and it lives as long as the process.
const ZvHostApi kHostApi = {
    sizeof(ZvHostApi),         ZV_PLUGIN_API_VERSION, &apiGetMessenger,  &apiGetTextures,
    &apiSetDestructionHandler, &apiSetCallback,       &apiSendWithReply, &apiSendResponse,
    &apiRegisterPixelBuffer,   &apiMarkFrame,         &apiUnregister,
};

// Builds the exported name by capitalising each part between underscores: framepost gives
// FramepostPluginRegisterWithRegistrar, and my_cam would give MyCamPluginRegisterWithRegistrar.
// Doubled or outer underscores add nothing.
QString entryPointName(const QString& name) {
    QString out;
    for (const QString& part : name.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        out += part.left(1).toUpper() + part.mid(1);
    }
    return out + QStringLiteral("PluginRegisterWithRegistrar");
}

// The error an error envelope carries.
ChannelPlatformException channelError(const MethodEnvelope& env) {
    return ChannelPlatformException(
        QString::fromStdString(env.errorCode),
        env.errorMessage ? std::optional<QString>(QString::fromStdString(*env.errorMessage)) : std::nullopt,
        env.errorDetails);
}

// The answer to a message once it came, or its end at the program's end.
QCoro::Task<QByteArray> replyTo(std::shared_ptr<PendingReply> pending, QString channel, QString method) {
    // The signal is emitted once, so waiting for it after the reply has finished would hang for
    // good.
    if (!pending->finished) co_await qCoro(&pending->signal, &detail::CompletionSignal::done);
    // Thrown, not returned as empty bytes, so that callers can tell the end of the program from a
    // plug-in that does not know the method.
    if (pending->endedAtExit) throw PluginCallEndedAtExitException(method, channel);
    co_return pending->data;
}

// What the reply to a method call says: the result, or ChannelPlatformException for an error answer
// or an unreadable one, MissingPluginException for an empty one.
EncodableValue methodResult(const QByteArray& reply, const QString& channel, const QString& method) {
    if (reply.isEmpty()) throw MissingPluginException(method, channel);
    MethodEnvelope env;
    // A decoding failure becomes a ChannelPlatformException, so callers need no knowledge of the
    // codec's own error type.
    try {
        env = StandardCodec::decodeEnvelope(reinterpret_cast<const uint8_t*>(reply.constData()),
                                            static_cast<size_t>(reply.size()));
    } catch (const embedder::CodecError& e) {
        throw ChannelPlatformException(
            QStringLiteral("error"), QStringLiteral("Unreadable reply: ") + QString::fromUtf8(e.what()), {});
    }
    if (env.kind == MethodEnvelope::Kind::error) throw channelError(env);
    return std::move(env.result);
}

// The awaited answer to a method call (see methodResult).
QCoro::Task<EncodableValue> answerTo(std::shared_ptr<PendingReply> pending, QString channel, QString method) {
    auto replying = replyTo(std::move(pending), channel, method);
    const QByteArray reply = co_await std::move(replying);
    co_return methodResult(reply, channel, method);
}

// Runs an application handler for a call from a plug-in and answers it.
QCoro::Task<> runAppHandler(std::shared_ptr<const PluginHost::MethodCallHandler> handler, MethodCall call,
                            std::function<void(QByteArray)> respond) {
    // Each path below fills out and then reaches the single respond at the end, so the plug-in
    // gets one answer whether the handler returns or throws one of these types.
    QByteArray out;
    try {
        EncodableValue result = co_await (*handler)(call);
        out = toBytes(StandardCodec::encodeSuccessEnvelope(result));
    } catch (const MissingPluginException&) {
        // An empty answer means "not implemented", the same as when no handler is set for the
        // channel.
        out.clear();
    } catch (const ChannelPlatformException& e) {
        // This catch has to stay ahead of the PlatformException one: it is the derived type, and
        // the base branch would send its structured details as plain text.
        out = toBytes(StandardCodec::encodeErrorEnvelope(
            e.code().toStdString(),
            e.rawMessage() ? std::optional<std::string>(e.rawMessage()->toStdString()) : std::nullopt,
            e.detailsValue()));
    } catch (const PlatformException& e) {
        out = toBytes(StandardCodec::encodeErrorEnvelope(
            e.code().toStdString(),
            e.rawMessage() ? std::optional<std::string>(e.rawMessage()->toStdString()) : std::nullopt,
            e.details() ? EncodableValue(e.details()->toStdString()) : EncodableValue()));
    } catch (const std::exception& e) {
        out = toBytes(StandardCodec::encodeErrorEnvelope("error", errorText(e).toStdString()));
    }
    respond(out);
}

// Only a failed listen has an effect here; a good answer leaves the subscription as it is. The
// weak pointer keeps a slow plug-in from holding the host's state alive.
QCoro::Task<> awaitListenReply(std::shared_ptr<PendingReply> pending,
                               std::shared_ptr<PluginHost::Impl::Subscription> sub,
                               std::weak_ptr<PluginHost::Impl> weakImpl, QString channel) {
    const QString method = QStringLiteral("listen");
    std::exception_ptr failure;
    try {
        auto answer = answerTo(std::move(pending), channel, method);
        co_await std::move(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    // Locked only after the wait, because the host may have gone in the meantime.
    auto impl = weakImpl.lock();
    // A subscription cancelled or replaced during the wait has nobody left to tell.
    if (!impl || !sub->active || !failure) co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const PluginCallEndedAtExitException&) {
        // The program ended before the plug-in said whether it listens: the stream ends with it.
        impl->endSubscription(sub);
    } catch (const MissingPluginException& e) {
        impl->failSubscription(sub, PlatformException(QStringLiteral("MissingPluginException"), e.message()));
    } catch (const PlatformException& e) {
        // Passed on by reference, so a ChannelPlatformException keeps its type and receiveEvents
        // can still recognise it.
        impl->failSubscription(sub, e);
    }
}

}  // namespace

// ---- Impl ----

RegistrarHandle* PluginHost::Impl::makeRegistrar(const QString& name) {
    // Handles are never freed: a plug-in may keep its registrar pointer for the life of the
    // process (the library is never unloaded). After shutdown every call through them is a no-op.
    auto* h = new RegistrarHandle;
    // All three handles carry the same table, so a plug-in can reach the host from whichever one
    // it holds; the owner fields lead back to this registrar.
    h->base.api = &kHostApi;
    h->messenger.base.api = &kHostApi;
    h->messenger.owner = h;
    h->textures.base.api = &kHostApi;
    h->textures.owner = h;
    h->core = core;
    h->pluginName = name;
    return h;
}

std::shared_ptr<PendingReply> PluginHost::Impl::deliverToPlugin(const std::string& channel,
                                                                const QByteArray& message) {
    auto pending = std::make_shared<PendingReply>();
    // Dropping finished and expired entries on each send keeps the list down to the replies still
    // outstanding.
    std::erase_if(pendings, [](const std::weak_ptr<PendingReply>& w) {
        auto s = w.lock();
        return !s || s->finished;
    });
    pendings.push_back(pending);
    // The entry is copied under the lock and called without it, because the plug-in may set or
    // remove a channel handler from inside its callback, which takes the same lock.
    ChannelEntry entry;
    {
        std::lock_guard lock(channelMutex);
        auto it = pluginChannels.find(channel);
        if (it != pluginChannels.end()) entry = it->second;
    }
    // The empty answer is posted, not set here, so callers see the same order of events whether or
    // not a plug-in took the message.
    if (shutDown || !entry.callback || !entry.owner->delivering) {
        finishPendingLater(pending, {});
        return pending;
    }
    // Ownership passes to the plug-in, which gives it back through apiSendResponse, either within
    // the callback or later.
    auto* response = new ZvMessageResponseHandle{core, pending};
    // The struct lives on this stack frame and points to the caller's bytes, so a plug-in that
    // answers later must copy what it needs before its callback returns.
    ZvPlatformMessage msg{sizeof(ZvPlatformMessage), channel.c_str(),
                          reinterpret_cast<const uint8_t*>(message.constData()),
                          static_cast<size_t>(message.size()), response};
    entry.callback(&entry.owner->messenger.base, &msg, entry.user);
    return pending;
}

// Runs on the UI thread for each message a plug-in sent. A live subscription on the channel comes
// before an application handler, so while one exists the messages are read as stream events and
// not as method calls.
void PluginHost::Impl::dispatchFromPlugin(RegistrarHandle* owner, const std::string& channel,
                                          const QByteArray& message, ZvBinaryReply reply, void* user) {
    // Nothing goes back into a plug-in that is being (or has been) destroyed.
    if (shutDown || !owner->delivering) return;
    // The raw owner pointer is fine to keep because registrar handles are not freed. delivering is
    // read again at the time of the answer, since a handler can finish long after the plug-in was
    // shut down.
    auto respond = [owner, reply, user](const QByteArray& out) {
        if (reply && owner->delivering) {
            reply(reinterpret_cast<const uint8_t*>(out.constData()), static_cast<size_t>(out.size()), user);
        }
    };
    if (auto it = subscriptions.find(channel); it != subscriptions.end()) {
        // A copy of the shared pointer: the event handler may cancel, which erases the map entry
        // while handleEvent is still using the subscription.
        auto sub = it->second;
        handleEvent(sub, message);
        // Events are acknowledged with an empty reply once the handler has run.
        respond({});
        return;
    }
    auto it = appHandlers.find(channel);
    if (it == appHandlers.end()) {
        respond({});
        return;
    }
    MethodCall call;
    try {
        call = StandardCodec::decodeMethodCall(reinterpret_cast<const uint8_t*>(message.constData()),
                                               static_cast<size_t>(message.size()));
    } catch (const embedder::CodecError& e) {
        devLogWarning(QStringLiteral("Unreadable call from a plug-in on ") + QString::fromStdString(channel),
                      kTag);
        // An unreadable call is answered like an unknown one, so the plug-in is not left waiting.
        respond({});
        return;
    }
    // The task is not awaited: a QCoro coroutine starts at once and goes on after its Task object
    // is dropped. It takes its own reference to the handler.
    runAppHandler(it->second, std::move(call), respond);
}

// An empty message ends the stream and a success envelope carries one event. An error envelope or
// undecodable bytes fail the subscription, so no event follows an error.
void PluginHost::Impl::handleEvent(const std::shared_ptr<Subscription>& sub, const QByteArray& message) {
    if (!sub->active) return;
    if (message.isEmpty()) {
        endSubscription(sub);
        return;
    }
    MethodEnvelope env;
    try {
        env = StandardCodec::decodeEnvelope(reinterpret_cast<const uint8_t*>(message.constData()),
                                            static_cast<size_t>(message.size()));
    } catch (const embedder::CodecError& e) {
        failSubscription(sub, PlatformException(QStringLiteral("error"), QString::fromUtf8(e.what())));
        return;
    }
    if (env.kind == MethodEnvelope::Kind::success) {
        auto onEvent = sub->onEvent;  // the handler may cancel (and clear) the subscription
        if (onEvent) onEvent(env.result);
    } else {
        failSubscription(sub, channelError(env));
    }
}

// Ends a subscription with an error. It and endSubscription both test and clear active, so a
// subscription gets one of the two endings at most.
void PluginHost::Impl::failSubscription(const std::shared_ptr<Subscription>& sub,
                                        const PlatformException& error) {
    if (!sub->active) return;
    // Copied out first because clear empties the stored handler.
    auto onError = sub->onError;
    // The channel may already belong to a newer listen, whose entry must stay; hence the
    // comparison with sub.
    if (auto it = subscriptions.find(sub->channel); it != subscriptions.end() && it->second == sub) {
        subscriptions.erase(it);
    }
    sub->clear();
    // Called last, when the map no longer holds this subscription, so the handler may listen on
    // the same channel again at once.
    if (onError) onError(error);
}

void PluginHost::Impl::endSubscription(const std::shared_ptr<Subscription>& sub) {
    if (!sub->active) return;
    auto onDone = sub->onDone;
    if (auto it = subscriptions.find(sub->channel); it != subscriptions.end() && it->second == sub) {
        subscriptions.erase(it);
    }
    sub->clear();
    if (onDone) onDone();
}

void PluginHost::Impl::sendAndForget(const std::string& channel, const embedder::MethodCall& call) {
    // The returned reply is dropped, but the plug-in's response handle still holds it. Until the
    // plug-in answers, hasPendingReplies counts it like any other.
    deliverToPlugin(channel, toBytes(StandardCodec::encodeMethodCall(call)));
}

namespace {
// The caller's hold on a subscription. Destroying it cancels, so it must be kept for as long as
// events are wanted; it may outlive the host, which it refers to weakly.
class SubscriptionHandle : public EventSubscription {
public:
    SubscriptionHandle(std::weak_ptr<PluginHost::Impl> impl,
                       std::shared_ptr<PluginHost::Impl::Subscription> sub)
        : impl_(std::move(impl)), sub_(std::move(sub)) {}
    ~SubscriptionHandle() override { cancel(); }
    void cancel() override {
        // A stream that already ended, failed or was replaced sends no cancel message to the
        // plug-in.
        if (!sub_->active) return;
        // Cleared before the plug-in hears of it, so events still queued or sent during the cancel
        // reach no handler.
        sub_->clear();
        auto impl = impl_.lock();
        if (!impl) return;
        if (auto it = impl->subscriptions.find(sub_->channel);
            it != impl->subscriptions.end() && it->second == sub_) {
            impl->subscriptions.erase(it);
        }
        impl->sendAndForget(sub_->channel, MethodCall("cancel"));
    }
    bool active() const override { return sub_->active; }

private:
    std::weak_ptr<PluginHost::Impl> impl_;
    std::shared_ptr<PluginHost::Impl::Subscription> sub_;
};
}  // namespace

// ---- exceptions and text forms ----

MissingPluginException::MissingPluginException(QString method, QString channel)
    : AppError(QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel)),
      method_(std::move(method)),
      channel_(std::move(channel)) {}

QString MissingPluginException::toText() const {
    return QStringLiteral("MissingPluginException(") + message() + QLatin1Char(')');
}

QString PluginCallEndedAtExitException::toText() const {
    return QStringLiteral("The program ended before channel %1 answered %2").arg(channel(), method());
}

// An exception_ptr can only be examined by throwing it again. A null pointer, meaning no failure,
// gives false.
bool isPluginCallEndedAtExit(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const PluginCallEndedAtExitException&) {
        return true;
    } catch (...) {
        return false;
    }
}

ChannelPlatformException::ChannelPlatformException(QString code, std::optional<QString> message,
                                                   EncodableValue details)
    : PlatformException(std::move(code), std::move(message),
                        details.isNull() ? std::nullopt : std::optional<QString>(channelTextForm(details))),
      detailsValue_(std::move(details)) {}

namespace {
// Joins a sequence as text: the bytes 7 and 255 give "[7, 255]". Nested values go back through
// channelTextForm, and floats are widened to double to share its number form.
template <class V>
QString joinForm(const V& v) {
    QStringList parts;
    for (const auto& e : v) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, EncodableValue>) {
            parts << channelTextForm(e);
        } else if constexpr (std::is_floating_point_v<E>) {
            parts << textForm(static_cast<double>(e));
        } else {
            parts << QString::number(e);
        }
    }
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}
}  // namespace

// Works down through nested values. A map from the string a to a list of 1 and 2 gives "{a: [1,
// 2]}"; strings appear without quotes. Types not named in the branches are handled as sequences by
// joinForm.
QString channelTextForm(const EncodableValue& value) {
    return std::visit(
        [](const auto& x) -> QString {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return nullText();
            } else if constexpr (std::is_same_v<T, bool>) {
                return textForm(x);
            } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
                return QString::number(x);
            } else if constexpr (std::is_same_v<T, double>) {
                return textForm(x);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return QString::fromStdString(x);
            } else if constexpr (std::is_same_v<T, EncodableMap>) {
                QStringList parts;
                for (const auto& [k, v] : x)
                    parts << channelTextForm(k) + QStringLiteral(": ") + channelTextForm(v);
                return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
            } else {
                return joinForm(x);
            }
        },
        value.variant());
}

// ---- PluginHost ----

PluginHost::PluginHost(QString pluginDir, QObject* parent) : QObject(parent), d_(std::make_shared<Impl>()) {
    d_->q = this;
    d_->pluginDir = std::move(pluginDir);
    // The core starts with null pointers, and its functions refuse to work while they are null, so
    // they are filled in before a plug-in can be loaded.
    d_->core->target = d_->receiver.get();
    d_->core->impl = d_.get();
    d_->core->textures = d_->textures.get();
}

// The pointers are cleared under the lock after shutdown, so a plug-in thread is either finished
// with them or finds null. The core itself lives on in the registrar handles.
PluginHost::~PluginHost() {
    shutdown();
    std::lock_guard lock(d_->core->mutex);
    d_->core->impl = nullptr;
    d_->core->target = nullptr;
    d_->core->textures = nullptr;
}

QStringList PluginHost::defaultPluginNames() {
    return {QStringLiteral("zantrisdk"), QStringLiteral("framepost"),  QStringLiteral("clipwright"),
            QStringLiteral("stillgrab"), QStringLiteral("sharpgauge"), QStringLiteral("dmafold"),
            QStringLiteral("paneward"),  QStringLiteral("gyroscene"),  QStringLiteral("plugwatch")};
}

// Checks the library step by step and calls its entry point only when all checks pass. On refusal
// it returns false and puts the reason in error, if given; a plug-in already loaded counts as
// success and is not registered twice.
bool PluginHost::loadPlugin(const QString& name, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (d_->shutDown) return fail(QStringLiteral("The plug-in host is shut down"));
    // A bare name only: never a path.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!valid.match(name).hasMatch()) return fail(QStringLiteral("Invalid plug-in name: ") + name);
    if (isLoaded(name)) return true;

    QString file = QStringLiteral("lib") + name + QStringLiteral("_plugin.so");
    // With /opt/p as the directory, framepost gives /opt/p/libframepost_plugin.so. With no
    // directory the bare file name is used, and the dynamic loader searches its usual places.
    QString path = d_->pluginDir.isEmpty() ? file : d_->pluginDir + QLatin1Char('/') + file;
    // Clears an older message, so that the one read after a failure belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes unresolved symbols fail here and not at some later call; RTLD_LOCAL keeps one
    // plug-in's symbols from being picked up by another.
    void* library = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        return fail(
            QStringLiteral("Cannot load %1: %2").arg(file, QString::fromLocal8Bit(why ? why : "unknown")));
    }
    // A library loaded but refused is left mapped and never registered: libraries are not closed.
    const auto* abi = static_cast<const ZvPluginAbi*>(dlsym(library, ZV_PLUGIN_ABI_SYMBOL));
    if (!abi) {
        return fail(QStringLiteral("%1 does not say which plug-in interface it was built for (no %2)")
                        .arg(file, QStringLiteral(ZV_PLUGIN_ABI_SYMBOL)));
    }
    // The size is compared before version is read, because a shorter record may not contain that
    // field.
    if (abi->struct_size < sizeof(ZvPluginAbi)) {
        return fail(QStringLiteral("%1 has a plug-in interface record of %2 bytes; this host needs %3")
                        .arg(file)
                        .arg(abi->struct_size)
                        .arg(sizeof(ZvPluginAbi)));
    }
    // Version 2 added ZvPixelBuffer::pixel_order: an older plug-in hands out shorter buffers.
    if (abi->version < 2) {
        return fail(
            QStringLiteral("%1 was built for plug-in interface version %2; this host needs version %3")
                .arg(file)
                .arg(abi->version)
                .arg(ZV_PLUGIN_API_VERSION));
    }
    // A plug-in built for a later interface could rely on functions this host's table does not
    // have.
    if (abi->version > ZV_PLUGIN_API_VERSION) {
        return fail(QStringLiteral("%1 was built for plug-in interface version %2; this host has version %3")
                        .arg(file)
                        .arg(abi->version)
                        .arg(ZV_PLUGIN_API_VERSION));
    }
    QString symbol = entryPointName(name);
    auto entry = reinterpret_cast<ZvPluginRegisterFunction>(dlsym(library, symbol.toLatin1().constData()));
    if (!entry) return fail(QStringLiteral("%1 does not export %2").arg(file, symbol));

    RegistrarHandle* registrar = d_->makeRegistrar(name);
    // Recorded before the entry point runs, so the plug-in already counts as loaded if its
    // registration leads back into the host.
    d_->loaded.push_back({name, library, registrar});
    ++d_->registrations;
    // Runs synchronously; this is where the plug-in gets its registrar and can set channel
    // handlers, textures and its destruction handler.
    entry(&registrar->base);
    return true;
}

// Returns the names that are loaded afterwards, in the order given. One failure is logged and does
// not stop the rest.
QStringList PluginHost::loadPlugins(const QStringList& names) {
    QStringList ok;
    for (const QString& name : names) {
        QString error;
        if (loadPlugin(name, &error)) {
            ok << name;
        } else {
            devLogWarning(QStringLiteral("Plug-in not loaded: ") + error, kTag);
        }
    }
    return ok;
}

bool PluginHost::isLoaded(const QString& name) const {
    for (const auto& l : d_->loaded) {
        if (l.name == name) return true;
    }
    return false;
}

QStringList PluginHost::loadedPlugins() const {
    QStringList names;
    for (const auto& l : d_->loaded) names << l.name;
    return names;
}

// Gives null both for a plug-in that is not loaded and for a symbol the library does not have.
void* PluginHost::resolveSymbol(const QString& pluginName, const char* symbol) const {
    for (const auto& l : d_->loaded) {
        if (l.name == pluginName) return dlsym(l.library, symbol);
    }
    return nullptr;
}

void PluginHost::shutdown() {
    if (d_->shutDown) return;
    // Set first, so that messages sent in either direction from here on, even by the destruction
    // handlers below, are no longer delivered. It also makes a second shutdown return at once.
    d_->shutDown = true;
    // Subscribers are dropped silently: neither onError nor onDone runs, and no cancel goes to the
    // plug-ins.
    for (auto& [channel, sub] : d_->subscriptions) sub->clear();
    d_->subscriptions.clear();
    d_->appHandlers.clear();
    // Last loaded, first torn down: with a, b and c loaded, the order is c, b, a.
    for (auto it = d_->loaded.rbegin(); it != d_->loaded.rend(); ++it) {
        RegistrarHandle* r = it->registrar;
        // Must come before the destruction handler, so that no callback or reply enters a plug-in
        // that has begun to free its state.
        r->delivering = false;
        {
            std::lock_guard lock(d_->channelMutex);
            std::erase_if(d_->pluginChannels, [r](const auto& kv) { return kv.second.owner == r; });
        }
        // No lock is held here, because the handler may call host functions that take the core's
        // mutex.
        if (r->onDestroyed) r->onDestroyed(&r->base, r->onDestroyedUser);
    }
    // Comes after the destruction handlers, which can still unregister textures through the
    // registry because alive is not yet false.
    d_->textures->flushCompletions();
    // Callers still waiting get an empty answer through the event loop, so a pending invokeMethod
    // fails with MissingPluginException and does not hang.
    for (auto& w : d_->pendings) {
        if (auto p = w.lock(); p && !p->finished) finishPendingLater(p, {});
    }
    d_->pendings.clear();
    std::lock_guard lock(d_->core->mutex);
    d_->core->alive = false;
}

bool PluginHost::isShutDown() const { return d_->shutDown; }

// Blocks for about limitMs at most while events keep running, and returns whether every reply has
// come. It only waits; endPendingReplies is what releases callers whose answers did not arrive.
bool PluginHost::awaitPendingReplies(int limitMs) {
    // The callers of the answers that came resume through posted events: they run, and a call one of
    // them makes next is waited for too.
    const auto settled = [this] {
        if (hasPendingReplies()) return false;
        // A resumed caller may post further events, which the next pass then runs. The fixed
        // number of passes keeps a chain that posts without end from holding the loop here.
        for (int pass = 0; pass < 4; ++pass) QCoreApplication::sendPostedEvents();
        return !hasPendingReplies();
    };
    if (settled()) return true;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    // Looked at between turns of the loop: an answer, and what its caller does next, may each take a
    // turn of their own.
    QTimer look;
    // In milliseconds. The limit is tested only on these ticks, so the wait can run slightly past
    // it: with a limit of 12 it ends at the tick near 15.
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (settled() || clock.elapsed() >= limitMs) loop.quit();
    });
    look.start();
    loop.exec();
    // Asked afresh, since the loop ends both when all is settled and when time runs out.
    return !hasPendingReplies();
}

// Releases every caller still waiting with PluginCallEndedAtExitException and returns how many
// replies it ended.
int PluginHost::endPendingReplies() {
    std::vector<std::weak_ptr<PendingReply>> waiting;
    // Finishing a reply may resume its caller at once, and that caller may send again and change
    // pendings. Swapping the list out keeps this loop valid; replies added meanwhile go to the new
    // list and are not ended here.
    waiting.swap(d_->pendings);
    int ended = 0;
    for (auto& w : waiting) {
        if (auto p = w.lock(); p && !p->finished) {
            // Must be set before finishPending, because replyTo reads it as soon as it resumes.
            p->endedAtExit = true;
            finishPending(p, {});
            ++ended;
        }
    }
    return ended;
}

bool PluginHost::hasPendingReplies() const {
    return std::any_of(d_->pendings.begin(), d_->pendings.end(), [](const std::weak_ptr<PendingReply>& w) {
        auto p = w.lock();
        return p && !p->finished;
    });
}

// Gives back the raw answer, so an empty one is returned as it is and does not throw as in
// invokeMethod. The last argument stands in for a method name in the exit exception's text.
QCoro::Task<QByteArray> PluginHost::send(const QString& channel, const QByteArray& message) {
    return replyTo(d_->deliverToPlugin(channel.toStdString(), message), channel, QStringLiteral("a message"));
}

QCoro::Task<EncodableValue> invokeMethodOn(QPointer<PluginHost> host, QString channel, QString method,
                                           EncodableValue arguments) {
    // The QPointer turns null when the host is destroyed. As this is a coroutine, the exception
    // reaches the caller when the task is awaited.
    if (!host) throw MissingPluginException(method, channel);
    auto call = host->invokeMethod(channel, method, std::move(arguments));
    co_return co_await std::move(call);
}

// Not a coroutine itself: the message has been handed over by the time it returns. The task holds
// the pending reply and not the host, so it can be awaited after the host is gone.
QCoro::Task<EncodableValue> PluginHost::invokeMethod(QString ch, QString name, EncodableValue arguments) {
    const QByteArray bytes =
        toBytes(StandardCodec::encodeMethodCall(MethodCall(name.toStdString(), std::move(arguments))));
    auto pending = d_->deliverToPlugin(ch.toStdString(), bytes);
    return answerTo(std::move(pending), std::move(ch), std::move(name));
}

// Each channel has one handler: a new one replaces the old, and an empty one removes it. Removal
// works after shutdown too, while setting does nothing then.
void PluginHost::setMethodCallHandler(const QString& channel, MethodCallHandler handler) {
    if (!handler) {
        d_->appHandlers.erase(channel.toStdString());
        return;
    }
    if (d_->shutDown) return;
    d_->appHandlers[channel.toStdString()] = std::make_shared<const MethodCallHandler>(std::move(handler));
}

// Sends "listen" and returns the handle that keeps the subscription alive; dropping that handle
// cancels it.
std::unique_ptr<EventSubscription> PluginHost::listenEvents(const QString& channel, EncodableValue arguments,
                                                            EventHandler onEvent, EventErrorHandler onError,
                                                            DoneHandler onDone) {
    auto sub = std::make_shared<Impl::Subscription>();
    sub->channel = channel.toStdString();
    sub->onEvent = std::move(onEvent);
    sub->onError = std::move(onError);
    sub->onDone = std::move(onDone);
    auto handle = std::make_unique<SubscriptionHandle>(d_, sub);
    // onError runs here before the handle is returned, so the caller's handler must not count on
    // having it yet.
    if (d_->shutDown) {
        d_->failSubscription(
            sub, PlatformException(QStringLiteral("error"), QStringLiteral("The plug-in host is shut down")));
        return handle;
    }
    // The replaced subscriber gets neither onDone nor onError; its handle just reports that it is
    // no longer active.
    if (auto it = d_->subscriptions.find(sub->channel); it != d_->subscriptions.end()) {
        // One stream per channel: the new listen replaces the old one on the plug-in side too.
        it->second->clear();
        d_->subscriptions.erase(it);
    }
    // Stored before the listen goes out, so that the first events the plug-in sends find their
    // subscriber.
    d_->subscriptions[sub->channel] = sub;
    auto pending = d_->deliverToPlugin(
        sub->channel, toBytes(StandardCodec::encodeMethodCall(MethodCall("listen", std::move(arguments)))));
    // Left to run on its own; a listen that fails reaches the subscriber through onError.
    awaitListenReply(std::move(pending), sub, d_, channel);
    return handle;
}

EventStream<EncodableValue> PluginHost::receiveEvents(const QString& channel, EncodableValue arguments) {
    EventStream<EncodableValue> stream;
    std::shared_ptr<EventSubscription> sub = listenEvents(
        channel, std::move(arguments), [stream](const EncodableValue& v) mutable { stream.add(v); },
        [stream](const PlatformException& e) mutable {
            // make_exception_ptr copies by the static type, so without this cast a
            // ChannelPlatformException would be cut down to its base and lose its structured
            // details.
            if (auto* c = dynamic_cast<const ChannelPlatformException*>(&e)) {
                stream.addError(std::make_exception_ptr(*c));
            } else {
                stream.addError(std::make_exception_ptr(e));
            }
        },
        [stream]() mutable { stream.close(); });
    // The cancel callback holds the only lasting reference to the handle. The subscription
    // therefore lives as long as the stream keeps this callback.
    stream.setOnCancel([sub] { sub->cancel(); });
    return stream;
}

// The registry belongs to the host, so the reference must not be kept beyond it.
TextureRegistry& PluginHost::textures() { return *d_->textures; }

// Counts the plug-ins whose entry point was called; refused libraries and repeated loads add
// nothing, and shutdown does not lower it.
int PluginHost::registrationCount() const { return d_->registrations; }

}  // namespace zv
