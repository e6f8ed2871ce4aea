/*
 * Shows one scaled integer in an editable field with plus and minus buttons beside it.
 * AdjustButton uses a timer to sort a press into a tap or a hold and reports it through its
 * Actions; AdjustableValueDisplay turns a tap into one step and a hold into a delayed series of
 * steps. Typed text is filtered on each edit and judged in commit, and values from both paths
 * leave through onValue_. New configurations come back through setConfig, while editing_ keeps
 * them from overwriting an entry in progress and lets commit act once per edit.
 */
#include "features/property_controls/presentation/widgets/adjustable_value_display.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

#include "features/property_controls/presentation/theme/control_mode_theme.h"
#include "features/property_controls/presentation/widgets/value_entry_text.h"

namespace zv {

AdjustButton::AdjustButton(bool plus, Actions actions, bool enabled, QColor color,
                           const ControlTimerFactory& timerFactory, int longPressMs, QWidget* parent)
    : QWidget(parent),
      plus_(plus),
      actions_(std::move(actions)),
      enabled_(enabled),
      color_(color),
      longPressMs_(longPressMs >= 0 ? longPressMs
                                    : QGuiApplication::styleHints()->mousePressAndHoldInterval()),
      longPress_(timerFactory()) {
    setObjectName(plus ? QStringLiteral("plusButton") : QStringLiteral("minusButton"));
    setFixedSize(30, 45);
    // Clicking a button leaves the keyboard focus in the value field, which is how leaveField can
    // still find an entry to commit.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setLook(enabled, color_);
}

// The timer's callback captures this, so it is stopped before the members go.
AdjustButton::~AdjustButton() { longPress_->stop(); }

// Takes enabled state and colour together, so that cursor, fill and icon change in the same
// repaint.
void AdjustButton::setLook(bool enabled, const QColor& color) {
    enabled_ = enabled;
    color_ = color;
    if (!enabled_) {
        hovered_ = false;
        longPress_->stop();
    }
    setCursor(enabled_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// Pressed wins over hovered. The alpha is replaced, not scaled: a half-transparent colour still
// gives a fill of 0.3 when pressed.
QColor AdjustButton::background() const {
    if (!enabled_) return Qt::transparent;
    QColor c = color_;
    if (pressed_) {
        c.setAlphaF(0.3);
    } else if (hovered_) {
        c.setAlphaF(0.15);
    } else {
        return Qt::transparent;
    }
    return c;
}

void AdjustButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), background());
    QColor icon = color_;
    // Scales the colour's own alpha, unlike the fill: 0.8 becomes 0.4.
    if (!enabled_) icon.setAlphaF(icon.alphaF() * 0.5);
    QPen pen(icon, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QPointF c = QRectF(rect()).center();
    // Half a stroke is 7.8, so in the 30 by 45 button the horizontal line runs from x 7.2 to 22.8
    // and the plus adds one from y 14.7 to 30.3.
    const qreal half = 26 * 0.3;
    p.drawLine(QPointF(c.x() - half, c.y()), QPointF(c.x() + half, c.y()));
    if (plus_) p.drawLine(QPointF(c.x(), c.y() - half), QPointF(c.x(), c.y() + half));
}

// Starts the long-press timer and leaves the choice between tap and hold open: if the timer fires
// first, holdStart runs and longPressActive_ tells the release to end the hold.
void AdjustButton::mousePressEvent(QMouseEvent* event) {
    if (!enabled_ || event->button() != Qt::LeftButton) return;
    pressed_ = true;
    longPressActive_ = false;
    longPress_->start(longPressMs_, false, [this] {
        if (!pressed_ || !enabled_) return;
        longPressActive_ = true;
        update();
        if (actions_.holdStart) actions_.holdStart();
    });
    update();
}

void AdjustButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    longPress_->stop();
    // The press state is copied and cleared before an action runs, so that a callback finds the
    // button already at rest.
    const bool wasPressed = pressed_;
    const bool wasLong = longPressActive_;
    pressed_ = false;
    longPressActive_ = false;
    update();
    if (!enabled_ || !wasPressed) return;
    if (wasLong) {
        if (actions_.holdEnd) actions_.holdEnd();
    } else if (rect().contains(event->position().toPoint())) {
        if (actions_.tap) actions_.tap();
    }
}

void AdjustButton::enterEvent(QEnterEvent*) {
    if (!enabled_) return;
    hovered_ = true;
    update();
}

void AdjustButton::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

AdjustableValueDisplay::AdjustableValueDisplay(AdjustableValueDisplayConfig config,
                                               PropertyValueCallback onValue,
                                               const ControlTimerFactory& timerFactory,
                                               AdjustableValueDisplayTimings timings, QWidget* parent)
    : QWidget(parent),
      config_(config),
      onValue_(std::move(onValue)),
      timings_(timings),
      field_(new QLineEdit(this)),
      repeatDelay_(timerFactory()),
      repeat_(timerFactory()) {
    setFixedSize(150, 45);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    field_->setObjectName(QStringLiteral("valueField"));
    field_->setAlignment(Qt::AlignCenter);
    field_->setFrame(false);
    field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field_->setText(ValueEntryText::formatScaled(config_.value, config_.decimals));
    field_->installEventFilter(this);
    const QColor color = displayColor();
    // The tap leaves the field first, so that a typed entry is committed and the step starts from
    // it: with no decimals, an increment of 1 and room in the range, typing 12 and tapping plus
    // reports 12, then 13.
    plus_ = new AdjustButton(true,
                             {[this] {
                                  leaveField();
                                  adjust(config_.increment);
                              },
                              [this] { startHold(1); }, [this] { stopHold(); }},
                             config_.isEnabled, color, timerFactory, timings_.longPressMs, this);
    minus_ = new AdjustButton(false,
                              {[this] {
                                   leaveField();
                                   adjust(-config_.increment);
                               },
                               [this] { startHold(-1); }, [this] { stopHold(); }},
                              config_.isEnabled, color, timerFactory, timings_.longPressMs, this);
    // Only the field stretches: 150 less 2 for the margins and 60 for the buttons leaves it 88
    // wide.
    layout->addWidget(field_, 1);
    layout->addWidget(plus_);
    layout->addWidget(minus_);
    // textEdited comes from user edits only, so the setText below does not call this again. The
    // first edit of an entry starts a fresh list of rejected characters.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (!editing_) rejected_.clear();
        editing_ = true;
        const QString kept = ValueEntryText::filter(typed, true);
        if (kept != typed) {
            // Read before setText, which moves the cursor to the end, and held within the shorter
            // text: position 3 becomes 2 when two characters are kept.
            const int cursor = std::min(field_->cursorPosition(), static_cast<int>(kept.size()));
            rejected_ += leftOut(typed, kept);
            field_->setText(kept);
            field_->setCursorPosition(cursor);
            emit entryNotice(ValueEntryText::leftOutNotice(rejected_, true), true);
        }
    });
    connect(field_, &QLineEdit::returnPressed, this, &AdjustableValueDisplay::commit);
    // Return emits both signals; the second commit finds editing_ already false and does nothing.
    connect(field_, &QLineEdit::editingFinished, this, &AdjustableValueDisplay::commit);
    applyLook();
}

AdjustableValueDisplay::~AdjustableValueDisplay() {
    stopHold();
    // The field loses focus while the window goes away and would commit into a half-destroyed box.
    disconnect(field_, nullptr, this, nullptr);
}

QString AdjustableValueDisplay::text() const { return field_->text(); }

// Also true during the pause before the first repeat.
bool AdjustableValueDisplay::isRepeating() const { return repeatDelay_->isActive() || repeat_->isActive(); }

void AdjustableValueDisplay::setConfig(const AdjustableValueDisplayConfig& config) {
    config_ = config;
    // Against what the field shows: a committed value the camera refused gives way to what it holds.
    const QString text = ValueEntryText::formatScaled(config_.value, config_.decimals);
    // An equal text is not written again, as setText would move the cursor and drop a selection.
    if (!editing_ && field_->text() != text) field_->setText(text);
    applyLook();
}

void AdjustableValueDisplay::applyLook() {
    const bool enabled = config_.isEnabled;
    field_->setToolTip(enabled ? QStringLiteral("From %1 to %2")
                                     .arg(ValueEntryText::formatScaled(config_.min, config_.decimals),
                                          ValueEntryText::formatScaled(config_.max, config_.decimals))
                               : QString());
    field_->setReadOnly(!enabled);
    field_->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    field_->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
    if (!enabled) editing_ = false;
    const QColor color = displayColor();
    field_->setFont(ControlModeTheme::contentStyle().font());
    // HexArgb carries the colour's alpha into the style sheet.
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                              .arg(color.name(QColor::HexArgb)));
    plus_->setLook(enabled, color);
    minus_->setLook(enabled, color);
    update();
}

// The first click starts an edit and selects the whole text, so typing replaces it; later clicks
// just place the cursor. It waits for the release because the field's own handling of a press
// would drop the selection. The event still goes on to the field.
bool AdjustableValueDisplay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && config_.isEnabled && event->type() == QEvent::MouseButtonRelease && !editing_) {
        editing_ = true;
        rejected_.clear();
        field_->selectAll();
    }
    return QWidget::eventFilter(watched, event);
}

void AdjustableValueDisplay::commit() {
    if (!editing_) return;
    // Cleared before anything is emitted or called, so a commit set off on the way returns at
    // once.
    editing_ = false;
    const QString shown = ValueEntryText::formatScaled(config_.value, config_.decimals);
    const ValueEntryText::Verdict verdict = ValueEntryText::judge(field_->text(), rejected_, config_.decimals,
                                                                  true, config_.min, config_.max, shown);
    rejected_.clear();
    // Sent even without a notice: the empty text takes back one shown earlier.
    emit entryNotice(verdict.notice.value_or(QString()), verdict.refused());
    // Without a usable value the field returns to the configured one and onValue_ is not called.
    if (!verdict.value) {
        field_->setText(shown);
        return;
    }
    // The field is written before the callback, so that a setConfig made from within it has the
    // last word.
    field_->setText(ValueEntryText::formatScaled(*verdict.value, config_.decimals));
    if (onValue_) onValue_(*verdict.value);
}

void AdjustableValueDisplay::leaveField() {
    if (!field_->hasFocus()) return;
    if (editing_) commit();
    field_->clearFocus();
}

void AdjustableValueDisplay::adjust(int delta) {
    // Steps from the text now shown: the camera's answer to the previous step may still be out.
    const auto current = ValueEntryText::parseScaled(
        field_->text(), config_.decimals, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!current) return;
    // Added as long long, since an int near its limit would overflow. From 95 a step of 10 with a
    // max of 100 gives 100. The clamp needs min to be no greater than max.
    const long long next =
        std::clamp<long long>(static_cast<long long>(*current) + delta, config_.min, config_.max);
    if (onValue_) onValue_(static_cast<int>(next));
}

// Runs once the button's long press has elapsed. With the default timings, 300 ms pass before the
// repeat timer starts with its 100 ms period. The increment is read at each step, so a new
// configuration applies during a hold.
void AdjustableValueDisplay::startHold(int direction) {
    leaveField();
    stopHold();
    repeatDelay_->start(timings_.repeatDelayMs, false, [this, direction] {
        repeat_->start(timings_.repeatIntervalMs, true,
                       [this, direction] { adjust(direction * config_.increment); });
    });
}

// Either stage may be running, so both timers are stopped.
void AdjustableValueDisplay::stopHold() {
    repeatDelay_->stop();
    repeat_->stop();
}

void AdjustableValueDisplay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(displayColor(), 1));
    // Half a pixel inwards puts the 1 px pen exactly on the outermost pixels, from 0.5 to 149.5
    // across.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace zv
