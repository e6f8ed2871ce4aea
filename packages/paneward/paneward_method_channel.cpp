/*
 * Implements the window-control platform over a plug-in host and holds the installed instance. A
 * first use without an installed platform builds the method-channel one from the default host.
 * Commands go through invokeFlag, geometry queries through readPair, and window events through a
 * subscription opened on first demand. toVariant is the shared step that turns channel values into
 * Qt values for both geometry and events.
 */
#include "paneward/paneward_method_channel.h"

#include <QVariantList>
#include <QVariantMap>

#include "core/errors/app_errors.h"

namespace zv {

namespace {
// Not owned. It is read only when the default instance is built, so a later change does not affect
// an instance that already exists.
PluginHost* g_defaultHost = nullptr;
// A function-local static is built on first use, which makes it independent of the initialisation
// order of other files.
std::unique_ptr<PanewardPlatform>& installed() {
    static std::unique_ptr<PanewardPlatform> platform;
    return platform;
}
}  // namespace

PanewardPlatform& PanewardPlatform::instance() {
    auto& p = installed();
    if (!p) {
        if (!g_defaultHost)
            throw StateError(QStringLiteral("No plug-in host for the window-control plug-in."));
        p = std::make_unique<MethodChannelPaneward>(*g_defaultHost);
    }
    return *p;
}

void PanewardPlatform::setInstance(std::unique_ptr<PanewardPlatform> platform) {
    // Refusing null keeps an installed platform from being replaced by nothing, after which
    // instance() would quietly build the default again.
    if (!platform)
        throw ArgumentError(QStringLiteral("A window-control platform implementation is required."));
    // Destroys the previous platform; for the method-channel one this includes its event stream
    // and subscription.
    installed() = std::move(platform);
}

MethodChannelPaneward::MethodChannelPaneward(PluginHost& host) : host_(host) {}

MethodChannelPaneward::~MethodChannelPaneward() = default;

void MethodChannelPaneward::setDefaultHost(PluginHost* host) { g_defaultHost = host; }
PluginHost* MethodChannelPaneward::defaultHost() { return g_defaultHost; }

// Converts recursively. The two integer widths and double keep distinct QVariant types, which
// readPair relies on to recognise numbers; null becomes an invalid QVariant.
QVariant MethodChannelPaneward::toVariant(const EncodableValue& v) {
    if (auto b = v.getIf<bool>()) return *b;
    if (auto i = v.getIf<int32_t>()) return static_cast<int>(*i);
    if (auto l = v.getIf<int64_t>()) return static_cast<qlonglong>(*l);
    if (auto d = v.getIf<double>()) return *d;
    if (auto s = v.getIf<std::string>()) return QString::fromStdString(*s);
    if (auto m = v.getIf<EncodableMap>()) {
        QVariantMap map;
        for (const auto& [key, value] : m->entries()) {
            const QVariant k = toVariant(key);
            // Keys become text, so the number 1 and the text "1" fall on the same key and the
            // later entry wins.
            map.insert(k.toString(), toVariant(value));
        }
        return map;
    }
    if (auto list = v.getIf<EncodableList>()) {
        QVariantList out;
        // Each item is wrapped as one QVariant, so a nested list stays a single element and is not
        // flattened.
        for (const auto& item : *list) out.append(toVariant(item));
        return out;
    }
    if (v.isNull()) return {};
    // Typed lists are of no use to this bridge; keep them recognisable as "not a number".
    return QVariant(QVariantList{});
}

std::optional<std::pair<double, double>> MethodChannelPaneward::readPair(const EncodableValue& answer,
                                                                         const char* first,
                                                                         const char* second) {
    // An answer that is not a map means no value at all, unlike a map with gaps: a map holding
    // only x = 120 gives (120, 0), and an empty map gives (0, 0).
    if (!answer.isMap()) return std::nullopt;
    const QVariantMap map = toVariant(answer).toMap();
    auto number = [&map](const char* key) -> double {
        const QVariant v = map.value(QString::fromLatin1(key));
        if (v.isNull()) return 0.0;
        switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Double:
                return v.toDouble();
            default:
                throw FormatException(QStringLiteral("\"%1\" is not a number").arg(QString::fromLatin1(key)));
        }
    };
    return std::make_pair(number(first), number(second));
}

// More lenient than a strict read: null or an answer of another kind counts as false. The method
// name is copied into a QString before the first suspension, so the pointer is not needed
// afterwards.
QCoro::Task<bool> MethodChannelPaneward::invokeFlag(const char* method, EncodableValue arguments) {
    // The call is built before it is awaited: GCC 12 may destroy temporaries of a co_await
    // expression twice.
    auto call = host_.invokeMethod(QString::fromLatin1(channelName), QString::fromLatin1(method),
                                   std::move(arguments));
    const EncodableValue answer = co_await std::move(call);
    if (auto b = answer.getIf<bool>()) co_return *b;
    co_return false;
}

QCoro::Task<bool> MethodChannelPaneward::startWindowDrag() { return invokeFlag("startWindowDrag"); }

// Builds the argument map at once and returns invokeFlag's task, which takes over the map.
QCoro::Task<bool> MethodChannelPaneward::startWindowResize(int direction, int minWidth, int minHeight) {
    EncodableMap args;
    args.insert_or_assign(EncodableValue("direction"), EncodableValue(int32_t(direction)));
    args.insert_or_assign(EncodableValue("minWidth"), EncodableValue(int32_t(minWidth)));
    args.insert_or_assign(EncodableValue("minHeight"), EncodableValue(int32_t(minHeight)));
    return invokeFlag("startWindowResize", EncodableValue(std::move(args)));
}

QCoro::Task<bool> MethodChannelPaneward::isWindowMinimized() { return invokeFlag("isWindowMinimized"); }
QCoro::Task<bool> MethodChannelPaneward::isWindowMaximized() { return invokeFlag("isWindowMaximized"); }
QCoro::Task<bool> MethodChannelPaneward::minimizeWindow() { return invokeFlag("minimizeWindow"); }
QCoro::Task<bool> MethodChannelPaneward::maximizeWindow() { return invokeFlag("maximizeWindow"); }
QCoro::Task<bool> MethodChannelPaneward::restoreWindow() { return invokeFlag("restoreWindow"); }

QCoro::Task<std::optional<QPointF>> MethodChannelPaneward::getWindowPosition() {
    auto call = host_.invokeMethod(QString::fromLatin1(channelName), QStringLiteral("getWindowPosition"));
    const EncodableValue answer = co_await std::move(call);
    // A FormatException from readPair leaves through the task and reaches whoever awaits it.
    if (auto pair = readPair(answer, "x", "y")) co_return QPointF(pair->first, pair->second);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QSizeF>> MethodChannelPaneward::getWindowSize() {
    auto call = host_.invokeMethod(QString::fromLatin1(channelName), QStringLiteral("getWindowSize"));
    const EncodableValue answer = co_await std::move(call);
    // An empty map therefore gives a size of 0 by 0, not an empty optional.
    if (auto pair = readPair(answer, "width", "height")) co_return QSizeF(pair->first, pair->second);
    co_return std::nullopt;
}

QCoro::Task<bool> MethodChannelPaneward::setWindowSize(int width, int height) {
    EncodableMap args;
    args.insert_or_assign(EncodableValue("width"), EncodableValue(int32_t(width)));
    args.insert_or_assign(EncodableValue("height"), EncodableValue(int32_t(height)));
    return invokeFlag("setWindowSize", EncodableValue(std::move(args)));
}

// The title reference is read only before this function returns, when it is copied as UTF-8 into
// the map, so the caller's string need not outlive the call.
QCoro::Task<bool> MethodChannelPaneward::setWindowTitle(const QString& title) {
    EncodableMap args;
    args.insert_or_assign(EncodableValue("title"), EncodableValue(title.toStdString()));
    return invokeFlag("setWindowTitle", EncodableValue(std::move(args)));
}

// The first call creates the stream and subscribes; later calls return the same stream without
// subscribing again. The callbacks hold a raw pointer to it, which works because events_ is not
// replaced and, being declared before subscription_, is destroyed after it.
WindowEventStream& MethodChannelPaneward::windowEvents() {
    if (!events_) {
        events_ = std::make_unique<WindowEventStream>();
        WindowEventStream* stream = events_.get();
        subscription_ = host_.listenEvents(
            QString::fromLatin1(eventChannelName), EncodableValue(),
            [stream](const EncodableValue& raw) {
                // A malformed event becomes an error signal instead of an exception thrown into
                // the host's callback. An event that is a plain number, for example, fails the map
                // test and is reported that way.
                try {
                    const QVariant value = toVariant(raw);
                    if (value.typeId() != QMetaType::QVariantMap) {
                        throw FormatException(QStringLiteral("Window event is not a map"));
                    }
                    emit stream->event(WindowEvent::fromMap(value.toMap()));
                } catch (const std::exception& e) {
                    emit stream->error(errorText(e));
                }
            },
            [stream](const PlatformException& e) { emit stream->error(e.toText()); });
    }
    return *events_;
}

}  // namespace zv
