/*
 * Keeps a paged camera grid in step with a shared view model. The constructor builds the lasting
 * parts (heading, centre slot, check box, logo, arrows), subscribes, and applies the current state
 * once by hand. From then on a state change runs apply, which rebuilds the centre, updates the
 * rest and decides whether to hand over. User input flows the other way, into the selection
 * notifier, and comes back as a new state. A successful choice pops the dialog's own route, while
 * a discovery that ends empty pops it and opens the no-camera dialog.
 */
#include "features/main_camera/presentation/widgets/camera_selection_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "core/di/provider_container.h"
#include "features/branding/presentation/widgets/logo_widget.h"
#include "features/file_picker/presentation/widgets/busy_spinner.h"
#include "features/main_camera/presentation/providers/local_camera_selection_dialog_notifier.h"
#include "features/main_camera/presentation/providers/local_camera_startup_providers.h"
#include "features/main_camera/presentation/view_models/local_camera_selection_dialog_view_model.h"
#include "features/main_camera/presentation/widgets/camera_selection_button.h"
#include "features/main_camera/presentation/widgets/no_camera_dialog.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/predefined_themes.h"
#include "presentation/theme/theme.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "presentation/widgets/common/kit_marks.h"

namespace zv {

namespace {

const QColor kSelectionInk{0xB5, 0xCC, 0xD8};

// Plain text format matters for the error case: the message comes from outside this dialog, and
// any angle brackets in it must show as typed instead of being read as markup.
QLabel* selectionCentredText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("camera-selection-message"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(TextStyle{18, 400, kSelectionInk}.font());
    // A QFont carries no colour, so the ink has to be given a second time through the style sheet.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kSelectionInk.name()));
    return label;
}

// The check box's words: a click on them toggles it as a click on the box does.
class ClickableLabel : public QLabel {
public:
    ClickableLabel(const QString& text, std::function<void()> onClick, QWidget* parent)
        : QLabel(text, parent), onClick_(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acts on release, and only while the pointer is still over the words, so a press can be
    // called off by dragging away before letting go.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_)
            onClick_();
    }

private:
    std::function<void()> onClick_;
};

}  // namespace

// The view model is held as a shared pointer for the dialog's whole life, while the selection is
// only referred to and must outlive the dialog. The widgets have to exist before the first apply,
// which uses the check box, arrows and centre slot without null checks.
CameraSelectionDialog::CameraSelectionDialog(ProviderContainer& container, QWidget* parent)
    : KitDialogFrame(parent, KitDialogSurface::theme),
      container_(container),
      selection_(container.read(localCameraSelectionDialogProvider)),
      viewModel_(container.read(localCameraSelectionDialogViewModelProvider).acquire()) {
    setObjectName(QStringLiteral("camera-selection-dialog"));
    setAttribute(Qt::WA_StyledBackground, false);
    resize(kPanelWidth, kPanelHeight);

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    auto* body = new QWidget(this);
    auto* bodyColumn = new QVBoxLayout(body);
    // The side margins keep the content clear of the arrows, which float over the panel: 50 + 10 =
    // 60 on each side leaves 960 of the 1080 width. Four cards of 212 with three gaps of 16 need
    // 896, so a grid row fits.
    bodyColumn->setContentsMargins(kArrowWidth + 10, 4, kArrowWidth + 10, 16);
    bodyColumn->setSpacing(12);
    auto* heading = new QLabel(QStringLiteral("Camera Selection"), body);
    heading->setObjectName(QStringLiteral("camera-selection-title"));
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setFont(TextStyle{36, AppTheme::headerStyle.weight, AppTheme::headerStyle.color}.font());
    heading->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(AppTheme::headerStyle.color.name()));
    bodyColumn->addWidget(heading);

    // A lasting holder for the part that apply replaces. It takes the spare height, so the heading
    // and the bottom row stay put when the centre changes from spinner to grid or message.
    centreSlot_ = new QWidget(body);
    auto* centreLayout = new QVBoxLayout(centreSlot_);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(centreSlot_, 1);

    // The bottom row: the don't-show choice in the middle, the logo at the right, side by side.
    // The two outer columns share the width equally as long as the logo leaves room, so the
    // choice stays centred; a wider logo pushes it left, never under itself.
    auto* bottomRow = new QGridLayout;
    bottomRow->setContentsMargins(0, 0, 0, 0);
    bottomRow->setHorizontalSpacing(48);
    bottomRow->setColumnStretch(0, 1);
    bottomRow->setColumnStretch(2, 1);
    auto* checkBox = new QWidget(body);
    checkBox->setObjectName(QStringLiteral("camera-selection-dont-show-row"));
    auto* checkRow = new QHBoxLayout(checkBox);
    checkRow->setContentsMargins(0, 0, 0, 0);
    checkRow->setSpacing(8);
    dontShowBox_ = new KitCheckBox(
        [this](bool value) {
            // A QCoro task starts at once and keeps running when its task object is dropped, so
            // the toggle is neither awaited here nor cancelled at the end of this scope.
            auto toggling = selection_.toggleDontShowAgain(value);
            Q_UNUSED(toggling);
        },
        checkBox);
    dontShowBox_->setObjectName(QStringLiteral("camera-selection-dont-show-again"));
    dontShowBox_->setAccessibleName(QStringLiteral("Don't show again"));
    checkRow->addWidget(dontShowBox_);
    auto* checkLabel = new ClickableLabel(
        QStringLiteral("Don't show again"),
        [this] {
            // The label leaves the box alone and sends the opposite of what it shows now, for
            // example true while it is unchecked. The box then follows when the new state reaches
            // apply.
            auto toggling = selection_.toggleDontShowAgain(!dontShowBox_->isChecked());
            Q_UNUSED(toggling);
        },
        checkBox);
    checkLabel->setObjectName(QStringLiteral("camera-selection-dont-show-label"));
    checkLabel->setTextFormat(Qt::PlainText);
    checkLabel->setFont(TextStyle{15, 500, kSelectionInk}.font());
    checkLabel->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(kSelectionInk.name()));
    checkRow->addWidget(checkLabel);
    bottomRow->addWidget(checkBox, 0, 1, Qt::AlignCenter);
    logo_ = new LogoWidget(container, body);
    bottomRow->addWidget(logo_, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    bodyColumn->addLayout(bottomRow);
    column_->addWidget(body, 1);

    ButtonIconActionOptions arrow;
    arrow.iconColor = kSelectionInk;
    arrow.iconSize = 50;
    arrow.isBackgroundTransparent = true;
    arrow.width = kArrowWidth;
    arrow.height = kPanelHeight;
    // Both arrows are direct children of the dialog and belong to no layout, so placeOverlays has
    // to give them their geometry.
    backArrow_ = ButtonFactory::createIconActionButton(
        QStringLiteral("arrow_back_ios"), [this] { selection_.goToPreviousPage(); }, arrow, this);
    backArrow_->setObjectName(QStringLiteral("camera-selection-previous-page"));
    forwardArrow_ = ButtonFactory::createIconActionButton(
        QStringLiteral("arrow_forward_ios"), [this] { selection_.goToNextPage(); }, arrow, this);
    forwardArrow_->setObjectName(QStringLiteral("camera-selection-next-page"));

    viewModel_->listen(this, [this](const LocalCameraSelectionDialogViewModel&,
                                    const LocalCameraSelectionDialogViewModel& next) { apply(next); });
    // Fills the dialog from the state it already has, without waiting for a change. If that state
    // is already empty and idle, the hand-over is queued from here; show pushes the dialog
    // straight after construction, so the queued step finds its route.
    apply(viewModel_->state());
}

CameraSelectionDialog::~CameraSelectionDialog() = default;

const LocalCameraSelectionDialogViewModel& CameraSelectionDialog::viewModel() const {
    return viewModel_->state();
}

// A context without a navigator completes at once and shows nothing. The container is
// dereferenced, so it must not be null, and it must outlive the dialog, which keeps a reference to
// it.
QCoro::Task<void> CameraSelectionDialog::show(ProviderContainer* container, QWidget* context) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) co_return;
    auto* dialog = new CameraSelectionDialog(*container);
    RouteOptions options;
    options.dismissOnPressOutside = true;
    auto closed = navigator->push(dialog, options);
    co_await std::move(closed);
}

// Redraws from a complete snapshot, so it may run any number of times and needs no knowledge of
// the previous state.
void CameraSelectionDialog::apply(const LocalCameraSelectionDialogViewModel& vm) {
    rebuildTitleBar(vm.totalPages > 1);
    // The old centre may hold the button whose press led here: it goes after this event.
    if (centre_) {
        centre_->hide();
        // Detaching takes the old centre out of the slot's layout at once, so old and new never
        // share the space; the actual deletion waits for the event loop.
        centre_->setParent(nullptr);
        centre_->deleteLater();
    }
    centre_ = buildCentre(vm);
    centreSlot_->layout()->addWidget(centre_);
    dontShowBox_->setChecked(vm.dontShowAgain);
    // Pages count from zero. With three pages, page 0 shows only the forward arrow, page 1 both
    // and page 2 only the back arrow. With no pages the tests are 0 > 0 and 0 < -1, so both stay
    // hidden.
    backArrow_->setVisible(vm.currentPage > 0);
    forwardArrow_->setVisible(vm.currentPage < vm.totalPages - 1);
    // A newly made title bar is stacked above the older arrows, so they must be raised again after
    // a rebuild.
    placeOverlays();
    maybeHandOver(vm);
}

// Rebuilds only when the need for the spacer changes: going from one page to two makes a new bar,
// going from two to three keeps it. The first call gets past the check because there is no bar
// yet.
void CameraSelectionDialog::rebuildTitleBar(bool trailingSpacer) {
    if (titleBar_ && trailingSpacer == titleBarSpacer_) return;
    if (titleBar_) {
        // Until its deferred deletion the old bar is still in the column, but a hidden widget
        // takes no room there.
        titleBar_->hide();
        titleBar_->deleteLater();
    }
    titleBarSpacer_ = trailingSpacer;
    titleBar_ = container_.read(localCameraDialogTitleBarFactoryProvider).create(trailingSpacer, this);
    column_->insertWidget(0, titleBar_);
}

// The order of the tests sets the priority: busy hides an earlier error, and an error hides the
// empty message. The result is already a child of the centre slot, but the caller still has to add
// it to the slot's layout.
QWidget* CameraSelectionDialog::buildCentre(const LocalCameraSelectionDialogViewModel& vm) {
    auto* centre = new QWidget(centreSlot_);
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    if (vm.isBusy) {
        centre->setObjectName(QStringLiteral("camera-selection-busy"));
        auto* spinner = new BusySpinner(48, centre);
        spinner->setColor(QColor(0xF5, 0x63, 0x23));
        layout->addWidget(spinner, 0, Qt::AlignCenter);
    } else if (vm.errorMessage) {
        centre->setObjectName(QStringLiteral("camera-selection-error"));
        layout->addWidget(
            selectionCentredText(QStringLiteral("Error discovering cameras: ") + *vm.errorMessage, centre));
    } else if (!vm.hasOptions()) {
        centre->setObjectName(QStringLiteral("camera-selection-empty"));
        layout->addWidget(selectionCentredText(
            QStringLiteral("No cameras found. Please make sure your device is properly connected."), centre));
    } else {
        centre->setObjectName(QStringLiteral("camera-selection-grid"));
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(16);
        // Walks the whole page size, not the number of options, so a short page keeps the full
        // grid. With three cameras, cells 0 to 2 are live and the rest become disabled
        // placeholders without a press handler. Cell 5 lands in row 1, column 1.
        for (int cell = 0; cell < kLocalCameraSelectionPageSize; ++cell) {
            const auto option = cell < vm.pageOptions.size()
                                    ? vm.pageOptions[cell]
                                    : LocalCameraSelectionOptionViewModel::placeholder();
            CameraButtonState state = CameraButtonState::normal;
            std::function<void()> onPressed;
            if (option.isPlaceholder) {
                state = CameraButtonState::disabled;
            } else {
                if (option.isSelected) state = CameraButtonState::selected;
                // Captures what the coroutine needs by value. The selection can change the state
                // while choose is suspended, and apply then discards this button together with its
                // handler.
                onPressed = [self = QPointer<CameraSelectionDialog>(this), selection = &selection_,
                             path = option.devicePath] { choose(self, selection, path); };
            }
            auto* button =
                new CameraSelectionButton(option.name, option.displayId, state, std::move(onPressed), centre);
            // The card may show the name shortened; the whole of it is a hover away.
            grid->addWidget(
                CustomHoverTooltip::maybe(button, !option.isPlaceholder, option.name,
                                          CustomHoverTooltipPlacement::belowCenter, QPointF(0, 4)),
                cell / 4, cell % 4);
        }
        layout->addStretch(1);
        layout->addLayout(grid);
        layout->addStretch(1);
        // The alignment can only be set on an item the layout already holds, so this follows
        // addLayout. It keeps the cards together in the middle instead of spread across the width.
        layout->setAlignment(grid, Qt::AlignHCenter);
    }
    return centre;
}

// Static, with its parameters taken by value, so they live in the coroutine frame and nothing
// depends on the dialog surviving the wait. A selection that returns false leaves the dialog open
// for another try.
QCoro::Task<> CameraSelectionDialog::choose(QPointer<CameraSelectionDialog> self,
                                            LocalCameraSelectionDialogNotifier* selection,
                                            QString devicePath) {
    auto selecting = selection->selectLocalDevice(devicePath);
    const bool selected = co_await std::move(selecting);
    if (!selected || !self) co_return;
    // The user may have closed the dialog during the wait, so the route is looked up afresh and
    // popped only while it is open.
    if (NavigatorRoute* route = NavigatorRoute::of(self); route && route->isOpen()) {
        route->navigator()->pop(route);
    }
}

bool CameraSelectionDialog::isClosed() const {
    // Not yet on a navigator counts as open: the dialog is being shown.
    const NavigatorRoute* route = NavigatorRoute::of(this);
    return route && !route->isOpen();
}

// An error does not hand over, since its message has to stay readable here. The flag is set before
// the timer is started, so further empty states arriving before it fires cannot queue a second
// hand-over.
void CameraSelectionDialog::maybeHandOver(const LocalCameraSelectionDialogViewModel& vm) {
    if (redirectedToNoCamera_ || isClosed() || vm.isBusy || vm.hasOptions() || vm.errorMessage) return;
    redirectedToNoCamera_ = true;
    // After this frame: closes this dialog's own route, never whatever lies on top of it. A dialog
    // closed meanwhile hands over nothing.
    QTimer::singleShot(0, this, [this] {
        // Stricter than isClosed: by now a missing route also stops the hand-over. With the dialog
        // as the timer's context, the call is dropped if the dialog is destroyed first.
        NavigatorRoute* route = NavigatorRoute::of(this);
        if (!route || !route->isOpen()) return;
        // Taken before the pop, and used as the context of the next dialog because this one is on
        // its way out.
        RootNavigator* navigator = route->navigator();
        navigator->pop(route);
        auto shown = NoCameraDialog::show(&container_, navigator);
        Q_UNUSED(shown);
    });
}

// The arrows are full-height strips at the two edges. At a width of 1080 the forward one starts at
// 1030, which leaves 10 pixels between it and the body's content.
void CameraSelectionDialog::placeOverlays() {
    backArrow_->setGeometry(0, 0, kArrowWidth, height());
    forwardArrow_->setGeometry(width() - kArrowWidth, 0, kArrowWidth, height());
    backArrow_->raise();
    forwardArrow_->raise();
}

// The constructor's resize acts on a hidden widget, and Qt holds the event back until the widget
// is about to be shown, so the arrows exist when this runs.
void CameraSelectionDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

}  // namespace zv
