/*
 * Builds the batch dialog, keeps its widgets in step with the view model, and gives way to the
 * results dialog when a batch ends with results. User actions go from the widgets' callbacks to
 * the batch notifier; changes come back through two subscriptions, one that refreshes the widgets
 * and one that watches the batch state for its end. The close button and the route's close check
 * both ask mayClose(), which reads the last view model applied. show() and open() push the dialog
 * with the same route options, but only show() lets the caller wait for the closing.
 */
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_batch_dialog.h"

#include <algorithm>

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/gmsl_link_margin/presentation/providers/gmsl_margin_batch_notifier.h"
#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_batch_view_model_provider.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_device_table.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_results_dialog.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_test_runs_dropdown.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/common/kit_table_parts.h"

namespace zv {

namespace {

const QColor kGmslDialogInk(0x22, 0x4E, 0x73);
constexpr int kGmslDialogSide = 45;

QFont gmslDialogFont(int pixelSize, bool bold) { return KitDialogFrame::font(pixelSize, bold ? 700 : 400); }

// The title: centred on the row, one line cut with an ellipsis, 45 pixels free at each side.
class GmslDialogTitle : public QWidget {
public:
    GmslDialogTitle(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setObjectName(QStringLiteral("gmslBatchDialogTitle"));
        setAccessibleName(text);
        setFont(gmslDialogFont(24, true));
        setFixedHeight(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(kGmslDialogInk);
        p.setFont(font());
        // The same margin on both sides keeps the text centred, and its 45 pixels clear the
        // 40-pixel close button lying over the right end.
        const QRect room = rect().adjusted(kGmslDialogSide, 0, -kGmslDialogSide, 0);
        p.drawText(room, Qt::AlignCenter, fontMetrics().elidedText(text_, Qt::ElideRight, room.width()));
    }

private:
    QString text_;
};

// As tall as its content, up to what the dialog leaves it; scrolls beyond.
class GmslDialogBodyScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        return {GmslMarginBatchDialog::kContentWidth, widget() ? widget()->sizeHint().height() : 0};
    }
    // A zero minimum lets the layout squeeze the body below its content once the dialog reaches
    // its height limit; the rest is then reached by scrolling.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The content asks for a new layout when rows or messages come and go. Passing that on
        // makes the dialog's layout read sizeHint() again; otherwise the body would keep its old
        // height.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

GmslMarginResultsOpener gmslDefaultResultsOpener(ProviderContainer& container) {
    // Captured by pointer, so the container must outlive the opener.
    ProviderContainer* c = &container;
    return [c](QWidget* context, std::vector<GmslMarginResultPageViewModel> pages, int initialIndex) {
        // Not awaited: the results dialog lives on its own once opened.
        (void)showGmslMarginResultsDialog(*c, context, std::move(pages), initialIndex);
    };
}

// Neither a press outside nor, while busy, Escape closes the dialog.
RouteOptions gmslBatchDialogRouteOptions(GmslMarginBatchDialog* dialog) {
    QPointer<GmslMarginBatchDialog> guard(dialog);
    RouteOptions options;
    options.dismissOnPressOutside = false;
    options.dismissOnEscape = true;
    // Evaluated at each closing attempt, so it follows the current busy state. A dialog that is
    // already gone does not hold its route open.
    options.mayClose = [guard] { return !guard || guard->mayClose(); };
    return options;
}

// Drops the route's result, so callers get a plain completion. The task is taken by value and so
// lives in the coroutine's own frame across the wait.
QCoro::Task<void> gmslBatchDialogClosed(QCoro::Task<QVariant> route) { co_await std::move(route); }

// A task that is already finished, so show() can be awaited even when there is no navigator.
QCoro::Task<void> gmslBatchDialogNotShown() { co_return; }

}  // namespace

// Reads the view model from the container and replaces an empty opener with the default one, then
// delegates, so both constructors build the same widgets.
GmslMarginBatchDialog::GmslMarginBatchDialog(ProviderContainer& container, GmslMarginResultsOpener opener,
                                             QWidget* parent)
    : GmslMarginBatchDialog(container.read(gmslMarginBatchViewModelProvider).watch(),
                            opener ? std::move(opener) : gmslDefaultResultsOpener(container), parent) {}

// Creates all the widgets before the first applyViewModel(), which uses them without null checks.
// The hand-off is only connected here, not run: it is first considered at the batch's next change.
GmslMarginBatchDialog::GmslMarginBatchDialog(std::shared_ptr<GmslMarginBatchViewModelNotifier> viewModel,
                                             GmslMarginResultsOpener opener, QWidget* parent)
    : KitDialogFrame(parent), vm_(std::move(viewModel)), opener_(std::move(opener)) {
    setObjectName(QStringLiteral("gmslMarginBatchDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(0);

    // Title row: the title centred on the whole row, the close button over its right end.
    auto* titleRow = new QWidget(this);
    auto* titleLayout = new QGridLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->addWidget(new GmslDialogTitle(QStringLiteral("GMSL Link Margin Tool"), titleRow), 0, 0);
    QPointer<GmslMarginBatchDialog> self(this);
    ActionButtonParams closeParams;
    closeParams.icon = QStringLiteral("close");
    closeParams.iconColor = kGmslDialogInk;
    closeParams.isBackgroundTransparent = true;
    closeParams.width = 40;
    closeParams.height = 40;
    // Asks mayClose() although applyViewModel() also disables the button while busy, so the rule
    // does not hang on the button's look.
    closeParams.onPressed = [self] {
        if (self && self->mayClose()) self->closeDialog();
    };
    close_ = new ActionButton(closeParams, titleRow);
    close_->setObjectName(QStringLiteral("gmslBatchDialogCloseButton"));
    close_->setAccessibleName(QStringLiteral("Close"));
    // Shares the title's grid cell and is created after it, so it lies on top and takes no width
    // from the title.
    titleLayout->addWidget(close_, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(titleRow);
    column->addSpacing(16);

    auto* scroll = new GmslDialogBodyScroll(this);
    scroll->setObjectName(QStringLiteral("gmslBatchDialogBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Has no parent until setWidget() below hands it to the scroll area, which then owns it.
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("gmslBatchDialogContent"));
    // The id selector keeps the white background to this widget instead of passing it on to the
    // children.
    body_->setStyleSheet(QStringLiteral("#gmslBatchDialogContent { background: white; }"));
    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(12);

    // Needed before the dropdown is built, because its constructor takes the toolbar.
    viewModel_ = vm_->state();
    runs_ = new GmslMarginTestRunsDropdown(
        viewModel_.toolbar,
        [self](int index) {
            // The dropdown's index starts at 0 and the iteration at 1: picking index 2 sets
            // iteration 3.
            if (self) self->vm_->batch().setIteration(index + 1);
        },
        body_);
    bodyColumn->addWidget(runs_, 0, Qt::AlignHCenter);

    auto* progress = new QWidget(body_);
    auto* progressColumn = new QVBoxLayout(progress);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(4);
    progressLabel_ = new QLabel(progress);
    progressLabel_->setObjectName(QStringLiteral("gmslProgressLabel"));
    progressLabel_->setTextFormat(Qt::PlainText);
    progressLabel_->setFont(gmslDialogFont(15, false));
    progressLabel_->setStyleSheet(QStringLiteral("color: #224E73; background: transparent;"));
    progressColumn->addWidget(progressLabel_);
    progressBar_ = new KitLinearProgressBar(6, progress);
    progressBar_->setObjectName(QStringLiteral("gmslProgressBar"));
    progressColumn->addWidget(progressBar_);
    bodyColumn->addWidget(progress);

    error_ = new QLabel(body_);
    error_->setObjectName(QStringLiteral("gmslErrorMessage"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setFont(gmslDialogFont(14, false));
    error_->setStyleSheet(QStringLiteral("color: #B32922; background: transparent;"));
    bodyColumn->addWidget(error_);

    // The table only reports what was asked for; the resulting selection returns to it through the
    // batch state and applyViewModel().
    GmslMarginDeviceTableActions actions;
    actions.selectAllRunnable = [self] {
        if (self) self->vm_->batch().selectAllRunnable();
    };
    actions.clearSelection = [self] {
        if (self) self->vm_->batch().clearSelection();
    };
    actions.setRowSelected = [self](const QString& path, bool selected) {
        if (self) self->vm_->batch().setRowSelected(path, selected);
    };
    table_ = new GmslMarginDeviceTable(std::move(actions), body_);
    bodyColumn->addWidget(table_);
    empty_ = new QLabel(body_);
    empty_->setObjectName(QStringLiteral("gmslEmptyMessage"));
    empty_->setTextFormat(Qt::PlainText);
    empty_->setFont(gmslDialogFont(15, false));
    empty_->setStyleSheet(QStringLiteral("color: #224E73; background: transparent;"));
    bodyColumn->addWidget(empty_);
    // Takes up spare height, so the content stays at the top when the body is taller than it.
    bodyColumn->addStretch(1);
    scroll->setWidget(body_);
    // The only stretching item of the column: the body gives and takes height while the title row
    // and the Run button keep theirs.
    column->addWidget(scroll, 1);
    column->addSpacing(16);

    ThemedTextButtonParams runParams;
    runParams.text = QStringLiteral("Run");
    runParams.leadingIcon = QStringLiteral("analytics");
    runParams.width = 200;
    runParams.height = 45;
    runParams.fontSize = 15;
    run_ = new ThemedTextButton(runParams, this);
    run_->setObjectName(QStringLiteral("gmslRunButton"));
    run_->setAccessibleName(QStringLiteral("Run"));
    column->addWidget(run_, 0, Qt::AlignRight);

    // With this as the context, the connection ends with the dialog even if others still hold the
    // notifier.
    connect(vm_.get(), &NotifierBase::changed, this, [this] { applyViewModel(vm_->state()); });
    // Besides the view model: the hand-off follows the state itself.
    connect(&vm_->batch(), &NotifierBase::changed, this, [this] { handOffIfDone(vm_->batch().state()); });
    // A repaint is enough, since the colours set above are fixed and do not follow the theme.
    bindTheme(this, [this](const ThemeColors&) { update(); });
    // Run was created without a handler; this first pass gives it one if the toolbar allows a run.
    applyViewModel(viewModel_);
}

GmslMarginBatchDialog::~GmslMarginBatchDialog() = default;

// Not a coroutine itself: the dialog is pushed before this returns, and the task only tells when
// it has closed.
QCoro::Task<void> GmslMarginBatchDialog::show(ProviderContainer& container, QWidget* context) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) return gmslBatchDialogNotShown();
    auto* dialog = new GmslMarginBatchDialog(container);
    return gmslBatchDialogClosed(navigator->push(dialog, gmslBatchDialogRouteOptions(dialog)));
}

GmslMarginBatchDialog* GmslMarginBatchDialog::open(
    std::shared_ptr<GmslMarginBatchViewModelNotifier> viewModel, GmslMarginResultsOpener opener,
    QWidget* context) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) return nullptr;
    auto* dialog = new GmslMarginBatchDialog(std::move(viewModel), std::move(opener));
    // Answers null rather than a dangling pointer should the dialog be gone when push() returns.
    QPointer<GmslMarginBatchDialog> guard(dialog);
    (void)navigator->push(dialog, gmslBatchDialogRouteOptions(dialog));
    return guard;
}

void GmslMarginBatchDialog::closeDialog() {
    // Does nothing outside a route or when the route is no longer open, so a repeated call does
    // not pop twice.
    if (auto* route = NavigatorRoute::of(this); route && route->isOpen()) route->navigator()->pop(route);
}

// The width is the content's plus the margins, 760 + 16 + 16 = 792. The height is what the layout
// wants, capped at a share of the host's: in a host 1000 pixels high the cap is 780, so a wish for
// 900 gives 780 and one for 500 stays 500.
QSize GmslMarginBatchDialog::sizeHint() const {
    const int wanted = layout()->sizeHint().height();
    const QWidget* host = parentWidget() ? parentWidget() : window();
    const int limit = static_cast<int>(host->height() * kMaxHeightShare);
    const QMargins m = layout()->contentsMargins();
    // A host without height gives a limit of 0, which counts as no limit; otherwise the dialog
    // would collapse.
    return {kContentWidth + m.left() + m.right(), limit > 0 ? std::min(wanted, limit) : wanted};
}

void GmslMarginBatchDialog::applyViewModel(const GmslMarginBatchViewModel& next) {
    // Stored before any widget is touched, so mayClose() and viewModel() already answer for the
    // new state if a widget calls back.
    viewModel_ = next;
    // Starts from the button's present parameters, so text, icon and size survive and only the
    // handler changes.
    ThemedTextButtonParams runParams = run_->params();
    QPointer<GmslMarginBatchDialog> self(this);
    // Not awaited: the batch reports itself through the state.
    runParams.onPressed = next.toolbar.runAllowed ? std::function<void()>([self] {
        if (self) (void)self->vm_->batch().startBatch();
    })
                                                  : std::function<void()>{};
    run_->setParams(runParams);

    ActionButtonParams closeParams = close_->params();
    closeParams.isDisabled = next.busy;
    close_->setParams(closeParams);
    // Besides the button's own parameter, this makes Qt withhold mouse and key events from it.
    close_->setEnabled(!next.busy);

    runs_->setToolbar(next.toolbar);
    progressLabel_->setText(next.progress.label);
    progressBar_->setValue(next.progress.fraction, QColor(0xF5, 0x63, 0x23), QColor(0xEC, 0xEF, 0xF3));
    // The name and description give assistive tools the progress that the bar shows only as a
    // drawing.
    progressBar_->setAccessibleName(next.progress.label);
    progressBar_->setAccessibleDescription(next.progress.accessibilityValue());
    error_->setVisible(next.errorMessage.has_value());
    // Without an error the text is cleared too, so no old message stays behind in the hidden
    // label.
    error_->setText(next.errorMessage.value_or(QString()));
    table_->setViewModel(next.toolbar, next.rows);
    table_->setVisible(next.hasRows());
    empty_->setVisible(!next.hasRows());
    // The fallback wording serves a view model that has no rows and gives no message of its own.
    empty_->setText(next.emptyMessage.value_or(QStringLiteral("No local cameras found.")));
}

// Runs at each change of the batch. A failed batch qualifies too, as long as it has results to
// show. One that ends without results leaves handedOff_ false, so a later run in the same dialog
// can still hand off.
void GmslMarginBatchDialog::handOffIfDone(const GmslMarginBatchState& state) {
    if (handedOff_) return;
    if (state.batchStatus != GmslMarginBatchStatus::completed &&
        state.batchStatus != GmslMarginBatchStatus::failed) {
        return;
    }
    // Built from the state at hand, because viewModel_ may still be the previous one if this
    // signal arrives before the view model's.
    GmslMarginBatchViewModel vm = GmslMarginBatchViewModel::fromState(state);
    if (!vm.hasResults()) return;
    // Set when the hand-off is scheduled, not when it happens, so further changes before the timer
    // fires cannot schedule a second one.
    handedOff_ = true;
    QPointer<GmslMarginBatchDialog> self(this);
    // After the current frame, and only while the dialog is still shown.
    QTimer::singleShot(0, this,
                       [self, pages = std::move(vm.resultPages), index = vm.selectedResultIndex]() mutable {
                           if (!self) return;
                           NavigatorRoute* route = NavigatorRoute::of(self);
                           if (!route || !route->isOpen()) return;
                           RootNavigator* navigator = route->navigator();
                           // The opener and the navigator are fetched before the pop, which may
                           // destroy the dialog and its members. For the same reason the results
                           // open over the navigator and not over this dialog.
                           GmslMarginResultsOpener opener = self->opener_;
                           navigator->pop(route);
                           if (opener) opener(navigator, std::move(pages), index);
                       });
}

}  // namespace zv
