/*
 * Builds a fixed-size dialog that shows the camera's bootdata as text and loads it once the dialog
 * is on screen. The constructor stacks three pages (a spinner, an empty note and a text box), and
 * render() picks one from the view model's state. The first show event schedules a refresh on the
 * notifier, whose changes come back through the changed signal into render(). A theme change takes
 * the same path, because the text box's border follows the theme colour unless there is an error.
 */
#include "features/camera_preview/presentation/widgets/camera_bootdata_dialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedLayout>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/camera_preview/presentation/widgets/preview_dialog_route.h"
#include "features/file_picker/presentation/widgets/busy_spinner.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

namespace {

const QColor kBootdataErrorRed(0xE5, 0x39, 0x35);

// Consolas is used only where it is installed; elsewhere the system's fixed-width font keeps the
// characters in columns.
QFont bootdataFont() {
    QFont font = QFontDatabase::families().contains(QStringLiteral("Consolas"))
                     ? QFont(QStringLiteral("Consolas"))
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(15);
    return font;
}

}  // namespace

CameraBootdataDialog::CameraBootdataDialog(ProviderContainer& container, QWidget* parent)
    : KitDialogFrame(parent), viewModel_(cameraBootdataDialogViewModelProvider.watch(container, {})) {
    setObjectName(QStringLiteral("cameraBootdataDialog"));
    setFixedSize(kWidth, kHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom);
    column->setSpacing(12);
    column->addLayout(kitDialogTitleRow(
        QStringLiteral("Camera Bootdata"), QStringLiteral("cameraBootdataDialog"), [this] { closeDialog(); },
        this));

    auto* body = new QWidget(this);
    stack_ = new QStackedLayout(body);
    stack_->setContentsMargins(0, 0, 0, 0);

    auto* loading = new QWidget(body);
    auto* loadingLayout = new QVBoxLayout(loading);
    spinner_ = new BusySpinner(28, loading);
    spinner_->setObjectName(QStringLiteral("cameraBootdataDialogSpinner"));
    loadingLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    stack_->addWidget(loading);

    empty_ = kitDialogLabel(QStringLiteral("No bootdata loaded."), KitDialogTextRole::text, 15, 400, body);
    empty_->setObjectName(QStringLiteral("cameraBootdataDialogEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    stack_->addWidget(empty_);

    text_ = new QTextEdit(body);
    text_->setObjectName(QStringLiteral("cameraBootdataDialogText"));
    text_->setReadOnly(true);
    text_->setAcceptRichText(false);
    // setReadOnly() resets the interaction flags, so these must be set after it; they add
    // selection by keyboard to selection by mouse.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setLineWrapMode(QTextEdit::NoWrap);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text_->setFont(bootdataFont());
    text_->document()->setDocumentMargin(12);
    stack_->addWidget(text_);
    column->addWidget(body, 1);

    bindTheme(this, [this](const ThemeColors& colors) {
        themeColor_ = colors.primaryColor;
        render();
        update();
    });
    connect(viewModel_.get(), &NotifierBase::changed, this, &CameraBootdataDialog::render);
    render();
}

CameraBootdataDialog::~CameraBootdataDialog() = default;

QCoro::Task<void> CameraBootdataDialog::show(ProviderContainer& container, QWidget* context) {
    return showPreviewDialogRoute(new CameraBootdataDialog(container), context);
}

CameraBootdataDialog* CameraBootdataDialog::open(ProviderContainer& container, QWidget* context) {
    auto* dialog = new CameraBootdataDialog(container);
    return openPreviewDialogRoute(dialog, context) ? dialog : nullptr;
}

// An error only changes the border. render() still chooses the page by loading state and text, so
// an error without display text shows the empty page.
QColor CameraBootdataDialog::textBorderColor() const {
    return viewModel().hasError ? kBootdataErrorRed : themeColor_;
}

// With no route, or one that is already closed, nothing happens, so a repeated press does no more.
void CameraBootdataDialog::closeDialog() {
    if (auto* route = NavigatorRoute::of(this); route && route->isOpen()) route->navigator()->pop(route);
}

void CameraBootdataDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events can come again, for instance after the dialog was hidden. The flag is never
    // cleared, so one dialog schedules one refresh. Passing this as the timer's context drops the
    // call if the dialog is destroyed first.
    if (refreshScheduled_) return;
    refreshScheduled_ = true;
    // After the first frame, and only while the dialog is still up.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) (void)notifier().refresh();
    });
}

void CameraBootdataDialog::render() {
    const CameraBootdataDialogViewModel& vm = viewModel();
    if (vm.isLoading) {
        stack_->setCurrentWidget(spinner_->parentWidget());
        return;
    }
    if (!vm.hasDisplayText()) {
        stack_->setCurrentWidget(empty_);
        return;
    }
    text_->setStyleSheet(QStringLiteral("QTextEdit { background: white; color: %1; border: 1px solid %2; "
                                        "border-radius: 6px; }")
                             .arg(kKitDialogInk.name(), textBorderColor().name()));
    // Setting the text again would lose the reader's selection and scroll position, so a theme
    // change, or a reload that brings the same text, only restyles the box.
    if (text_->toPlainText() != vm.displayText) {
        text_->setPlainText(vm.displayText);
        // A separate cursor formats the whole document without showing a selection in the box. It
        // has to follow setPlainText(), which replaces the blocks, and the merge changes just
        // their line height, to 135 percent.
        QTextCursor cursor(text_->document());
        cursor.select(QTextCursor::Document);
        QTextBlockFormat spacing;
        spacing.setLineHeight(135, QTextBlockFormat::ProportionalHeight);
        cursor.mergeBlockFormat(spacing);
        text_->moveCursor(QTextCursor::Start);
    }
    stack_->setCurrentWidget(text_);
}

}  // namespace zv
