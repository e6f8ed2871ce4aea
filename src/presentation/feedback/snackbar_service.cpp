/*
 * Shows transient messages along the bottom edge of a top-level window, one at a time. The static
 * show calls pick a colour and pass the message to the window's messenger, a child widget found by
 * its object name or created on demand. The messenger queues entries; current_ holds the one on
 * screen and also tells whether the bar is busy. A single-shot timer clears it and brings up the
 * next entry, while an event filter on the window keeps the bar in place during resizes.
 */
#include "presentation/feedback/snackbar_service.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "presentation/theme/theme.h"

namespace zv {

const QColor SnackbarService::errorColor{0xD3, 0x2F, 0x2F};
const QColor SnackbarService::successColor{0x38, 0x8E, 0x3C};
const QColor SnackbarService::warningColor{0xB2, 0x6A, 0x00};

namespace {
// Serves as the object name, the key of() searches by and the id selector in the style sheet, so
// the three must stay equal.
const char* kMessengerName = "snackbar-messenger";
// Every snack bar has one look, whatever behaviour a caller asks for: inset from the window's
// edges with rounded corners, white text in the theme's font.
constexpr int kInset = 16;
constexpr int kCornerRadius = 6;
constexpr int kTextPixelSize = 15;
}  // namespace

SnackbarMessenger::SnackbarMessenger(QWidget* window) : QWidget(window) {
    setObjectName(QString::fromLatin1(kMessengerName));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("snackbar-text"));
    // Markup in a message is shown literally instead of being rendered.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(label_);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    // With an empty queue showNext() returns early, which leaves the bar hidden and current_
    // empty, so the next show() call starts at once.
    connect(timer_, &QTimer::timeout, this, [this] {
        current_.reset();
        hide();
        showNext();
    });
    // The window is not laid out around this child, so its resizes are noticed only through the
    // filter.
    window->installEventFilter(this);
    hide();
}

// Returns null for a null context, and the service then drops the message. A new messenger is
// owned by the window.
SnackbarMessenger* SnackbarMessenger::of(QWidget* context) {
    if (!context) return nullptr;
    QWidget* window = context->window();
    if (auto* existing = window->findChild<SnackbarMessenger*>(QString::fromLatin1(kMessengerName),
                                                               Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new SnackbarMessenger(window);
}

void SnackbarMessenger::show(const QString& message, const QColor& background, SnackBarBehavior behavior,
                             const std::optional<SnackBarTextStyle>& textStyle, int durationMs) {
    // Queued first even when idle, so order is kept. Three calls in a row at 2000 ms each put the
    // third message on screen after about 4000 ms.
    queue_.enqueue(Entry{message, background, behavior, textStyle, durationMs});
    if (!current_) showNext();
}

QString SnackbarMessenger::currentMessage() const { return current_ ? current_->message : QString(); }

QColor SnackbarMessenger::currentBackground() const { return current_ ? current_->background : QColor(); }

void SnackbarMessenger::showNext() {
    if (queue_.isEmpty()) return;
    current_ = queue_.dequeue();
    // Colour and font fall back separately: a style with just a font still gets white text.
    const QColor textColor =
        current_->textStyle && current_->textStyle->color ? *current_->textStyle->color : QColor(Qt::white);
    QFont font = TextStyle{kTextPixelSize, 500, Qt::white}.font();
    if (current_->textStyle && current_->textStyle->font) font = *current_->textStyle->font;
    label_->setFont(font);
    label_->setText(current_->message);
    setStyleSheet(QStringLiteral("#%1 { background-color: %2; border-radius: %3px; } QLabel { color: %4; }")
                      .arg(QString::fromLatin1(kMessengerName), current_->background.name())
                      .arg(kCornerRadius)
                      .arg(textColor.name()));
    // Comes after the font and text are set, because the height depends on how the text wraps.
    place();
    // Qualified because the five-argument show() of this class hides the inherited one.
    QWidget::show();
    raise();
    timer_->start(current_->durationMs);
}

void SnackbarMessenger::place() {
    QWidget* window = parentWidget();
    if (!window || !current_) return;
    const int margin = kInset;
    const int width = window->width() - 2 * margin;
    // At least 48 pixels high, more when the text wraps. In an 800 x 600 window a 48 pixel bar is
    // 768 wide and sits at (16, 536).
    const int height = qMax(48, layout()->heightForWidth(width));
    setGeometry(margin, window->height() - height - margin, width, height);
}

bool SnackbarMessenger::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void SnackbarService::showError(QWidget* context, const QString& message,
                                std::optional<SnackBarBehavior> behavior,
                                const std::optional<SnackBarTextStyle>& textStyle, int durationMs) {
    if (auto* m = SnackbarMessenger::of(context)) {
        m->show(message, errorColor, behavior.value_or(SnackBarBehavior::fixed), textStyle, durationMs);
    }
}

void SnackbarService::showSuccess(QWidget* context, const QString& message,
                                  std::optional<SnackBarBehavior> behavior,
                                  const std::optional<SnackBarTextStyle>& textStyle, int durationMs) {
    if (auto* m = SnackbarMessenger::of(context)) {
        m->show(message, successColor, behavior.value_or(SnackBarBehavior::fixed), textStyle, durationMs);
    }
}

void SnackbarService::showWarning(QWidget* context, const QString& message,
                                  std::optional<SnackBarBehavior> behavior,
                                  const std::optional<SnackBarTextStyle>& textStyle, int durationMs) {
    if (auto* m = SnackbarMessenger::of(context)) {
        m->show(message, warningColor, behavior.value_or(SnackBarBehavior::fixed), textStyle, durationMs);
    }
}

}  // namespace zv
