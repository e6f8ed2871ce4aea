#include "tour_player.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include "app/providers/developer_mode_provider.h"
#include "app/windowing/di/providers/windowing_providers.h"
#include "core/di/provider_container.h"
#include "core/utils/app_logger.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/presentation/providers/capture_tool_event_notifier.h"
#include "features/capture_tools/presentation/providers/image_capture_notifier.h"
#include "features/firmware_management/di/firmware_writes_provider.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/main_camera/presentation/providers/cross_feature_camera_options_provider.h"
#include "features/main_camera/presentation/services/local_camera_selection_dialog_service.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv::tour {

namespace {

// Set once the window's close path started without a quit or signal step asking for it at that moment
// (a termination signal, or a close a step pressed that went on only later): every wait ends at once
// and no further step is played, since the program is on its way out.
bool gTourStopping = false;

// Keeps the event loop turning until `done` holds or the time is up (or the program is closing).
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    const bool ended = QTest::qWaitFor([&] { return gTourStopping || done(); }, timeoutMs);
    return ended && done();
}

// Lets pending layouts, paints and deferred deletions happen.
void settle(int ms = 200) { QTest::qWait(ms); }

// The widgets a user could reach: the main window first, then other visible top-level windows
// (menus, pop-ups).
QList<QWidget*> roots(QWidget* window) {
    QList<QWidget*> list;
    if (window) list << window;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != window && w->isVisible()) list << w;
    }
    return list;
}

bool showsText(QWidget* w, const QString& text);

// A target written "scope[text]>name" is the widget named `name` inside the first visible widget
// named `scope` that shows `text` (one row of many alike, such as one property's plus button);
// "scope[text]" is that scope widget itself.
struct ScopedName {
    QString scope;
    QString text;
    QString name;
};

std::optional<ScopedName> scopedName(const QString& target) {
    static const QRegularExpression pattern(QStringLiteral("^([^\\[>]+)\\[([^\\]]+)\\](?:>(.+))?$"));
    const auto match = pattern.match(target);
    if (!match.hasMatch()) return std::nullopt;
    // Without ">name" the target is the scope widget itself.
    const QString name = match.captured(3).isEmpty() ? match.captured(1) : match.captured(3);
    return ScopedName{match.captured(1), match.captured(2), name};
}

QList<QWidget*> searchRoots(QWidget* window, const QString& target, QString* name) {
    const auto scoped = scopedName(target);
    *name = scoped ? scoped->name : target;
    if (!scoped) return roots(window);
    QList<QWidget*> scopes;
    for (QWidget* root : roots(window)) {
        for (QWidget* w : root->findChildren<QWidget*>(scoped->scope)) {
            if (w->isVisible() && showsText(w, scoped->text)) scopes << w;
        }
    }
    return scopes;
}

QWidget* findVisible(QWidget* window, const QString& target, bool needEnabled) {
    QString name;
    for (QWidget* root : searchRoots(window, target, &name)) {
        QList<QWidget*> candidates = root->findChildren<QWidget*>(name);
        if (root->objectName() == name) candidates.prepend(root);
        for (QWidget* w : candidates) {
            if (w->isVisible() && (!needEnabled || w->isEnabled())) return w;
        }
    }
    return nullptr;
}

// Why a named widget cannot be used right now, for the failure message.
QString whyNotUsable(QWidget* window, const QString& target) {
    QString name;
    const QList<QWidget*> searched = searchRoots(window, target, &name);
    if (const auto scoped = scopedName(target); scoped && searched.isEmpty())
        return QStringLiteral("no visible \"%1\" shows \"%2\"").arg(scoped->scope, scoped->text);
    for (QWidget* root : searched) {
        const QList<QWidget*> found = root->findChildren<QWidget*>(name);
        for (QWidget* w : found) {
            if (w->isVisible()) return QStringLiteral("widget \"%1\" is disabled").arg(name);
        }
        if (!found.isEmpty()) return QStringLiteral("widget \"%1\" is not visible").arg(name);
    }
    return QStringLiteral("no widget named \"%1\"").arg(name);
}

QString shownText(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
    if (auto* edit = qobject_cast<QTextEdit*>(w)) return edit->toPlainText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return plain->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    // The rows of an open themed drop-down paint their text themselves.
    if (auto* row = qobject_cast<DropdownMenuItem*>(w)) return row->text();
    if (auto* dropdown = qobject_cast<ThemedDropdown*>(w)) return dropdown->displayText();
    return {};
}

// Whether the widget, or a visible text-bearing widget inside it, shows `text`.
bool showsText(QWidget* w, const QString& text) {
    if (shownText(w).contains(text)) return true;
    for (QWidget* child : w->findChildren<QWidget*>()) {
        if (child->isVisible() && shownText(child).contains(text)) return true;
    }
    return false;
}

// Whether the widget, or a visible text-bearing widget inside it, shows a percentage alone ("45%")
// of at least `least`. A figure that moves on, as a flash's progress, may pass any one value between
// two looks of a wait on a busy machine.
bool showsPercentOf(QWidget* w, int least) {
    static const QRegularExpression percent(QStringLiteral("^\\s*([0-9]{1,3})\\s*%\\s*$"));
    auto atLeast = [&](QWidget* shown) {
        const auto match = percent.match(shownText(shown));
        return match.hasMatch() && match.captured(1).toInt() >= least;
    };
    if (atLeast(w)) return true;
    for (QWidget* child : w->findChildren<QWidget*>()) {
        if (child->isVisible() && atLeast(child)) return true;
    }
    return false;
}

// The part of the widget (in its own coordinates) that no ancestor clips away.
QRect unclippedPart(QWidget* w, QWidget* top) {
    const QPoint origin = w->mapTo(top, QPoint(0, 0));
    QRect part(origin, w->size());
    for (QWidget* a = w->parentWidget(); a && a != top; a = a->parentWidget())
        part &= QRect(a->mapTo(top, QPoint(0, 0)), a->size());
    part &= top->rect();
    return part.translated(-origin);
}

QString describe(QWidget* w) {
    if (!w) return QStringLiteral("nothing");
    const QString name = w->objectName();
    return name.isEmpty() ? QStringLiteral("a %1").arg(QString::fromLatin1(w->metaObject()->className()))
                          : QStringLiteral("\"%1\"").arg(name);
}

bool isInside(QWidget* w, QWidget* ancestor) {
    for (; w; w = w->parentWidget()) {
        if (w == ancestor) return true;
    }
    return false;
}

QWidget* keyTarget(QWidget* window) {
    // A pop-up that has just closed (a combo box's list) may still hold the focus while hidden; the
    // keys then go where a user's would, to the window's own focus.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->isVisible()) return focus;
    // Without a window manager the window may never become active; the widget that holds its
    // focus (a field just clicked) still takes the keys.
    if (window && window->focusWidget() && window->focusWidget()->isVisible()) return window->focusWidget();
    if (QWidget* active = QApplication::activeWindow()) return active;
    return window;
}

// The selection queues behind any other change of the main camera; done is set once it ran.
QCoro::Task<void> selectAndMark(CameraInformationNotifier* camera, QString id, std::shared_ptr<bool> done) {
    auto selection = camera->selectCamera(id);
    co_await std::move(selection);
    *done = true;
}

}  // namespace

Player::Player(QWidget& window, ProviderContainer& container, QList<Step> steps, PlayerOptions options,
               QObject* parent)
    : QObject(parent),
      window_(&window),
      container_(container),
      steps_(std::move(steps)),
      options_(std::move(options)) {
    auto& windowState = container_.read(windowStateNotifierProvider);
    connect(&windowState, &NotifierBase::changed, this, [this] { onWindowState(); });
}

void Player::onWindowState() {
    if (closeStarted_ || !container_.read(windowStateNotifierProvider).state().isClosing) return;
    closeStarted_ = true;
    if (closeRequested_) return;
    gTourStopping = true;
    // The title bar's close a step pressed, going on after a question before it went away by itself:
    // the tour's own close, which ends the run as a quit step does.
    if (closeClicked_) {
        closedAfterClick_ = true;
        return;
    }
    stoppedBySignal_ = true;
}

void Player::start() {
    QTimer::singleShot(0, this, [this] { play(); });
}

void Player::play() {
    bool quitAsked = false;
    for (int i = 0; i < steps_.size() && !stoppedBySignal_ && !closedAfterClick_; ++i) {
        const Step& step = steps_[i];
        current_ = i;
        if (!window_) {
            failure_ = QStringLiteral("step %1 \"%2\": the main window is gone").arg(i + 1).arg(step.text);
            break;
        }
        // In the program's own log too, beside what the step makes the program do.
        devLogInfo(QStringLiteral("Tour step %1: %2").arg(i + 1).arg(step.text),
                   QStringLiteral("MainWindowTour"));
        if (step.kind != StepKind::logged) logMark_ = logEnd();
        const QString why = run(step);
        // A step cut short by the program's closing did not fail: the run just ends here.
        if (stoppedBySignal_ || closedAfterClick_) break;
        if (!why.isEmpty()) {
            failure_ = QStringLiteral("step %1 \"%2\": %3").arg(i + 1).arg(step.text, why);
            break;
        }
        if (step.kind == StepKind::quit || step.kind == StepKind::signal) {
            quitAsked = true;
            break;
        }
    }
    completed_ = failure_.isEmpty() && !stoppedBySignal_;
    // Every run ends through the window's close path, so the exit clean-up runs.
    if (!quitAsked && !closeStarted_ && window_) {
        // Dialogs a failed step left open would cover the close button, and the close path would
        // never run: they go first.
        if (!failure_.isEmpty() && RootNavigator::closeAllRoutes(window_) > 0) settle();
        const QString why = requestClose();
        if (!why.isEmpty()) {
            if (failure_.isEmpty()) failure_ = QStringLiteral("closing after the last step: ") + why;
            // The close path must run all the same, or nothing after it can be checked.
            if (!closeStarted_) window_->close();
        }
    }
    QTimer::singleShot(options_.quitTimeoutMs, qApp, [this] {
        if (failure_.isEmpty()) {
            failure_ =
                QStringLiteral("the run did not end within %1 ms of the close").arg(options_.quitTimeoutMs);
        }
        QCoreApplication::exit(1);
    });
}

QString Player::run(const Step& step) {
    switch (step.kind) {
        case StepKind::tab:
            return runTab(step);
        case StepKind::developer:
            return runDeveloper(step);
        case StepKind::click:
            if (step.target == QLatin1String("window-close-button")) closeClicked_ = true;
            return runClick(step.target, QPoint(step.dx, step.dy));
        case StepKind::type:
            return runType(step);
        case StepKind::key:
            return runKey(step);
        case StepKind::wait:
            // Ends early only when the program is closing.
            Q_UNUSED(QTest::qWaitFor([] { return gTourStopping; }, step.ms));
            return {};
        case StepKind::until:
            return runUntil(step);
        case StepKind::gone:
            return runGone(step);
        case StepKind::percent:
            return runPercent(step);
        case StepKind::usable:
            return runUsable(step);
        case StepKind::shot:
            return runShot(step);
        case StepKind::quit:
            return requestClose();
        case StepKind::select:
            return runSelect(step);
        case StepKind::pick:
            return runPick(step);
        case StepKind::scroll:
            return runScroll(step);
        case StepKind::capture:
            return runCapture(step);
        case StepKind::format:
            return runFormat(step);
        case StepKind::hover:
            return runHover(step);
        case StepKind::wheel:
            return runWheel(step);
        case StepKind::drag:
            return runDrag(step);
        case StepKind::saved:
            return runSaved(step);
        case StepKind::signal:
            return runSignal(step);
        case StepKind::fixture:
            return runFixture(step);
        case StepKind::grid:
            return runGrid(step);
        case StepKind::answered:
            return runAnswered(step);
        case StepKind::stub:
            return runStub(step);
        case StepKind::show:
            return runShowCameraSelection();
        case StepKind::refresh:
            return runRefreshVersionCheck();
        case StepKind::peers:
            return runPeers(step);
        case StepKind::recording:
            return runRecording(step);
        case StepKind::snapshot:
            return runSnapshot(step);
        case StepKind::swap:
            return swapInHome(step, QDir::homePath());
        case StepKind::firmware:
            return runFirmware(step);
        case StepKind::logged:
            return runLogged(step);
    }
    return QStringLiteral("unknown step");
}

QString Player::runPeers(const Step& step) {
    if (step.target == QStringLiteral("start")) {
        if (!options_.startBralixPeer)
            return QStringLiteral("the tour has no simulated Bralix cameras to start");
        return options_.startBralixPeer();
    }
    if (!options_.stopBralixPeer) return QStringLiteral("the tour has no simulated Bralix cameras to stop");
    return options_.stopBralixPeer();
}

qint64 Player::logEnd() {
    auto& logger = AppLogger::instance();
    logger.flushNow();
    const auto path = logger.currentLogFilePath();
    return path ? QFileInfo(*path).size() : 0;
}

QString Player::runLogged(const Step& step) {
    const auto path = AppLogger::instance().currentLogFilePath();
    if (!path) return QStringLiteral("the application log has no file");
    const QByteArray text = step.value.toUtf8();
    auto found = [&] {
        QFile log(*path);
        if (logEnd() < logMark_ || !log.open(QIODevice::ReadOnly)) return false;
        log.seek(logMark_);
        // The program's lines, not the tour's own (which name the text in their steps).
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (line.contains(text) && !line.contains(" | MainWindowTour ")) return true;
        }
        return false;
    };
    if (waitFor(found, options_.untilTimeoutMs)) return {};
    return QStringLiteral("app.log has no line holding \"%1\" within %2 ms")
        .arg(step.value)
        .arg(options_.untilTimeoutMs);
}

QString Player::runSignal(const Step& step) {
    // As a service manager stops the program: the program's own handler starts the close path.
    closeRequested_ = true;
    if (::kill(::getpid(), step.index) != 0) return QStringLiteral("cannot send the signal");
    if (!waitFor([this] { return closeStarted_; }, options_.findTimeoutMs)) {
        return QStringLiteral("the signal did not start the window's close path within %1 ms")
            .arg(options_.findTimeoutMs);
    }
    return {};
}

QString Player::runShowCameraSelection() {
    // The start-up flow itself, as half a second after the window first showed; it ends when the
    // dialog it shows closes, which a later step (or quit) does.
    auto flow = LocalCameraSelectionDialogService::showAtStartupIfNeeded(window_, &container_);
    Q_UNUSED(flow);
    settle();
    return {};
}

QString Player::runTab(const Step& step) { return runClick(QStringLiteral("tab-button-") + step.target); }

QString Player::aimOnce(const QString& name, Aim& aim) {
    QWidget* target = findVisible(window_, name, true);
    if (!target) return whyNotUsable(window_, name);
    // Aimed at the middle of the part in view; it lands on whatever is on top there, as a real
    // pointer would.
    aim.top = target->window();
    QRegion inView = target->visibleRegion();
    // A widget its own children cover whole (a picture under its layers) is still in view where
    // no ancestor clips it; the pointer then lands on the child on top, inside it.
    if (inView.isEmpty()) inView = unclippedPart(target, aim.top);
    if (inView.isEmpty())
        return QStringLiteral("widget \"%1\" is out of view (scrolled away or clipped)").arg(name);
    QPoint point = target->rect().center();
    if (!inView.contains(point)) point = inView.boundingRect().center();
    point += aim.offset;
    aim.inTop = target->mapTo(aim.top, point);
    aim.hit = aim.top->childAt(aim.inTop);
    if (!aim.hit) aim.hit = aim.top;
    if (!isInside(aim.hit, target)) {
        return QStringLiteral("widget \"%1\" is covered by %2").arg(name, describe(aim.hit));
    }
    return {};
}

QString Player::aimAt(const QString& name, Aim& aim) {
    // A widget may become usable a moment later (enabled once loaded, uncovered once a snack bar
    // has gone), so the aim is tried again until the limit; then the last reason is the answer.
    QString why;
    const bool aimed = waitFor(
        [&] {
            why = aimOnce(name, aim);
            return why.isEmpty();
        },
        options_.findTimeoutMs);
    return aimed ? QString() : why + QStringLiteral(" within %1 ms").arg(options_.findTimeoutMs);
}

QString Player::deliver(const QString& what, const std::function<void()>& input) {
    // Input that opens a menu or dialog with a loop of its own would not return until that closes.
    // A watchdog closes it after the limit so the run goes on and names the step.
    bool stuck = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&stuck] {
        stuck = true;
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    watchdog.start(options_.findTimeoutMs);
    input();
    watchdog.stop();
    if (stuck) {
        return QStringLiteral("%1 did not return within %2 ms (it waited in a loop of its own, closed now)")
            .arg(what)
            .arg(options_.findTimeoutMs);
    }
    settle();
    return {};
}

QString Player::runClick(const QString& name, QPoint offset) {
    Aim aim;
    aim.offset = offset;
    const QString why = aimAt(name, aim);
    if (!why.isEmpty()) return why;
    return deliver(QStringLiteral("the click on \"%1\"").arg(name), [&] {
        QTest::mouseClick(aim.hit, Qt::LeftButton, Qt::NoModifier, aim.hit->mapFrom(aim.top, aim.inTop));
    });
}

QString Player::runHover(const Step& step) {
    Aim aim;
    const QString why = aimAt(step.target, aim);
    if (!why.isEmpty()) return why;
    QWindow* handle = aim.top->windowHandle();
    if (!handle) return QStringLiteral("the window of \"%1\" is not shown").arg(step.target);
    // Through the window system's input path, so enter and move events reach the widget under the
    // pointer as they would from a mouse; moved in from a few pixels away so it is a real move.
    QTest::mouseMove(handle, aim.inTop - QPoint(4, 4));
    QTest::mouseMove(handle, aim.inTop);
    settle();
    if (!step.hasValue) return {};
    // With a text the pointer keeps moving until the widget shows it, as a user would wiggle the
    // mouse to bring back controls that hide after a while.
    int nudge = 0;
    const bool shown = waitFor(
        [&] {
            QWidget* found = findVisible(window_, step.target, false);
            if (found && showsText(found, step.value)) return true;
            nudge = 4 - nudge;
            QTest::mouseMove(handle, aim.inTop - QPoint(nudge, 0));
            return false;
        },
        options_.untilTimeoutMs);
    return shown ? QString()
                 : QStringLiteral("widget \"%1\" does not show \"%2\" under the pointer within %3 ms")
                       .arg(step.target, step.value)
                       .arg(options_.untilTimeoutMs);
}

QString Player::runWheel(const Step& step) {
    Aim aim;
    const QString why = aimAt(step.target, aim);
    if (!why.isEmpty()) return why;
    // One event per notch. Qt hands an ignored wheel event on to the parents only when it came from
    // the window system, so the step does that itself, as a mouse's would go.
    const QPointF global = aim.top->mapToGlobal(aim.inTop);
    const int notch = step.dy > 0 ? 120 : -120;
    for (int i = 0; i < std::abs(step.dy); ++i) {
        for (QWidget* w = aim.hit; w; w = w->parentWidget()) {
            QWheelEvent wheel(QPointF(w->mapFrom(aim.top, aim.inTop)), global, QPoint(), QPoint(0, notch),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w, &wheel);
            if (wheel.isAccepted() || w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation)) break;
        }
        QTest::qWait(30);
    }
    settle();
    return {};
}

QString Player::runDrag(const Step& step) {
    Aim aim;
    const QString why = aimAt(step.target, aim);
    if (!why.isEmpty()) return why;
    QWindow* handle = aim.top->windowHandle();
    if (!handle) return QStringLiteral("the window of \"%1\" is not shown").arg(step.target);
    // Pressed, moved in small steps and released through the window system's input path, so the
    // pressed widget keeps the pointer for the whole drag.
    constexpr int kMoves = 10;
    QTest::mouseMove(handle, aim.inTop);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, aim.inTop);
    for (int i = 1; i <= kMoves; ++i) {
        QTest::mouseMove(handle, aim.inTop + QPoint(step.dx * i / kMoves, step.dy * i / kMoves), 15);
    }
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, aim.inTop + QPoint(step.dx, step.dy));
    settle();
    return {};
}

QString Player::runScroll(const Step& step) {
    QWidget* target = nullptr;
    waitFor([&] { return (target = findVisible(window_, step.target, false)) != nullptr; },
            options_.findTimeoutMs);
    if (!target)
        return whyNotUsable(window_, step.target) +
               QStringLiteral(" within %1 ms").arg(options_.findTimeoutMs);
    // Wheel turns over each area holding the widget, innermost first (a list inside a scrolled
    // column, then the column), as a user would give them, until the widget's top is at the top
    // of the area (less than a turn below it) or the area can go no further.
    bool scrolled = false;
    for (QWidget* p = target->parentWidget(); p; p = p->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(p);
        if (!area) continue;
        scrolled = true;
        QWidget* viewport = area->viewport();
        const QScrollBar* bar = area->verticalScrollBar();
        const QPoint at = viewport->rect().center();
        auto turn = [&](int delta) {
            QWheelEvent wheel(QPointF(at), QPointF(viewport->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        };
        auto top = [&] { return target->mapTo(viewport, QPoint(0, 0)).y(); };
        for (int i = 0; i < 500 && top() > 0 && bar->value() < bar->maximum(); ++i) turn(-120);
        for (int i = 0; i < 500 && top() < 0 && bar->value() > bar->minimum(); ++i) turn(120);
    }
    if (!scrolled) return QStringLiteral("widget \"%1\" is not inside a scrolling area").arg(step.target);
    settle();
    return {};
}

QString Player::runType(const Step& step) {
    const QString why = runClick(step.target);
    if (!why.isEmpty()) return why;
    QWidget* target = keyTarget(window_);
    // Replaces what the field holds, as selecting all and typing would.
    return deliver(QStringLiteral("typing into \"%1\"").arg(step.target), [&] {
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(target, step.value);
    });
}

QString Player::runKey(const Step& step) {
    const QKeySequence seq = QKeySequence::fromString(step.target, QKeySequence::PortableText);
    return deliver(QStringLiteral("the key \"%1\"").arg(step.target), [&] {
        for (int i = 0; i < seq.count(); ++i) {
            const QKeyCombination combo = seq[i];
            QTest::keyClick(keyTarget(window_), combo.key(), combo.keyboardModifiers());
        }
    });
}

QString Player::runDeveloper(const Step& step) {
    const QStringList& keys =
        step.on ? DeveloperModeNotifier::enableSequence : DeveloperModeNotifier::resetSequence;
    QWidget* target = keyTarget(window_);
    // Ctrl held down through the whole sequence.
    QTest::keyPress(target, Qt::Key_Control, Qt::ControlModifier);
    for (const QString& k : keys) {
        const Qt::Key key = QKeySequence::fromString(k, QKeySequence::PortableText)[0].key();
        QTest::keyClick(target, key, Qt::ControlModifier);
    }
    QTest::keyRelease(target, Qt::Key_Control, Qt::NoModifier);
    auto& developer = container_.read(developerModeProvider);
    if (!waitFor([&] { return developer.state().isEnabled == step.on; }, options_.findTimeoutMs)) {
        return QStringLiteral("developer mode is still %1 after the key sequence")
            .arg(step.on ? QStringLiteral("off") : QStringLiteral("on"));
    }
    settle();
    return {};
}

QString Player::runUntil(const Step& step) {
    QWidget* found = nullptr;
    const bool ok = waitFor(
        [&] {
            found = findVisible(window_, step.target, false);
            return found && (!step.hasValue || showsText(found, step.value));
        },
        options_.untilTimeoutMs);
    if (ok) return {};
    if (!found)
        return whyNotUsable(window_, step.target) +
               QStringLiteral(" within %1 ms").arg(options_.untilTimeoutMs);
    return QStringLiteral("widget \"%1\" does not show \"%2\" within %3 ms (it shows \"%4\")")
        .arg(step.target, step.value)
        .arg(options_.untilTimeoutMs)
        .arg(shownText(found));
}

QString Player::runGone(const Step& step) {
    if (waitFor([&] { return findVisible(window_, step.target, false) == nullptr; }, options_.untilTimeoutMs))
        return {};
    return QStringLiteral("widget \"%1\" still shows after %2 ms")
        .arg(step.target)
        .arg(options_.untilTimeoutMs);
}

QString Player::runPercent(const Step& step) {
    QWidget* found = nullptr;
    const bool ok = waitFor(
        [&] {
            found = findVisible(window_, step.target, false);
            return found && showsPercentOf(found, step.index);
        },
        options_.untilTimeoutMs);
    if (ok) return {};
    if (!found)
        return whyNotUsable(window_, step.target) +
               QStringLiteral(" within %1 ms").arg(options_.untilTimeoutMs);
    return QStringLiteral(
               "widget \"%1\" does not show a percentage of at least %2 within %3 ms (it shows \"%4\")")
        .arg(step.target)
        .arg(step.index)
        .arg(options_.untilTimeoutMs)
        .arg(shownText(found));
}

QString Player::runUsable(const Step& step) {
    if (waitFor([&] { return findVisible(window_, step.target, true) != nullptr; }, options_.untilTimeoutMs))
        return {};
    return whyNotUsable(window_, step.target) + QStringLiteral(" within %1 ms").arg(options_.untilTimeoutMs);
}

QString Player::runSelect(const Step& step) {
    // Chosen through the main camera selection itself, not through one panel's drop-down: the
    // step keeps working whichever panel shows the choice.
    auto& options = container_.read(crossFeatureCameraOptionsProvider);
    const WatchToken keepScanning = options.watch();
    auto isListed = [&] {
        for (const auto& option : options.state()) {
            if (option.id == step.target) return true;
        }
        return false;
    };
    if (!waitFor(isListed, options_.untilTimeoutMs)) {
        return QStringLiteral("no camera \"%1\" is listed within %2 ms")
            .arg(step.target)
            .arg(options_.untilTimeoutMs);
    }
    auto done = std::make_shared<bool>(false);
    auto selection = selectAndMark(&container_.read(cameraInformationNotifierProvider), step.target, done);
    // A failed selection ends the step too: the scene looks at what the window shows then.
    if (!waitFor([&] { return *done; }, options_.untilTimeoutMs))
        return QStringLiteral("the selection did not end within %1 ms").arg(options_.untilTimeoutMs);
    settle();
    return {};
}

QString Player::runPick(const Step& step) {
    // Lists are often rebuilt while their content loads, so the list and its row are looked up
    // again on each try and clicked in the same turn of the event loop, never across a wait.
    QPointer<QAbstractItemView> view;
    QModelIndex row;
    auto findRow = [&] {
        view = qobject_cast<QAbstractItemView*>(findVisible(window_, step.target, true));
        row = {};
        if (!view || !view->model()) return false;
        const auto* model = view->model();
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
            const QModelIndex index = model->index(r, 0, view->rootIndex());
            if (index.data(Qt::DisplayRole).toString() == step.value) {
                row = index;
                return true;
            }
        }
        return false;
    };
    if (!waitFor(findRow, options_.findTimeoutMs)) {
        if (!findVisible(window_, step.target, true))
            return whyNotUsable(window_, step.target) +
                   QStringLiteral(" within %1 ms").arg(options_.findTimeoutMs);
        if (!view) return QStringLiteral("widget \"%1\" is not a list").arg(step.target);
        return QStringLiteral("list \"%1\" has no row \"%2\" within %3 ms")
            .arg(step.target, step.value)
            .arg(options_.findTimeoutMs);
    }
    view->scrollTo(row);
    const QRect rect = view->visualRect(row).intersected(view->viewport()->rect());
    if (rect.isEmpty())
        return QStringLiteral("row \"%1\" of \"%2\" is out of view").arg(step.value, step.target);
    // Clicked where it is, so whatever covers it gets the click as it would from a user.
    QWidget* top = view->window();
    const QPoint inTop = view->viewport()->mapTo(top, rect.center());
    QWidget* hit = top->childAt(inTop);
    if (!hit || !isInside(hit, view)) {
        return QStringLiteral("row \"%1\" of \"%2\" is covered by %3")
            .arg(step.value, step.target, describe(hit));
    }
    QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFrom(top, inTop));
    settle();
    return {};
}

QString Player::runCapture(const Step&) {
    // The capture button's own call; the saved path goes to standard output.
    auto& capture = container_.read(imageCaptureProvider);
    auto& events = container_.read(captureToolEventProvider);
    if (!waitFor([&] { return !capture.state().isLoading(); }, options_.untilTimeoutMs))
        return QStringLiteral("the media folder was not known within %1 ms").arg(options_.untilTimeoutMs);
    if (!capture.state().value)
        return QStringLiteral("no media folder: ") + capture.state().error.value_or(QString());
    const auto before = events.state();
    auto snapshot = capture.takeSnapshot();
    if (!waitFor([&] { return events.state() != before; }, options_.untilTimeoutMs))
        return QStringLiteral("the snapshot did not end within %1 ms").arg(options_.untilTimeoutMs);
    const auto event = events.state();
    if (event->kind != CaptureToolEvent::Kind::snapshotSaved) return event->text;
    std::printf("main_window_tour: snapshot saved: %s\n", qPrintable(event->text));
    std::fflush(stdout);
    settle();
    return {};
}

QString Player::runShot(const Step& step) {
    if (options_.shotsDir.isEmpty()) return QStringLiteral("no --shots folder given");
    QDir dir(options_.shotsDir);
    if (!dir.mkpath(QStringLiteral("."))) return QStringLiteral("cannot create %1").arg(options_.shotsDir);
    settle(300);
    const QString path = dir.filePath(step.target + QStringLiteral(".png"));
    // The window with everything inside it: in-window dialogs and snack bars are its children.
    QPixmap picture = window_->grab();
    // Menus and other pop-ups are windows of their own; they are drawn where they stand over it,
    // oldest first, as the screen shows them.
    QPainter painter(&picture);
    const QPoint origin = window_->mapToGlobal(QPoint(0, 0));
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w == window_ || !w->isVisible() || (type != Qt::Popup && type != Qt::ToolTip)) continue;
        painter.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - origin, w->grab());
    }
    painter.end();
    if (!picture.save(path)) return QStringLiteral("cannot write %1").arg(path);
    return {};
}

QString Player::requestClose() {
    closeRequested_ = true;
    // A firmware update's dialog stays while its image is being written (closing it would let go of
    // the update): the window system's close request, which no dialog covers, closes then, as a
    // user's click on the frame's close does.
    bool writingUnderDialog = false;
    if (window_ && !container_.read(firmwareWritesInProgressProvider).isEmpty()) {
        for (const NavigatorRoute* route : window_->findChildren<NavigatorRoute*>()) {
            if (route->isOpen()) writingUnderDialog = true;
        }
    }
    // Dialogs still open (the start-up camera dialog, one a scene left up) would cover the title
    // bar's close button: they are closed first, as their own close buttons would.
    if (!writingUnderDialog && window_ && RootNavigator::closeAllRoutes(window_) > 0) settle();
    // The close button of the window's title bar, as a user ends the program; without one, the
    // window system's close request.
    QWidget* close =
        writingUnderDialog ? nullptr : findVisible(window_, QStringLiteral("window-close-button"), true);
    if (close) {
        const QString why = runClick(close->objectName());
        if (!why.isEmpty()) return why;
    } else {
        window_->close();
        settle();
    }
    // Asked because a firmware image is being written: the tour's close goes on.
    if (findVisible(window_, QStringLiteral("closeDuringFlashCloseButton"), true))
        return runClick(QStringLiteral("closeDuringFlashCloseButton"));
    return {};
}

}  // namespace zv::tour
