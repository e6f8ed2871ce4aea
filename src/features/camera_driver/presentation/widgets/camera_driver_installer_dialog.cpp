/*
 * Builds the installer dialog, with the demo choices, the detected system and Install on the left
 * and the platform cards on the right. The constructor creates the widgets, then subscribes to the
 * notifiers, then applies their current states by hand, because the signals report only later
 * changes. The detected system and the cards are each rebuilt whole from a new state, of which a
 * copy is kept. Pressing Install reads that copy, publishes an event and passes the target to the
 * opener.
 */
#include "features/camera_driver/presentation/widgets/camera_driver_installer_dialog.h"

#include <algorithm>

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

#include <qcoro/qcorotask.h>

#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "features/camera_driver/di/camera_driver_providers.h"
#include "features/camera_driver/domain/events/camera_driver_events.h"
#include "features/camera_driver/presentation/providers/camera_driver_detection_provider.h"
#include "features/camera_driver/presentation/providers/camera_driver_installer_providers.h"
#include "features/camera_driver/presentation/widgets/camera_driver_platform_card.h"
#include "features/camera_driver/presentation/widgets/driver_installation_info_row.h"
#include "features/file_picker/presentation/widgets/busy_spinner.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv {

namespace {

// Also part of the sum that gives the width left for the kernel text, so the rows and that sum
// must go on using the same value.
constexpr int kInstallerLabelWidth = 86;
constexpr int kSummaryRightMargin = 4;
// The developer-mode choices are kept compact: the detected system shares their column.
constexpr int kDemoItemHeight = 36;
constexpr int kBoardFamilyWidth = 144;
// If this is less than the row really takes up, the kernel text is fitted to too wide a space and
// can wrap after all.
constexpr int kInfoRowSpacing = 8 + 2;  // the row's spacing and a little air

// Shrinks label's font (not below 11 px) until its text fits width on one line; past that it wraps.
void fitOnOneLine(QLabel* label, int width) {
    QFont font = label->font();
    // QFont gives -1 here for a font sized in points, and then the loop does not run; only a font
    // sized in pixels can shrink.
    int size = font.pixelSize();
    // Measured again at each size: text too wide at 15 px is tried at 14, 13, 12 and 11, and the
    // loop stops at 11 whether or not it fits.
    while (size > 11 && QFontMetrics(font).horizontalAdvance(label->text()) > width) {
        font.setPixelSize(--size);
    }
    label->setFont(font);
}
constexpr double kInstallerHeightShare = 0.72;
constexpr int kInstallerMaxHeight = 350;

// With the horizontal bar off and a resizable widget, the content follows the width of the view,
// so whatever goes in must wrap or be narrow enough.
QScrollArea* installerScroll(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The child selectors reach the viewport's direct child and go no deeper, so widgets inside
    // the content are not painted by this rule.
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: white; }"));
    return scroll;
}

QLabel* installerHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(driverDialogFont(17, 700));
    // Marks the label for the theme callback in the constructor, which finds headings by this
    // property and not by their type or name.
    label->setProperty("driverHeading", true);
    return label;
}

// A spinner beside a line of text.
QWidget* installerPending(const QString& text, const QColor& accent, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    auto* spinner = new BusySpinner(20, box);
    spinner->setColor(accent);
    row->addWidget(spinner);
    row->addWidget(driverDialogLabel(text, 15, 400, DriverDialogColors::plainValue, box), 1);
    return box;
}

// The order is tied to demoPlatformAt() and demoPlatformIndex(): a new or moved entry needs the
// same change in both.
const QStringList kDemoPlatformItems{QStringLiteral("Auto"), QStringLiteral("NVIDIA"),
                                     QStringLiteral("Raspberry Pi")};

// Any index other than 1 and 2, including -1 for no selection, means automatic detection.
CameraDriverDemoPlatform demoPlatformAt(int index) {
    switch (index) {
        case 1:
            return CameraDriverDemoPlatform::nvidia;
        case 2:
            return CameraDriverDemoPlatform::raspberryPi;
        default:
            return CameraDriverDemoPlatform::autoDetect;
    }
}

// The inverse of demoPlatformAt(): nvidia gives 1, and 1 gives nvidia again. The automatic choice
// leaves the switch and returns 0.
int demoPlatformIndex(CameraDriverDemoPlatform platform) {
    switch (platform) {
        case CameraDriverDemoPlatform::nvidia:
            return 1;
        case CameraDriverDemoPlatform::raspberryPi:
            return 2;
        case CameraDriverDemoPlatform::autoDetect:
            break;
    }
    return 0;
}

// Pi 5 comes first, so index 0 has to stand for pi5 in the two functions below.
const QStringList kDemoBoardFamilyItems{QStringLiteral("Pi 5"), QStringLiteral("Pi 4")};

// Only index 1 is a Pi 4; everything else, an invalid index included, falls back to Pi 5.
RaspberryPiBoardFamily demoBoardFamilyAt(int index) {
    return index == 1 ? RaspberryPiBoardFamily::pi4 : RaspberryPiBoardFamily::pi5;
}

int demoBoardFamilyIndex(RaspberryPiBoardFamily family) {
    return family == RaspberryPiBoardFamily::pi4 ? 1 : 0;
}

DriverInstallationDialogTitle* installerTitle() {
    return new DriverInstallationDialogTitle(QStringLiteral("Camera Driver Installer"),
                                             QStringLiteral("camera"), false, {},
                                             QStringLiteral("cameraDriverInstallerCloseButton"));
}

// Waits for the route to end and drops its result, so that callers get a task without a value. The
// route task is taken by value and therefore lives in the coroutine until it finishes.
QCoro::Task<void> installerDialogClosed(QCoro::Task<QVariant> route) { co_await std::move(route); }
// Completes at once, so awaiting show() does not hang when there was no navigator to show the
// dialog on.
QCoro::Task<void> installerDialogNotShown() { co_return; }

}  // namespace

// Without an opener the dialog falls back to cameraDriverOnlineDialogOpener(). The content widget
// is handed to the frame empty and gets its layout in the body, through content(). The container
// must outlive the dialog, which goes on using the notifiers and the bus read from it.
CameraDriverInstallerDialog::CameraDriverInstallerDialog(ProviderContainer& container,
                                                         CameraDriverInstallOpener opener, QWidget* parent)
    : DriverInstallationDialogFrame(
          installerTitle(), new QWidget,
          DriverDialogContentSize(kContentWidth, kInstallerHeightShare, kInstallerMaxHeight, true), {},
          parent),
      opener_(opener ? std::move(opener) : cameraDriverOnlineDialogOpener(container)),
      bus_(container.read(eventBusProvider)),
      developerMode_(container.read(cameraDriverDeveloperModeProvider)),
      demoPlatform_(container.read(cameraDriverDemoPlatformProvider)),
      demoBoardFamily_(container.read(raspberryPiDriverDemoBoardFamilyProvider)) {
    setObjectName(QStringLiteral("cameraDriverInstallerDialog"));
    // Turns null when the dialog is destroyed, so a handler that runs after that does nothing
    // instead of using a deleted object.
    QPointer<CameraDriverInstallerDialog> self(this);
    // The title is created for the base class, before there is a dialog to close, so its handler
    // can only be set here.
    title()->setOnClose([self] {
        if (self) self->closeDialog();
    });
    // The frame's own bar is off because the summary and the cards each scroll in an area of their
    // own.
    scrollArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* columns = new QHBoxLayout(content());
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(20);

    // Left: the demonstration platform, what was detected, Install.
    auto* left = new QWidget(content());
    // The kernel text is fitted to a width computed from this constant, which holds only while the
    // column is fixed to it.
    left->setFixedWidth(kLeftColumnWidth);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(10);
    demoBox_ = new QWidget(left);
    auto* demoColumn = new QVBoxLayout(demoBox_);
    demoColumn->setContentsMargins(0, 0, 0, 0);
    demoColumn->setSpacing(4);
    auto* demoLabel = new QLabel(QStringLiteral("Demo platform"), demoBox_);
    demoLabel->setTextFormat(Qt::PlainText);
    demoLabel->setFont(driverDialogFont(15, 600));
    demoLabel->setProperty("driverHeading", true);
    demoColumn->addWidget(demoLabel);
    DropdownConfig demoConfig;
    demoConfig.items = kDemoPlatformItems;
    // Starts from the value already held by the shared state, so the dropdown agrees with it
    // before any change is reported.
    demoConfig.selectedIndex = demoPlatformIndex(demoPlatform_.state());
    demoConfig.width = 210;
    demoConfig.itemHeight = kDemoItemHeight;
    demoDropdown_ = new ThemedDropdown(
        demoConfig,
        [self](int index) {
            // Writes only the shared state. Showing or hiding the board row is left to the change
            // handler below, which therefore also works when the value is set elsewhere.
            if (self) self->demoPlatform_.set(demoPlatformAt(index));
        },
        demoBox_);
    demoDropdown_->setObjectName(QStringLiteral("cameraDriverDemoPlatformDropdown"));
    demoDropdown_->setAccessibleName(QStringLiteral("Demo platform selector"));
    demoColumn->addWidget(demoDropdown_);
    // The Raspberry Pi demonstration runs on a Pi 5 or a Pi 4 (with its own adapter board).
    // One row, so the detected system below keeps its room.
    boardFamilyBox_ = new QWidget(demoBox_);
    auto* boardColumn = new QHBoxLayout(boardFamilyBox_);
    boardColumn->setContentsMargins(0, 0, 0, 0);
    boardColumn->setSpacing(6);
    auto* boardLabel = new QLabel(QStringLiteral("Board"), boardFamilyBox_);
    boardLabel->setFixedWidth(50);
    boardLabel->setTextFormat(Qt::PlainText);
    boardLabel->setFont(driverDialogFont(15, 600));
    boardLabel->setProperty("driverHeading", true);
    boardColumn->addWidget(boardLabel);
    DropdownConfig boardConfig;
    boardConfig.items = kDemoBoardFamilyItems;
    boardConfig.selectedIndex = demoBoardFamilyIndex(demoBoardFamily_.state());
    boardConfig.width = kBoardFamilyWidth;
    boardConfig.itemHeight = kDemoItemHeight;
    boardFamilyDropdown_ = new ThemedDropdown(
        boardConfig,
        [self](int index) {
            if (self) self->demoBoardFamily_.set(demoBoardFamilyAt(index));
        },
        boardFamilyBox_);
    boardFamilyDropdown_->setObjectName(QStringLiteral("cameraDriverDemoBoardFamilyDropdown"));
    boardFamilyDropdown_->setAccessibleName(QStringLiteral("Demo board family selector"));
    boardColumn->addWidget(boardFamilyDropdown_);
    demoColumn->addWidget(boardFamilyBox_);
    leftColumn->addWidget(demoBox_);
    summaryScroll_ = installerScroll(left);
    summaryScroll_->setObjectName(QStringLiteral("cameraDriverDetectionScroll"));
    // The stretch gives the summary the spare height and keeps Install at the bottom of the
    // column.
    leftColumn->addWidget(summaryScroll_, 1);
    ThemedTextButtonParams installParams;
    installParams.text = QStringLiteral("Install");
    installParams.onPressed = [self] {
        if (self) self->installPressed();
    };
    installParams.height = 45;
    installParams.width = 210;
    installParams.fontSize = 15;
    install_ = new ThemedTextButton(installParams, left);
    install_->setObjectName(QStringLiteral("cameraDriverInstallButton"));
    leftColumn->addWidget(install_);
    columns->addWidget(left);

    // Right: the supported platforms, then what is coming.
    auto* rightScroll = installerScroll(content());
    rightScroll->setObjectName(QStringLiteral("cameraDriverPlatformsScroll"));
    // Created without a parent, since setWidget() below hands it to the scroll area.
    auto* right = new QWidget;
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 8, 0);
    rightColumn->setSpacing(0);
    // The cards have a box of their own so that applyCardsState() can empty its layout without
    // touching the "Coming Soon" part.
    cardsBox_ = new QWidget(right);
    cardsBox_->setObjectName(QStringLiteral("cameraDriverPlatformCards"));
    cardsLayout_ = new QVBoxLayout(cardsBox_);
    cardsLayout_->setContentsMargins(0, 0, 0, 0);
    cardsLayout_->setSpacing(8);
    rightColumn->addWidget(cardsBox_);
    rightColumn->addSpacing(24);
    comingSoon_ = new QWidget(right);
    comingSoon_->setObjectName(QStringLiteral("cameraDriverComingSoon"));
    auto* soonColumn = new QVBoxLayout(comingSoon_);
    soonColumn->setContentsMargins(0, 0, 0, 0);
    soonColumn->setSpacing(8);
    soonColumn->addWidget(installerHeading(QStringLiteral("Coming Soon"), comingSoon_));
    soonColumn->addWidget(
        new CameraDriverPlatformCard(CameraDriverPlatformCardViewModel::comingSoonNxp(), comingSoon_));
    rightColumn->addWidget(comingSoon_);
    rightColumn->addStretch(1);
    rightScroll->setWidget(right);
    columns->addWidget(rightScroll, 1);

    bindTheme(this, [this](const ThemeColors& theme) {
        const QString ink =
            QStringLiteral("color: %1; background: transparent;").arg(theme.primaryColor.name());
        // Headings are looked up at each theme change rather than stored, because those in the
        // summary and the cards are replaced with every new state.
        for (QLabel* l : findChildren<QLabel*>()) {
            if (l->property("driverHeading").toBool()) l->setStyleSheet(ink);
        }
    });

    installerNotifier_ = container.read(cameraDriverInstallerStateProvider).watch();
    cardsNotifier_ = container.read(cameraDriverSupportedPlatformCardsStateProvider).watch();
    // The dialog is the context object of these connections, so they end with it and cannot call
    // into a destroyed dialog.
    connect(installerNotifier_.get(), &NotifierBase::changed, this,
            [this] { applyInstallerState(installerNotifier_->state()); });
    connect(cardsNotifier_.get(), &NotifierBase::changed, this,
            [this] { applyCardsState(cardsNotifier_->state()); });
    connect(&developerMode_, &NotifierBase::changed, this, [this] { applyDeveloperMode(); });
    connect(&demoPlatform_, &NotifierBase::changed, this, [this] {
        // Works on a copy of the present configuration and changes only the index, which keeps the
        // items, width and height.
        DropdownConfig c = demoDropdown_->config();
        c.selectedIndex = demoPlatformIndex(demoPlatform_.state());
        demoDropdown_->setConfig(c);
        // The board row depends on the chosen platform, so its visibility has to be worked out
        // again.
        applyDeveloperMode();
    });
    // The board family decides no visibility, so here it is enough to update the dropdown.
    connect(&demoBoardFamily_, &NotifierBase::changed, this, [this] {
        DropdownConfig c = boardFamilyDropdown_->config();
        c.selectedIndex = demoBoardFamilyIndex(demoBoardFamily_.state());
        boardFamilyDropdown_->setConfig(c);
    });
    // These calls must stay after the widgets are built: they use the boxes, the scroll area, the
    // card layout and the Install button without null checks.
    applyDeveloperMode();
    applyInstallerState(installerNotifier_->state());
    applyCardsState(cardsNotifier_->state());
}

CameraDriverInstallerDialog::~CameraDriverInstallerDialog() = default;

// Looks for the navigator before creating the dialog, so without one nothing is built that would
// have no owner.
QCoro::Task<void> CameraDriverInstallerDialog::show(ProviderContainer& container, QWidget* context) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) return installerDialogNotShown();
    auto* dialog = new CameraDriverInstallerDialog(container);
    return installerDialogClosed(navigator->push(dialog, routeOptions(dialog)));
}

// Unlike show(), this accepts another opener and returns the dialog itself, or null when context
// has no navigator.
CameraDriverInstallerDialog* CameraDriverInstallerDialog::open(ProviderContainer& container, QWidget* context,
                                                               CameraDriverInstallOpener opener) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) return nullptr;
    auto* dialog = new CameraDriverInstallerDialog(container, std::move(opener));
    // Should the dialog be destroyed during push(), the guard turns null and the caller gets null
    // rather than a dangling pointer.
    QPointer<CameraDriverInstallerDialog> guard(dialog);
    (void)navigator->push(dialog, routeOptions(dialog));
    return guard;
}

void CameraDriverInstallerDialog::applyDeveloperMode() {
    demoBox_->setVisible(developerMode_.state());
    // The board row lies inside demoBox_, so outside developer mode it stays hidden even when this
    // sets it visible.
    boardFamilyBox_->setVisible(demoPlatform_.state() == CameraDriverDemoPlatform::raspberryPi);
}

void CameraDriverInstallerDialog::applyInstallerState(const CameraDriverInstallerState& state) {
    // installPressed() decides from this copy, so the button acts on the state that is on screen.
    installer_ = state;
    // Built complete and without a parent, then swapped in at the end, so the old summary stays in
    // place until the new one is ready.
    auto* summary = new QWidget;
    summary->setObjectName(QStringLiteral("cameraDriverDetectionSummary"));
    auto* column = new QVBoxLayout(summary);
    column->setContentsMargins(0, 0, kSummaryRightMargin, 0);
    column->setSpacing(6);
    const QColor accent = ThemeProvider::of(this)->currentTheme().accentColor;
    // Stays false while loading and after an error, which hides Install unless a loaded result
    // allows it.
    bool canInstall = false;
    // Used for an error as well as for a loaded result, so the status value has the same object
    // name in both.
    auto statusRow = [&](const QString& value, const QColor& color) {
        auto* row = new DriverInstallationInfoRow(QStringLiteral("Status"), value, kInstallerLabelWidth,
                                                  color, summary);
        row->valueView()->setObjectName(QStringLiteral("cameraDriverDetectedStatus"));
        column->addWidget(row);
    };
    auto redText = [&](const QString& text) {
        auto* label = driverDialogLabel(text, 15, 400, DriverDialogColors::failed, summary);
        label->setObjectName(QStringLiteral("cameraDriverDetectionMessage"));
        label->setWordWrap(true);
        column->addWidget(label);
    };
    if (std::holds_alternative<CameraDriverInstallerLoading>(state)) {
        column->addWidget(installerPending(QStringLiteral("Detecting platform..."), accent, summary));
    } else if (const auto* error = std::get_if<CameraDriverInstallerError>(&state)) {
        // An error takes the shape of a detection result: an unknown platform, an unsupported
        // status, then the message in red.
        column->addWidget(new DriverInstallationInfoRow(QStringLiteral("Platform"), QStringLiteral("Unknown"),
                                                        kInstallerLabelWidth, std::nullopt, summary));
        statusRow(QStringLiteral("Unsupported"), DriverDialogColors::failed);
        redText(error->message());
    } else {
        const CameraDriverInstallerViewModel& vm = std::get<CameraDriverInstallerLoaded>(state).viewModel;
        canInstall = vm.canInstall;
        auto* heading = installerHeading(QStringLiteral("Detected System"), summary);
        // Coloured here because this heading is created after the theme callback was bound and
        // would otherwise wait for the next theme change.
        heading->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                   .arg(ThemeProvider::of(this)->currentTheme().primaryColor.name()));
        column->addWidget(heading);
        column->addWidget(new DriverInstallationInfoRow(QStringLiteral("Platform"), vm.platform,
                                                        kInstallerLabelWidth, std::nullopt, summary));
        // Model and L4T release are optional, and a missing one leaves out its row instead of
        // showing an empty value.
        if (vm.model) {
            auto* model = new DriverInstallationInfoRow(QStringLiteral("Model"), *vm.model,
                                                        kInstallerLabelWidth, std::nullopt, summary);
            model->valueView()->setObjectName(QStringLiteral("cameraDriverDetectedModel"));
            column->addWidget(model);
        }
        if (vm.release) {
            column->addWidget(new DriverInstallationInfoRow(QStringLiteral("L4T"), *vm.release,
                                                            kInstallerLabelWidth, std::nullopt, summary));
        }
        // The value may use the column less 86 for the label, 4 for the margin and 10 for the
        // spacing, which is 100 px less than kLeftColumnWidth.
        auto* kernel = new DriverInstallationInfoRow(QStringLiteral("Kernel"), vm.kernel,
                                                     kInstallerLabelWidth, std::nullopt, summary);
        // A release is one word: broken at its hyphens it reads as two values.
        fitOnOneLine(kernel->valueView(),
                     kLeftColumnWidth - kInstallerLabelWidth - kSummaryRightMargin - kInfoRowSpacing);
        column->addWidget(kernel);
        column->addWidget(new DriverInstallationInfoRow(QStringLiteral("Arch"), vm.arch, kInstallerLabelWidth,
                                                        std::nullopt, summary));
        // The colour follows canInstall and not the wording of the status, so a new status text
        // needs no change here.
        statusRow(vm.status, vm.canInstall ? DriverDialogColors::passed : DriverDialogColors::failed);
        if (vm.message) redText(*vm.message);
        // Set only for a loaded result; in the other states the button is hidden, so an older name
        // does no harm.
        install_->setAccessibleName(QStringLiteral("Open ") + vm.platform +
                                    QStringLiteral(" online installer"));
    }
    column->addStretch(1);
    // Moved to the new summary before the old one is deleted, so the member does not point at a
    // destroyed widget.
    summary_ = summary;
    summaryScroll_->setWidget(summary);  // deletes the previous summary
    install_->setVisible(canInstall);
}

// Empties the box and fills it again, heading included, so nothing from the previous state remains
// in the layout.
void CameraDriverInstallerDialog::applyCardsState(const CameraDriverPlatformCardsState& state) {
    cards_ = state;
    // takeAt() hands the item to the caller but does not delete the widget it holds, so each is
    // disposed of separately. The loop ends when the layout is empty and takeAt() returns null.
    while (QLayoutItem* item = cardsLayout_->takeAt(0)) {
        // Deletion waits for the event loop, so a card is not destroyed in the middle of its own
        // event. Until then it remains a child of cardsBox_, though no longer in the layout.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    auto* heading = installerHeading(QStringLiteral("Supported Platforms"), cardsBox_);
    heading->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                               .arg(ThemeProvider::of(this)->currentTheme().primaryColor.name()));
    cardsLayout_->addWidget(heading);
    if (std::holds_alternative<CameraDriverPlatformCardsLoading>(state)) {
        cardsLayout_->addWidget(installerPending(QStringLiteral("Loading supported platforms..."),
                                                 ThemeProvider::of(this)->currentTheme().accentColor,
                                                 cardsBox_));
    } else if (const auto* error = std::get_if<CameraDriverPlatformCardsError>(&state)) {
        cardsLayout_->addWidget(
            driverDialogLabel(error->message(), 15, 400, DriverDialogColors::failed, cardsBox_));
    } else {
        // The cards keep the order of the state, and an empty list leaves just the heading.
        for (const CameraDriverPlatformCardViewModel& card :
             std::get<CameraDriverPlatformCardsLoaded>(state).cards)
            cardsLayout_->addWidget(new CameraDriverPlatformCard(card, cardsBox_));
    }
}

void CameraDriverInstallerDialog::installPressed() {
    const auto* loaded = std::get_if<CameraDriverInstallerLoaded>(&installer_);
    // Checked here as well as through the button's visibility, so a call in any other state opens
    // nothing.
    if (!loaded || !loaded->viewModel.canInstall) return;
    // Copied before anything else is called: loaded points into installer_, which a new detection
    // state would overwrite.
    const CameraDriverPlatformTarget target = loaded->viewModel.target;
    // Published before the opener runs, so the event is sent ahead of the online dialog being
    // opened.
    bus_.publish(std::make_shared<CameraDriverInstallTargetOpenedEvent>(target));
    if (opener_) opener_(target, this);
}

}  // namespace zv
