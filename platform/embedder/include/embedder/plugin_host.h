// The application side of the plug-in host: loads plug-ins, carries channel messages between the
// application (UI thread) and the plug-ins, and owns the texture registry.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/async/event_stream.h"
#include "core/errors/app_errors.h"
#include "embedder/encodable_value.h"
#include "embedder/method_call.h"

namespace zv {

using embedder::EncodableList;
using embedder::EncodableMap;
using embedder::EncodableValue;
using embedder::MethodCall;

class TextureRegistry;

// The channel has no handler, or the handler answered "not implemented".
// Text form: "MissingPluginException(No implementation found for method <m> on channel <c>)".
class MissingPluginException : public AppError {
public:
    MissingPluginException(QString method, QString channel);
    const QString& method() const { return method_; }
    const QString& channel() const { return channel_; }
    QString toText() const override;

private:
    QString method_;
    QString channel_;
};

// A call still waiting for its plug-in's answer when the program ended (PluginHost::endPendingReplies).
// The call reached its plug-in; only its answer is unknown. A MissingPluginException, so that code
// that takes a missing plug-in in its stride takes this too; code that ends something at the exit (a
// stream's stop, a recording's end) tells it apart and says what is known.
// Text form: "The program ended before channel <c> answered <m>".
class PluginCallEndedAtExitException : public MissingPluginException {
public:
    using MissingPluginException::MissingPluginException;
    QString toText() const override;
};

// Whether the failure is a plug-in call the program's end left unanswered.
bool isPluginCallEndedAtExit(const std::exception_ptr& failure);

// A PlatformException that also keeps the error's details as a value (details() has its text form).
class ChannelPlatformException : public PlatformException {
public:
    ChannelPlatformException(QString code, std::optional<QString> message, EncodableValue details);
    const EncodableValue& detailsValue() const { return detailsValue_; }

private:
    EncodableValue detailsValue_;
};

// Text form of a channel value as user texts show it: null, true, 12, 1.5, text unquoted,
// [a, b], {k: v}.
QString channelTextForm(const EncodableValue& value);

// An active event-channel subscription; destroying it cancels it.
class EventSubscription {
public:
    virtual ~EventSubscription() = default;
    // Sends "cancel" once; no callback runs afterwards.
    virtual void cancel() = 0;
    virtual bool active() const = 0;
};

class PluginHost;

// A method call on a host that may be gone by the time it is made (MissingPluginException then).
// Holds its arguments itself, so callers can hand it over from a capturing lambda.
QCoro::Task<EncodableValue> invokeMethodOn(QPointer<PluginHost> host, QString channel, QString method,
                                           EncodableValue arguments);

class PluginHost : public QObject {
    Q_OBJECT
public:
    // A handler for calls that plug-ins make on a channel (run on the UI thread, in arrival order).
    // co_return the result; throw PlatformException for an error answer, MissingPluginException for
    // the not-implemented answer; any other exception becomes the error "error" with its text.
    using MethodCallHandler = std::function<QCoro::Task<EncodableValue>(MethodCall call)>;
    using EventHandler = std::function<void(const EncodableValue& event)>;
    using EventErrorHandler = std::function<void(const PlatformException& error)>;
    using DoneHandler = std::function<void()>;

    // pluginDir empty: plug-ins are found by bare name through the program's RPATH (bin/lib).
    explicit PluginHost(QString pluginDir = QString(), QObject* parent = nullptr);
    // Shuts down (see shutdown()).
    ~PluginHost() override;

    // Loads lib<name>_plugin.so and calls <Name>PluginRegisterWithRegistrar once ("plugwatch" ->
    // PlugwatchPluginRegisterWithRegistrar, "video_out" -> VideoOutPluginRegisterWithRegistrar).
    // Loading an already loaded name answers true and does nothing. On failure answers false and
    // sets *error. Libraries are never unloaded.
    bool loadPlugin(const QString& name, QString* error = nullptr);
    // Loads each name; failures are logged and skipped. Answers the names that loaded.
    QStringList loadPlugins(const QStringList& names);
    bool isLoaded(const QString& name) const;
    QStringList loadedPlugins() const;
    // The plug-ins the application talks to, for start-up.
    static QStringList defaultPluginNames();
    // A direct native entry point of a loaded plug-in (dlsym), or nullptr.
    void* resolveSymbol(const QString& pluginName, const char* symbol) const;

    // Stops delivering to plug-in handlers, then destroys every registrar (and the plug-ins they
    // own) in reverse load order, then completes pending texture unregistrations. Idempotent.
    // Pending invokeMethod calls end with MissingPluginException.
    void shutdown();
    bool isShutDown() const;

    // For the end of the run, once the event loop has ended: turns the event loop until no call waits
    // for a plug-in's answer any more and the callers of the answers have resumed, or limitMs passed,
    // so that answers on their way (a recording's file being finished, a stream stopped by the
    // plug-in's worker) and the calls their callers make next arrive. Answers whether none waits any
    // more.
    bool awaitPendingReplies(int limitMs);
    // Then every call still waiting ends now with PluginCallEndedAtExitException, so that no waiting
    // coroutine outlives the run. The plug-ins are left as they are, and a call made afterwards still
    // reaches its plug-in (a stop sent by a caller that resumed). The waiting callers resume through
    // posted events: the caller sends them. Answers how many calls it ended.
    int endPendingReplies();
    bool hasPendingReplies() const;

    // Calls a plug-in method. The reply always arrives later on the UI thread, never inside this call.
    // Throws ChannelPlatformException for an error answer, MissingPluginException for an empty answer
    // (no handler on the channel, or not implemented).
    QCoro::Task<EncodableValue> invokeMethod(QString channel, QString method,
                                             EncodableValue arguments = EncodableValue());
    // Raw form: sends encoded bytes, answers the encoded reply (empty = not implemented).
    QCoro::Task<QByteArray> send(const QString& channel, const QByteArray& message);

    // Handles calls plug-ins make on this channel; an empty handler removes it.
    void setMethodCallHandler(const QString& channel, MethodCallHandler handler);

    // Listens to an event channel ("listen" with the arguments). Callbacks run on the UI thread;
    // an error or the end of the stream ends the subscription.
    std::unique_ptr<EventSubscription> listenEvents(const QString& channel, EncodableValue arguments,
                                                    EventHandler onEvent, EventErrorHandler onError = {},
                                                    DoneHandler onDone = {});
    // The same as a single-subscription stream: next() yields events, throws the stream's error
    // (ChannelPlatformException), ends with the stream; cancelling it sends "cancel".
    EventStream<EncodableValue> receiveEvents(const QString& channel,
                                              EncodableValue arguments = EncodableValue());

    TextureRegistry& textures();

    // Number of plug-in registrations that ran (tests).
    int registrationCount() const;

    struct Impl;  // internal

private:
    std::shared_ptr<Impl> d_;  // shared: subscription handles and pending listens keep a weak reference
};

}  // namespace zv
