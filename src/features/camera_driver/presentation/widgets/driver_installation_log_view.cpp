/*
 * Shows an installer run as a coloured status box above a read-only text panel. Callers push the
 * whole state through setLog, which stores it, redraws the status box and then compares the new
 * entries with the ones already shown. When the list merely grew, the extra lines are appended;
 * otherwise the text is rebuilt. The status box is redrawn from the stored state alone, so theme
 * changes and new running texts can trigger it at any time without touching the log.
 */
#include "features/camera_driver/presentation/widgets/driver_installation_log_view.h"

#include <algorithm>

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include "features/camera_driver/domain/services/driver_installer_log_format.h"
#include "features/camera_driver/presentation/widgets/driver_installation_dialog_frame.h"
#include "features/file_picker/presentation/widgets/busy_spinner.h"
#include "presentation/theme/theme_provider.h"

namespace zv {

namespace {

const QString kDriverLogWaiting = QStringLiteral("Waiting for installer output...");

// A full-width box with a bar in the status colour along its left edge.
class DriverLogStatusBox : public QWidget {
public:
    explicit DriverLogStatusBox(QWidget* parent) : QWidget(parent) {}
    void setColor(const QColor& color) {
        color_ = color;
        update();
    }

protected:
    // The order matters: the faint tint covers the whole box first, then the solid 4 pixel bar is
    // drawn over its left edge.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), withOpacity(color_, 0.08));
        p.fillRect(QRect(0, 0, 4, height()), color_);
    }

private:
    QColor color_;
};

}  // namespace

DriverInstallationLogView::DriverInstallationLogView(bool running,
                                                     const QList<DriverInstallerLogEntry>& entries,
                                                     DriverInstallationLogStoppedLook stopped,
                                                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("driverInstallationLogViewBox"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* status = new DriverLogStatusBox(this);
    // Held as a plain QWidget because its class is local to this file. applyStatus casts it back,
    // so statusBox_ must point to a DriverLogStatusBox and nothing else.
    statusBox_ = status;
    statusBox_->setObjectName(QStringLiteral("driverInstallationStatusBox"));
    auto* statusRow = new QHBoxLayout(statusBox_);
    // The left margin is 4 larger than the others, the width of the painted bar, so the content
    // keeps an even distance from it.
    statusRow->setContentsMargins(16, 12, 12, 12);
    statusRow->setSpacing(12);
    statusMark_ = new QStackedWidget(statusBox_);
    // A fixed size keeps the texts in place when the 20 pixel spinner gives way to the 22 pixel
    // icon.
    statusMark_->setFixedSize(22, 22);
    spinner_ = new BusySpinner(20, statusMark_);
    stoppedIcon_ = new DriverDialogIcon(QStringLiteral("check_circle"), 22, std::nullopt, statusMark_);
    statusMark_->addWidget(spinner_);
    statusMark_->addWidget(stoppedIcon_);
    statusRow->addWidget(statusMark_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(statusBox_);
    title_->setObjectName(QStringLiteral("driverInstallationStatusTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(driverDialogFont(17, 700));
    texts->addWidget(title_);
    message_ = new QLabel(statusBox_);
    message_->setObjectName(QStringLiteral("driverInstallationStatusMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setFont(driverDialogFont(15, 400));
    texts->addWidget(message_);
    statusRow->addLayout(texts, 1);
    column->addWidget(statusBox_);

    // Read-only plain text: installer output with markup shows as printed.
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("driverInstallationLogView"));
    text_->setReadOnly(true);
    text_->setFixedHeight(kLogPanelHeight);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Zero means no limit. A limit would let the panel drop old lines by itself, and shown_ would
    // no longer match the text that applyEntries appends to.
    text_->setMaximumBlockCount(0);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    text_->setFont(mono);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: rgba(0, 0, 0, 209); color: white; border-radius: 8px; "
                       "padding: 8px; }"));
    column->addWidget(text_);

    // Bound only after the widgets above exist, since applyStatus writes to them.
    bindTheme(this, [this](const ThemeColors&) { applyStatus(); });
    setLog(running, entries, std::move(stopped));
}

QColor DriverInstallationLogView::statusColor() const {
    return running_ ? ThemeProvider::of(this)->currentTheme().accentColor : stopped_.color;
}

// The state is stored first because applyStatus reads it. The stopped look may be passed during a
// run too: it is kept but not shown until running is false.
void DriverInstallationLogView::setLog(bool running, const QList<DriverInstallerLogEntry>& entries,
                                       DriverInstallationLogStoppedLook stopped) {
    running_ = running;
    stopped_ = std::move(stopped);
    applyStatus();
    applyEntries(entries);
}

// The texts are kept when the run stops and show again on a later run, until they are replaced or
// emptied.
void DriverInstallationLogView::setRunningLook(const QString& title, const QString& message) {
    if (runningTitle_ == title && runningMessage_ == message) return;
    runningTitle_ = title;
    runningMessage_ = message;
    applyStatus();
}

void DriverInstallationLogView::applyStatus() {
    const QColor color = statusColor();
    static_cast<DriverLogStatusBox*>(statusBox_)->setColor(color);
    spinner_->setColor(ThemeProvider::of(this)->currentTheme().accentColor);
    stoppedIcon_->setIcon(stopped_.icon, stopped_.color);
    // The cast gives both branches of the conditional a common type; the two widget classes are
    // otherwise unrelated pointers.
    statusMark_->setCurrentWidget(running_ ? static_cast<QWidget*>(spinner_) : stoppedIcon_);
    title_->setText(running_ ? (runningTitle_.isEmpty() ? QStringLiteral("Installing driver") : runningTitle_)
                             : stopped_.title);
    message_->setText(running_
                          ? (runningMessage_.isEmpty()
                                 ? QStringLiteral("Preparing the verified package and running the installer.")
                                 : runningMessage_)
                          : stopped_.message);
    title_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    message_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                .arg(ThemeProvider::of(this)->currentTheme().primaryColor.name()));
}

// Brings the panel in line with entries at the least cost. With [a, b] shown, [a, b, c] appends
// only c, [a, b] again changes nothing, and [b, c, d] rebuilds the text because its start no
// longer matches.
void DriverInstallationLogView::applyEntries(const QList<DriverInstallerLogEntry>& entries) {
    if (entries.isEmpty()) {
        // The waiting line is written once, however often an empty list arrives. Clearing shown_
        // forgets the earlier log, so the next entries are not compared with it.
        if (!waitingShown_) {
            text_->setPlainText(kDriverLogWaiting);
            waitingShown_ = true;
            shown_.clear();
        }
        return;
    }
    // While the waiting line is up the next entries must replace it, so they never count as a
    // continuation. The size test has to precede std::equal, which reads shown_.size() elements
    // from entries and would run past the end of a shorter list. On a new view given entries at
    // once, shown_ is empty and the test holds, so they are appended and rebuilds_ stays 0.
    const bool continues = !waitingShown_ && entries.size() >= shown_.size() &&
                           std::equal(shown_.cbegin(), shown_.cend(), entries.cbegin());
    if (continues && entries.size() == shown_.size()) return;
    if (continues) {
        // Only the new lines, at the end; the user's selection and the older text stay.
        for (qsizetype i = shown_.size(); i < entries.size(); ++i)
            text_->appendPlainText(formatDriverInstallerLogEntry(entries[i]));
    } else {
        QStringList lines;
        lines.reserve(entries.size());
        for (const DriverInstallerLogEntry& e : entries) lines << formatDriverInstallerLogEntry(e);
        text_->setPlainText(lines.join(QLatin1Char('\n')));
        ++rebuilds_;
    }
    waitingShown_ = false;
    shown_ = entries;
    // Any change to the lines moves the panel to its end, even if the user had scrolled up. An
    // unchanged list returned earlier, so status updates alone leave the scroll position as it is.
    scrollToEnd();
    scheduleScrollToEnd();
}

void DriverInstallationLogView::scrollToEnd() {
    QScrollBar* bar = text_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void DriverInstallationLogView::scheduleScrollToEnd() {
    // Once the new lines are laid out the panel's end has moved.
    QPointer<DriverInstallationLogView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->scrollToEnd();
    });
}

// Lines set while the view was hidden were scrolled before the panel had its final layout, so the
// end is sought again on each show.
void DriverInstallationLogView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    scheduleScrollToEnd();
}

}  // namespace zv
