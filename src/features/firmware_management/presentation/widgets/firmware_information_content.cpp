/*
 * Shows the selected camera's firmware versions with an Update button per row, and a button that
 * opens the recondition tool. Changes of camera or developer mode, and showing the panel, lead to
 * refreshIfNeeded(), which asks the notifier for new data; the notifier's change then leads to
 * render(), which rebuilds the rows. An Update button opens the version list dialog with the row's
 * data. The refresh is skipped when camera and mode are those of the last one, and the rebuild
 * when the view model is unchanged.
 */
#include "features/firmware_management/presentation/widgets/firmware_information_content.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/di/provider_container.h"
#include "features/file_picker/presentation/widgets/busy_spinner.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/firmware_management/presentation/providers/recondition_tool_page_slot.h"
#include "features/firmware_management/presentation/widgets/firmware_list_dialog.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/labeled_tool_button.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

namespace zv {

namespace {

// Two contexts with the same path, name and interface type count as the same camera, and a change
// in one of them makes a new key. A camera's key contains line breaks, so it cannot equal "none".
QString refreshKey(const std::optional<FirmwareLocalCameraContext>& camera) {
    if (!camera) return QStringLiteral("none");
    return camera->devicePath + QLatin1Char('\n') + camera->deviceName + QLatin1Char('\n') +
           QString::number(static_cast<int>(camera->interfaceType));
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // QLabel guesses the format by default; plain text keeps a version or message containing "<b>"
    // from being drawn as markup.
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("color: white;"));
    return l;
}

// The recondition tool's box: 900 x 700 where the window has the room, else as much as the window
// leaves it, so the whole tool stays in view.
class ReconditionToolBox : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return kFullSize; }
    // The layout may shrink the box to this size but not below. The maximum set in
    // openReconditionTool() is the other end, so the box ranges from 600 x 480 to 900 x 700.
    QSize minimumSizeHint() const override { return {600, 480}; }

    static constexpr QSize kFullSize{900, 700};
};

}  // namespace

// Draws the current state at once but loads nothing: the first refresh waits for showEvent(). The
// providers' objects are used by every later event, so they must outlive the panel.
FirmwareInformationContent::FirmwareInformationContent(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      notifier_(container.read(firmwareInformationNotifierProvider)),
      camera_(container.read(firmwareLocalCameraContextProvider)),
      developer_(container.read(firmwareDeveloperModeProvider)) {
    setObjectName(QStringLiteral("firmwareInformationContent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    rowsHost_ = new QVBoxLayout;
    rowsHost_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(rowsHost_);
    layout->addSpacing(16);

    const ThemeColors& colors = ThemeProvider::of(this)->currentTheme();
    auto* recondition = new LabeledToolButton(
        LabeledToolButton::Icon{{}, QStringLiteral("build"), 26}, [this] { openReconditionTool(); },
        QStringLiteral("Recondition Tool"), colors, this);
    recondition->setObjectName(QStringLiteral("reconditionToolButton"));
    layout->addWidget(recondition);
    layout->addStretch(1);
    bindTheme(this, [recondition](const ThemeColors& c) { recondition->setColors(c); });

    connect(&notifier_, &NotifierBase::changed, this, &FirmwareInformationContent::render);
    connect(&camera_, &NotifierBase::changed, this, &FirmwareInformationContent::refreshIfNeeded);
    connect(&developer_, &NotifierBase::changed, this, &FirmwareInformationContent::refreshIfNeeded);
    render();
}

FirmwareInformationContent::~FirmwareInformationContent() = default;

void FirmwareInformationContent::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Catches up on changes made while the panel was hidden, as those did not update the
    // remembered key.
    refreshIfNeeded();
}

// A refresh runs once the current frame is drawn and only while the panel is shown; the key is
// remembered only then, so a hidden panel refreshes when it is shown again.
void FirmwareInformationContent::refreshIfNeeded() {
    const QString key = refreshKey(camera_.camera());
    const bool developer = developer_.state();
    // Nothing changed since the last refresh, so hiding and showing the panel does not load again.
    if (lastKey_ == key && lastDeveloperMode_ == developer) return;
    // Several changes before the timer fires share one refresh. The callback reads camera and mode
    // anew, so the latest values win.
    if (refreshScheduled_) return;
    refreshScheduled_ = true;
    QPointer<FirmwareInformationContent> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        // Cleared before the visibility check; otherwise a panel hidden at this moment could not
        // schedule a refresh again.
        self->refreshScheduled_ = false;
        if (!self->isVisible()) return;
        const auto camera = self->camera_.camera();
        const QString now = refreshKey(camera);
        const bool beta = self->developer_.state();
        // The selection may have gone from A to B and back to A before the timer fired; then there
        // is nothing to load.
        if (self->lastKey_ == now && self->lastDeveloperMode_ == beta) return;
        // Stored before refresh() is called, so that a change signalled during that call finds
        // this camera and mode already handled.
        self->lastKey_ = now;
        self->lastDeveloperMode_ = beta;
        self->notifier_.refresh(camera, beta);
    });
}

void FirmwareInformationContent::render() {
    const FirmwareInformationViewModel vm = FirmwareInformationViewModel::fromState(notifier_.state());
    // rendered_ lets the first call through: the initial view model can equal the default-built
    // viewModel_, and the panel would otherwise stay empty.
    if (rendered_ && vm == viewModel_) return;
    rendered_ = true;
    viewModel_ = vm;
    // Deleted later, not at once, because this may run while a signal from one of the old buttons
    // is still being handled.
    if (rows_) rows_->deleteLater();
    rows_ = new QWidget(this);
    rows_->setObjectName(QStringLiteral("firmwareInformationRows"));
    auto* layout = new QVBoxLayout(rows_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    if (vm.isLoading) {
        auto* line = new QHBoxLayout;
        line->addWidget(new BusySpinner(16, rows_));
        line->addWidget(plainLabel(QStringLiteral("Loading firmware information..."), rows_));
        line->addStretch(1);
        layout->addLayout(line);
    } else if (vm.hasNoData) {
        auto* message = plainLabel(vm.message.value_or(QStringLiteral(
                                       "No firmware information available, please select a camera first.")),
                                   rows_);
        message->setObjectName(QStringLiteral("firmwareInformationMessage"));
        message->setWordWrap(true);
        layout->addWidget(message);
    } else {
        const bool hasCamera = camera_.camera().has_value();
        for (const FirmwareRowViewModel& row : vm.rows) {
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            auto* label = plainLabel(row.label + QStringLiteral(": "), rows_);
            label->setFixedWidth(150);
            auto* version = plainLabel(row.shownVersion, rows_);
            version->setObjectName(QStringLiteral("firmwareRowVersion_") + firmwareKindWire(row.kind));
            QFont f = version->font();
            f.setWeight(QFont::Medium);
            version->setFont(f);
            ButtonFactory::Action action;
            // The action stays empty without a camera or a known latest version. It does not
            // depend on isUpdateAvailable, so a camera that already has the latest version can
            // still be flashed again. The row is captured by value, since viewModel_ may be
            // replaced before the click.
            if (hasCamera && row.hasLatest) action = [this, row] { openVersionList(row); };
            auto* update = ButtonFactory::createSmallThemedTextButton(action, QStringLiteral("Update"),
                                                                      row.isUpdateAvailable, rows_);
            update->setObjectName(QStringLiteral("firmwareRowUpdateButton_") + firmwareKindWire(row.kind));
            line->addWidget(label);
            line->addWidget(version, 1);
            line->addWidget(update);
            layout->addLayout(line);
        }
    }
    rowsHost_->addWidget(rows_);
}

void FirmwareInformationContent::openVersionList(const FirmwareRowViewModel& row) {
    const auto camera = camera_.camera();
    // The camera is read anew at the click, because it may have gone since the row was drawn.
    if (!camera || !isVisible()) return;
    // The dialogs get the row's version text, never the shown one with " (latest)".
    std::optional<QString> uvc;
    // The UVC version goes along whichever row was clicked. With a UVC row at "1.1" and a click on
    // another kind at "2.0", the dialog gets "2.0" as the row's version and "1.1" as the UVC one;
    // without a UVC row the latter stays empty.
    for (const FirmwareRowViewModel& r : viewModel_.rows) {
        if (r.kind == FirmwareKind::uvc) uvc = r.currentVersion;
    }
    FirmwareListDialog::open(container_, this, {*camera, row.kind, row.currentVersion, developer_.state()},
                             uvc);
}

void FirmwareInformationContent::openReconditionTool() {
    // The camera to repair usually cannot be selected, so this opens in every state.
    RootNavigator* navigator = RootNavigator::of(this);
    if (!navigator) return;
    auto* frame = new KitDialogFrame;
    frame->setObjectName(QStringLiteral("reconditionToolDialog"));
    // The recondition page brings its own look; its frame is plain white.
    frame->setOutline(QColor(Qt::white), 2);
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* page = new ReconditionToolBox(frame);
    page->setObjectName(QStringLiteral("reconditionToolPage"));
    // Keeps the box from growing past its full size in a larger window.
    page->setMaximumSize(ReconditionToolBox::kFullSize);
    auto* pageLayout = new QVBoxLayout(page);
    RouteOptions options;
    const auto& factory = container_.read(reconditionToolPageFactoryProvider);
    // The default factory holds an empty function, and calling that would throw
    // std::bad_function_call. Without a page from the application, the placeholder below is shown.
    if (factory.create) {
        pageLayout->setContentsMargins(0, 0, 0, 0);
        QPointer<QWidget> screen = factory.create(page);
        pageLayout->addWidget(screen);
        // Escape closes it like its close button, but never while a recondition runs.
        options.dismissOnEscape = true;
        // The busy property is read at each attempt to close, not once. A page that never set it
        // yields an invalid QVariant, which reads as false and allows closing; so does a page that
        // is already destroyed, which the QPointer reports as null.
        options.mayClose = [screen] { return !screen || !screen->property("reconditionBusy").toBool(); };
        outer->addWidget(page);
        (void)navigator->push(frame, options);
        return;
    }
    auto* title = new QLabel(QStringLiteral("Recondition Tool"), page);
    title->setStyleSheet(QStringLiteral("color: #222; font-size: 20px; font-weight: 600;"));
    auto* note = new QLabel(QStringLiteral("The recondition tool is not part of this build yet."), page);
    note->setObjectName(QStringLiteral("reconditionToolPlaceholder"));
    note->setStyleSheet(QStringLiteral("color: #444; font-size: 14px;"));
    auto* close = new QPushButton(QStringLiteral("Close"), page);
    close->setObjectName(QStringLiteral("reconditionToolCloseButton"));
    pageLayout->addWidget(title);
    pageLayout->addWidget(note);
    pageLayout->addStretch(1);
    pageLayout->addWidget(close, 0, Qt::AlignRight);
    outer->addWidget(page);
    // A press outside does not close it; nobody waits for its result.
    (void)navigator->push(frame, options);
    // The frame is the context object, so the connection ends with it. The route is looked up at
    // the click and popped only while open, so a second click during closing does not pop again.
    connect(close, &QPushButton::clicked, frame, [frame] {
        if (auto* route = NavigatorRoute::of(frame); route && route->isOpen()) route->navigator()->pop(route);
    });
}

}  // namespace zv
