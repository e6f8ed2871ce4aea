/*
 * Shows a property value in a small bordered box and lets the user type a new whole number. Typed
 * text is filtered at once, but it is judged against the range and sent only on Enter or when
 * editing finishes. The editing_ flag ties these steps together: while it is set, setConfig leaves
 * the text alone, and commit does nothing without it.
 */
#include "features/property_controls/presentation/widgets/property_value_display.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include "features/property_controls/presentation/theme/control_mode_theme.h"
#include "features/property_controls/presentation/widgets/value_entry_text.h"

namespace zv {

// Walks both strings once, which works only when kept is typed with some characters removed and
// the order unchanged. Typed 1a2 and kept 12 give a.
QString leftOut(const QString& typed, const QString& kept) {
    QString dropped;
    qsizetype k = 0;
    for (const QChar c : typed) {
        if (k < kept.size() && kept.at(k) == c) {
            ++k;
        } else {
            dropped += c;
        }
    }
    return dropped;
}

QColor valueDisplayColor(const std::optional<QColor>& color, bool isEnabled) {
    if (color) return *color;
    return isEnabled ? ControlModeTheme::enabledTint : AppTheme::disabledWhite;
}

PropertyValueDisplay::PropertyValueDisplay(ValueDisplayConfig config, PropertyValueCallback onValue,
                                           QWidget* parent)
    : QWidget(parent), config_(std::move(config)), onValue_(std::move(onValue)), field_(new QLineEdit(this)) {
    setFixedSize(75, 45);
    auto* layout = new QHBoxLayout(this);
    // The margin keeps the field off the one-pixel border that paintEvent draws.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(field_);
    field_->setObjectName(QStringLiteral("valueField"));
    field_->setAlignment(Qt::AlignCenter);
    field_->setFrame(false);
    field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field_->setText(config_.text);
    field_->installEventFilter(this);
    // textEdited fires for user edits only, so the setText below does not re-enter this handler.
    // Starting the edit here covers typing after the field got focus without a click.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (!editing_) startEditing();
        const QString kept = ValueEntryText::filter(typed, false);
        if (kept != typed) {
            // Read before setText, which moves the cursor to the end, and limited to the length of
            // the shorter text.
            const int cursor = std::min(field_->cursorPosition(), static_cast<int>(kept.size()));
            rejected_ += leftOut(typed, kept);
            field_->setText(kept);
            field_->setCursorPosition(cursor);
            emit entryNotice(ValueEntryText::leftOutNotice(rejected_, false), true);
        }
    });
    connect(field_, &QLineEdit::returnPressed, this, &PropertyValueDisplay::commit);
    // Enter raises both signals; the second commit finds editing_ cleared and returns.
    connect(field_, &QLineEdit::editingFinished, this, &PropertyValueDisplay::commit);
    applyLook();
}

PropertyValueDisplay::~PropertyValueDisplay() {
    // The field loses focus while the window goes away and would commit into a half-destroyed box.
    disconnect(field_, nullptr, this, nullptr);
}

QString PropertyValueDisplay::text() const { return field_->text(); }

void PropertyValueDisplay::setConfig(ValueDisplayConfig config) {
    config_ = std::move(config);
    // Against what the box shows, not the last text it was given: a committed value the camera
    // refused gives way to what it holds, even when that is the value shown before.
    if (!editing_ && field_->text() != config_.text) field_->setText(config_.text);
    applyLook();
}

void PropertyValueDisplay::applyLook() {
    const bool enabled = config_.isEnabled;
    field_->setToolTip(
        enabled ? QStringLiteral("Whole number from %1 to %2").arg(config_.min).arg(config_.max) : QString());
    field_->setReadOnly(!enabled);
    field_->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    field_->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
    // Turning disabled drops an edit in progress, so a later commit sends nothing.
    if (!enabled) editing_ = false;
    const QColor color = displayColor();
    QFont font = ControlModeTheme::contentStyle().font();
    field_->setFont(font);
    // HexArgb keeps the colour's alpha, which the default name format would lose.
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                              .arg(color.name(QColor::HexArgb)));
    update();
}

bool PropertyValueDisplay::eventFilter(QObject* watched, QEvent* event) {
    // Only the click that starts an edit selects the whole text; later clicks can place the
    // cursor. It waits for the release because the field's own press handling would clear the
    // selection.
    if (watched == field_ && config_.isEnabled && event->type() == QEvent::MouseButtonRelease && !editing_) {
        startEditing();
        field_->selectAll();
    }
    return QWidget::eventFilter(watched, event);
}

void PropertyValueDisplay::startEditing() {
    editing_ = true;
    rejected_.clear();
}

void PropertyValueDisplay::commit() {
    if (!editing_) return;
    editing_ = false;
    const ValueEntryText::Verdict verdict = ValueEntryText::judge(
        field_->text(), rejected_, std::nullopt, false, config_.min, config_.max, config_.text);
    // Cleared only after judge has used it for the notice.
    rejected_.clear();
    emit entryNotice(verdict.notice.value_or(QString()), verdict.refused());
    if (!verdict.value) {
        field_->setText(config_.text);
        return;
    }
    // Set before the callback, so a setConfig made from inside it has the last word on the text.
    field_->setText(QString::number(*verdict.value));
    if (onValue_) onValue_(*verdict.value);
}

void PropertyValueDisplay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(displayColor(), 1));
    // The half-pixel inset keeps the border inside the box: 75 by 45 is drawn from 0.5, 0.5 to
    // 74.5, 44.5.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace zv
