// Window control over the process's own top-level window, reached through QtGui (the plug-in
// runs inside the application's process; channel calls arrive on the UI thread).
#include <memory>
#include <string>

#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "embedder/encodable_value.h"
#include "embedder/event_channel.h"
#include "embedder/method_call.h"
#include "embedder/method_channel.h"
#include "embedder/method_result.h"
#include "embedder/plugin_api.h"
#include "embedder/plugin_registrar.h"

namespace {

using zv::embedder::EncodableMap;
using zv::embedder::EncodableValue;
using zv::embedder::EventSink;
using zv::embedder::MethodCall;
using zv::embedder::MethodResult;

// Null stands both for a call whose arguments are not a map and for a map without the key, so
// callers need a single check.
const EncodableValue* argument(const MethodCall& call, const char* key) {
    const EncodableMap* map = call.argumentsMap();
    return map ? map->find(key) : nullptr;
}

// An absent key and a value that integer() cannot give as a number both come back as nullopt; each
// caller decides whether that is an error or an optional setting left out.
std::optional<int64_t> intArgument(const MethodCall& call, const char* key) {
    const EncodableValue* v = argument(call, key);
    return v ? v->integer() : std::nullopt;
}

// Method calls act on the current main window at once, while window changes travel the other way:
// a Qt signal leads to send() and on to the sink, if someone listens. Both directions rely on
// attach() to keep window_ and its signal connections on the same window.
class PanewardPlugin : public zv::embedder::Plugin {
public:
    explicit PanewardPlugin(zv::embedder::BinaryMessenger* messenger)
        : channel_(std::make_unique<zv::embedder::MethodChannel>(messenger, "paneward")),
          events_(std::make_unique<zv::embedder::EventChannel>(messenger, "paneward/events")) {
        channel_->SetMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
            handle(call, std::move(result));
        });
        events_->SetStreamHandler(std::make_unique<zv::embedder::StreamHandlerFunctions>(
            [this](const EncodableValue*, std::unique_ptr<EventSink> sink) {
                sink_ = std::move(sink);
                // Attaching here lets events flow to a listener that has not made a method call
                // yet.
                attach();
                return std::unique_ptr<zv::embedder::StreamHandlerError>();
            },
            [this](const EncodableValue*) {
                // Only the sink goes away when listening ends. The window's signals stay
                // connected, and send() drops their events until a new listener brings another
                // sink.
                sink_.reset();
                return std::unique_ptr<zv::embedder::StreamHandlerError>();
            }));
    }

    ~PanewardPlugin() override {
        // The connections go first, since their lambdas and the queued timers use this object. The
        // two channel handlers also capture it, so they are cleared before the members are
        // destroyed.
        connections_.reset();
        channel_->SetMethodCallHandler(nullptr);
        events_->SetStreamHandler(nullptr);
    }

private:
    // The application's main window: the largest top-level window, visible ones first.
    QWindow* findWindow() {
        QWindow* best = nullptr;
        auto score = [](QWindow* w) {
            // The visible bonus of 2^40 (about 1.1 million million) outweighs any real window
            // area: a hidden 1920 x 1080 window scores 2,073,600 and still loses to a visible one
            // of 100 x 100.
            return (w->isVisible() ? (1LL << 40) : 0) + qint64(w->width()) * w->height();
        };
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            const auto type = w->type();
            // Popups, tool windows, splash screens and the like are top-level windows for Qt too,
            // but must not be taken for the main window.
            if (type != Qt::Window && type != Qt::Dialog) continue;
            // The strict comparison keeps the earlier window in Qt's list when two score the same.
            if (!best || score(w) > score(best)) best = w;
        }
        return best;
    }

    // Looks for the main window again on every call, so a method acts on the present one even if
    // the windows changed since the last call. Null when there is none.
    QWindow* window() {
        attach();
        return window_;
    }

    // Follows the current main window and forwards its changes as events.
    void attach() {
        QWindow* w = findWindow();
        // Without the test of connections_ the first call would be fine with a window, but with
        // none, null would equal the initial window_ and the context object would not be made.
        if (w == window_ && connections_) return;
        window_ = w;
        // Replacing the context object destroys the old one, and Qt then drops every connection
        // made with it. The former window therefore stops sending events without explicit
        // disconnects.
        connections_ = std::make_unique<QObject>();
        if (!w) return;
        QObject* ctx = connections_.get();
        QObject::connect(w, &QWindow::widthChanged, ctx, [this] { scheduleResized(); });
        QObject::connect(w, &QWindow::heightChanged, ctx, [this] { scheduleResized(); });
        QObject::connect(w, &QWindow::xChanged, ctx, [this] { scheduleMoved(); });
        QObject::connect(w, &QWindow::yChanged, ctx, [this] { scheduleMoved(); });
        QObject::connect(w, &QWindow::windowStateChanged, ctx, [this](Qt::WindowState state) {
            if (state == Qt::WindowMinimized) {
                // A minimized event carries no size, unlike the maximized and restored ones.
                send(EncodableMap{{EncodableValue("type"), EncodableValue("minimized")}});
            } else if (state == Qt::WindowMaximized || state == Qt::WindowFullScreen) {
                send(sized("maximized"));
            } else {
                send(sized("restored"));
            }
        });
        QObject::connect(w, &QWindow::activeChanged, ctx, [this] {
            if (!window_) return;
            send(EncodableMap{{EncodableValue("type"), EncodableValue("focusChanged")},
                              {EncodableValue("isFocused"), EncodableValue(window_->isActive())}});
        });
    }

    // Builds an event with the window's size at the moment of the call. Without a window the event
    // still has its type, but neither width nor height.
    EncodableMap sized(const char* type) const {
        EncodableMap m{{EncodableValue("type"), EncodableValue(type)}};
        if (window_) {
            m.insert_or_assign(EncodableValue("width"), EncodableValue(double(window_->width())));
            m.insert_or_assign(EncodableValue("height"), EncodableValue(double(window_->height())));
        }
        return m;
    }

    // Width and height change one after the other; one event carries both.
    void scheduleResized() {
        if (resizePending_) return;
        resizePending_ = true;
        // A zero timeout fires once control is back in the event loop, after both signals. Going
        // from 800 x 600 to 1024 x 768 raises two signals; the second finds the flag set, and the
        // single event reads 1024 x 768 from the window.
        QTimer::singleShot(0, connections_.get(), [this] {
            // Cleared before sending, so that a size change caused by the event's receiver can
            // schedule the next event.
            resizePending_ = false;
            send(sized("resized"));
        });
    }

    void scheduleMoved() {
        if (movePending_) return;
        movePending_ = true;
        // Same merging as for sizes: a diagonal move changes x and y, and the position is read
        // only when the timer fires.
        QTimer::singleShot(0, connections_.get(), [this] {
            movePending_ = false;
            if (!window_) return;
            send(EncodableMap{{EncodableValue("type"), EncodableValue("moved")},
                              {EncodableValue("x"), EncodableValue(double(window_->x()))},
                              {EncodableValue("y"), EncodableValue(double(window_->y()))}});
        });
    }

    void send(const EncodableValue& event) {
        if (sink_) sink_->Success(event);
    }

    void handle(const MethodCall& call, std::unique_ptr<MethodResult> result) {
        const std::string& m = call.method_name();
        // Answered before the window lookup, so it works without any window. The result tells
        // whether a listener is present, not whether an event was given.
        if (m == "standInSendEvent") {
            // Lets tests push any event value, well-formed or not, through the event channel.
            if (const EncodableValue* e = argument(call, "event")) send(*e);
            result->Success(EncodableValue(sink_ != nullptr));
            return;
        }
        QWindow* w = window();
        if (!w) {
            result->Error("no_window", "The application has no top-level window");
            return;
        }
        if (m == "startWindowDrag") {
            result->Success(EncodableValue(w->startSystemMove()));
        } else if (m == "startWindowResize") {
            Qt::Edges edges;
            // A missing direction becomes 0, which no case matches, so it ends in the same error
            // as an unknown number. The edges name the side or corner that follows the pointer,
            // for instance 5 for top left.
            switch (intArgument(call, "direction").value_or(0)) {
                case 1:
                    edges = Qt::TopEdge;
                    break;
                case 2:
                    edges = Qt::BottomEdge;
                    break;
                case 3:
                    edges = Qt::LeftEdge;
                    break;
                case 4:
                    edges = Qt::RightEdge;
                    break;
                case 5:
                    edges = Qt::TopEdge | Qt::LeftEdge;
                    break;
                case 6:
                    edges = Qt::TopEdge | Qt::RightEdge;
                    break;
                case 7:
                    edges = Qt::BottomEdge | Qt::LeftEdge;
                    break;
                case 8:
                    edges = Qt::BottomEdge | Qt::RightEdge;
                    break;
                default:
                    result->Error("bad_arguments", "Unknown resize direction");
                    return;
            }
            const auto minWidth = intArgument(call, "minWidth");
            const auto minHeight = intArgument(call, "minHeight");
            // The minimum is optional and applies only when both sides are given. It is set before
            // the resize starts so that it already limits this drag, and it stays on the window
            // afterwards.
            if (minWidth && minHeight) w->setMinimumSize(QSize(int(*minWidth), int(*minHeight)));
            // Qt returns false when the platform cannot start a system resize; the caller gets
            // that answer as a normal result, not as an error.
            result->Success(EncodableValue(w->startSystemResize(edges)));
        } else if (m == "isWindowMinimized") {
            // windowStates() is a set of flags, so a window minimized from the maximized state can
            // answer true to this query and to the next one.
            result->Success(EncodableValue(bool(w->windowStates() & Qt::WindowMinimized)));
        } else if (m == "isWindowMaximized") {
            result->Success(EncodableValue(bool(w->windowStates() & Qt::WindowMaximized)));
        } else if (m == "minimizeWindow") {
            w->showMinimized();
            // True means the request was made. The window system may carry it out later, and the
            // state event reports the actual change.
            result->Success(EncodableValue(true));
        } else if (m == "maximizeWindow") {
            w->showMaximized();
            result->Success(EncodableValue(true));
        } else if (m == "restoreWindow") {
            w->showNormal();
            result->Success(EncodableValue(true));
        } else if (m == "getWindowPosition") {
            result->Success(
                EncodableValue(EncodableMap{{EncodableValue("x"), EncodableValue(double(w->x()))},
                                            {EncodableValue("y"), EncodableValue(double(w->y()))}}));
        } else if (m == "getWindowSize") {
            result->Success(EncodableValue(
                EncodableMap{{EncodableValue("width"), EncodableValue(double(w->width()))},
                             {EncodableValue("height"), EncodableValue(double(w->height()))}}));
        } else if (m == "setWindowSize") {
            const auto width = intArgument(call, "width");
            const auto height = intArgument(call, "height");
            // Zero and negative sizes are refused along with missing ones, before the window is
            // touched.
            if (!width || !height || *width <= 0 || *height <= 0) {
                result->Error("bad_arguments", "setWindowSize needs a positive width and height");
                return;
            }
            w->resize(int(*width), int(*height));
            result->Success(EncodableValue(true));
        } else if (m == "setWindowTitle") {
            const EncodableValue* title = argument(call, "title");
            // A title of another type than string gives null here and is refused like a missing
            // one; an empty string is accepted.
            const std::string* text = title ? title->getIf<std::string>() : nullptr;
            if (!text) {
                result->Error("bad_arguments", "setWindowTitle needs a title");
                return;
            }
            w->setTitle(QString::fromStdString(*text));
            result->Success(EncodableValue(true));
        } else {
            result->NotImplemented();
        }
    }

    std::unique_ptr<zv::embedder::MethodChannel> channel_;
    std::unique_ptr<zv::embedder::EventChannel> events_;
    std::unique_ptr<EventSink> sink_;
    // Turns null by itself when Qt destroys the window, which is why the event code tests it
    // before use.
    QPointer<QWindow> window_;
    // Context object of all signal connections and timers; its lifetime is the lifetime of the
    // link to the current window.
    std::unique_ptr<QObject> connections_;
    bool resizePending_ = false;
    bool movePending_ = false;
};

}  // namespace

ZV_PLUGIN_DEFINE_ABI();

extern "C" __attribute__((visibility("default"))) void PanewardPluginRegisterWithRegistrar(
    ZvPluginRegistrarRef handle) {
    auto* registrar = zv::embedder::PluginRegistrarManager::GetInstance()->GetRegistrar(handle);
    // The registrar takes ownership of the plug-in, whose channels use the registrar's messenger.
    registrar->AddPlugin(std::make_unique<PanewardPlugin>(registrar->messenger()));
}
