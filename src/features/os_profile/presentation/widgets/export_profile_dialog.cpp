/*
 * Lets the user pick a profile, asks where to save it and writes it as a JSON file. rebuild()
 * derives the whole look from the camera state, the profile state, selectedIndex_ and exporting_,
 * and runs after a change in any of them. An export goes from handleExport() to the coroutine
 * performExport(), which waits for the save dialog, and then to executeExport(), which writes the
 * file and closes the dialog. The dialog can go away during that wait, so the coroutine holds it
 * by QPointer and tests isShown() before touching it again.
 */
#include "features/os_profile/presentation/widgets/export_profile_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/os_profile/data/files/profile_file_writer.h"
#include "features/os_profile/presentation/providers/profile_file_action_availability.h"
#include "features/os_profile/presentation/providers/profile_notifier.h"
#include "features/os_profile/presentation/widgets/profile_file_widgets.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv {

namespace {

// The route's task is taken by value, so this coroutine's frame owns it until the dialog closes;
// the result is dropped.
QCoro::Task<void> exportDialogClosed(QCoro::Task<QVariant> route) { co_await std::move(route); }

// show() is not a coroutine itself, so it needs a finished task to return when there is no
// navigator.
QCoro::Task<void> exportDialogNotShown() { co_return; }

}  // namespace

const Provider<ExportProfileSaveDialog> exportProfileSaveDialogProvider{
    [](ProviderContainer& c) {
        // The function stored below outlives this call and keeps the pointer, so the container
        // must outlive the provided object.
        ProviderContainer* container = &c;
        return std::make_unique<ExportProfileSaveDialog>(
            ExportProfileSaveDialog{[container](QWidget* context, QString profileName) {
                return SaveProfileDialog::show(*container, context, std::move(profileName));
            }});
    },
    "exportProfileSaveDialogProvider"};

QString ExportProfileDialog::ensureJsonExtension(const QString& path) {
    // Case is ignored: "Day.JSON" stays as it is, "Day" becomes "Day.json" and "Day.txt" becomes
    // "Day.txt.json".
    if (path.toLower().endsWith(QStringLiteral(".json"))) return path;
    const QString withExtension = path + QStringLiteral(".json");
    devLogInfo(QStringLiteral("Appended .json extension, final path: ") + withExtension, kLogTag);
    return withExtension;
}

ExportProfileDialog::ExportProfileDialog(ProviderContainer& container, QWidget* parent)
    : KitDialogFrame(parent),
      camera_(container.read(profileExportCameraProvider)),
      profiles_(container.read(profileNotifierProvider)),
      saveDialog_(container.read(exportProfileSaveDialogProvider)) {
    setObjectName(QStringLiteral("exportProfileDialog"));
    setFixedWidth(kWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom);
    column->setSpacing(16);
    column->addLayout(kitDialogTitleRow(
        QStringLiteral("Export Profile"), QStringLiteral("exportProfile"), [this] { closeDialog(); }, this,
        &close_));

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(
        kitDialogLabel(QStringLiteral("Select Profile to Export:"), KitDialogTextRole::text, 15, 400, this));
    // The status label and the drop-down are both 240 wide and share one place in the row;
    // rebuild() shows one and hides the other.
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    status_->setFont(KitDialogFrame::font(14));
    status_->setObjectName(QStringLiteral("exportProfileStatus"));
    status_->setFixedSize(240, 45);
    status_->setContentsMargins(12, 0, 12, 0);
    status_->setStyleSheet(QStringLiteral("color: #6B6B6B; background: #E4E4E4; border-radius: 8px;"));
    row->addWidget(status_);
    DropdownConfig config;
    config.width = 240;
    dropdown_ = new ThemedDropdown(
        config, [this](int index) { select(index); }, this);
    dropdown_->setObjectName(QStringLiteral("exportProfileDropdown"));
    row->addWidget(dropdown_);
    row->addStretch(1);
    export_ = ButtonFactory::createMediumThemedTextButton({}, QStringLiteral("Export"), this);
    export_->setObjectName(QStringLiteral("exportProfileExportButton"));
    row->addWidget(export_);
    column->addLayout(row);

    camera_.listen(this, [this](const auto&, const auto&) { rebuild(); });
    profiles_.listen(this, [this](const auto&, const auto&) { rebuild(); });
    // Called directly for the states that already hold when the dialog opens.
    rebuild();
}

ExportProfileDialog::~ExportProfileDialog() = default;

QCoro::Task<void> ExportProfileDialog::show(ProviderContainer& container, QWidget* context) {
    RootNavigator* navigator = RootNavigator::of(context);
    // Tested before the dialog is created, so without a navigator nothing is left behind.
    if (!navigator) return exportDialogNotShown();
    auto* dialog = new ExportProfileDialog(container);
    QPointer<ExportProfileDialog> guard(dialog);
    RouteOptions options;
    // Escape closes it like its close button, which an export in progress disables.
    options.dismissOnPressOutside = false;
    options.dismissOnEscape = true;
    // Refuses to close while an export runs, but does not hold the route open for a dialog that is
    // already destroyed.
    options.mayClose = [guard] { return !guard || !guard->isExporting(); };
    auto closed = navigator->push(dialog, options);
    return exportDialogClosed(std::move(closed));
}

// An empty text means the drop-down can be shown, which requires a supported camera and a loaded
// collection with at least one profile. The camera is tested first, so its message wins over a
// load error. The initial and loading kinds share the last message.
QString ExportProfileDialog::statusText() const {
    const std::optional<ProfileExportCamera>& camera = camera_.state();
    if (!camera || !camera->supportsOsp) return QStringLiteral("Camera not initialized");
    const ProfileState& state = profiles_.state();
    if (state.kind == ProfileState::Kind::error) return QStringLiteral("Error loading profiles");
    if (state.isLoaded()) {
        return state.collection.profiles.isEmpty() ? QStringLiteral("No profiles available") : QString();
    }
    return QStringLiteral("Loading profiles...");
}

bool ExportProfileDialog::canExport() const {
    if (exporting_ || !selectedIndex_) return false;
    const std::optional<ProfileExportCamera>& camera = camera_.state();
    if (!camera || !camera->supportsOsp) return false;
    const ProfileState& state = profiles_.state();
    if (!state.isLoaded()) return false;
    // The selection is only an index, and the collection may have changed since it was made, so
    // the profile is looked up again each time.
    const std::optional<Profile> profile = state.collection.getProfileAt(*selectedIndex_);
    return profile && profile->isComplete();
}

void ExportProfileDialog::rebuild() {
    const QString status = statusText();
    status_->setText(status);
    status_->setVisible(!status.isEmpty());
    dropdown_->setVisible(status.isEmpty());
    // The collection is read only here, where the empty status guarantees that it is loaded. The
    // drop-down's present config is the starting point, which keeps its width.
    if (status.isEmpty()) {
        DropdownConfig config = dropdown_->config();
        config.items = profiles_.state().collection.profileNames();
        config.selectedIndex = selectedIndex_;
        config.hintText = QStringLiteral("Select a profile");
        config.isDisabled = exporting_;
        dropdown_->setConfig(config);
    }

    const bool enabled = status.isEmpty() && canExport();
    devLogInfo(QStringLiteral("Export button state - isEnabled: ") + textForm(enabled), kLogTag);
    ThemedTextButtonParams params = export_->params();
    params.text = exporting_ ? QStringLiteral("Exporting...") : QStringLiteral("Export");
    if (enabled) {
        params.onPressed = [this] { handleExport(); };
    } else {
        params.onPressed = {};
    }
    export_->setParams(std::move(params));

    ActionButtonParams closeParams = close_->params();
    // Goes with mayClose in show(): neither the close button nor Escape ends the dialog during an
    // export.
    closeParams.isDisabled = exporting_;
    close_->setParams(std::move(closeParams));
}

void ExportProfileDialog::select(int index) {
    // performExport() already has its own copy of the index, so a new choice now would show a
    // profile other than the one being written.
    if (exporting_) return;
    selectedIndex_ = index;
    rebuild();
}

void ExportProfileDialog::handleExport() {
    devLogInfo(QStringLiteral("_handleExport called"), kLogTag);
    if (!selectedIndex_) {
        devLogInfo(QStringLiteral("Export cancelled: no profile selected"), kLogTag);
        return;
    }
    // Set before rebuild() so that the button loses its action and a second export cannot start.
    // Both come before performExport(), because a QCoro task starts at once and, for a refused
    // profile, may have reset the flag before the call returns.
    exporting_ = true;
    rebuild();
    (void)performExport(QPointer<ExportProfileDialog>(this), *selectedIndex_, &saveDialog_);
}

// Static, with the dialog passed as a QPointer, because the coroutine can outlive the dialog while
// the save dialog is open. Until the co_await it runs within handleExport(), so self is still
// valid there.
QCoro::Task<void> ExportProfileDialog::performExport(QPointer<ExportProfileDialog> self, int index,
                                                     ExportProfileSaveDialog* saveDialog) {
    QString failure;
    try {
        // The state and the profile are copies in the coroutine's frame, so a reload during the
        // wait does not change what is written.
        const ProfileState state = self->profiles_.state();
        const std::optional<Profile> profile = state.collection.getProfileAt(index);
        if (!state.isLoaded()) {
            SnackbarService::showError(self, QStringLiteral("Profiles are not ready yet"));
        } else if (!profile || !profile->isComplete()) {
            SnackbarService::showError(self, QStringLiteral("Only complete profiles can be exported"));
        } else {
            const CompleteProfile complete = *profile->complete();
            auto asking = saveDialog->show(self.data(), complete.profileName);
            const std::optional<SaveProfileResult> target = co_await std::move(asking);
            // No result means the user cancelled; the code then falls through to the end, which
            // makes the dialog usable again.
            if (!target) {
                devLogInfo(QStringLiteral("User cancelled save dialog"), kLogTag);
            } else {
                const QString path = ensureJsonExtension(target->fullPath());
                devLogInfo(QStringLiteral("Saving profile to: ") + path, kLogTag);
                // If the dialog closed during the wait, nothing is written even though a path was
                // chosen.
                if (self && self->isShown()) self->executeExport(complete, path);
            }
        }
    } catch (const std::exception& e) {
        // Only the text is kept here, so that the message is shown after the test below that the
        // dialog is still there.
        failure = errorText(e);
    }
    // A successful export has already called closeDialog(), and a dialog that is no longer shown
    // needs no reset. The lines below serve a cancel, a refusal or a failure, after which the user
    // can try again.
    if (!self || !self->isShown()) co_return;
    if (!failure.isEmpty())
        SnackbarService::showError(self, QStringLiteral("Error during export: ") + failure);
    self->exporting_ = false;
    self->rebuild();
}

void ExportProfileDialog::executeExport(const CompleteProfile& profile, const QString& path) {
    // Write errors are handled here with their own message and do not reach the catch in
    // performExport(), which then simply enables the dialog again.
    try {
        ProfileFileWriter::write(path, Profile(profile));
    } catch (const std::exception& e) {
        devLogError(QStringLiteral("Failed to export profile"), kLogTag, errorText(e));
        if (isShown())
            SnackbarService::showError(this, QStringLiteral("Failed to export profile: ") + errorText(e));
        return;
    }
    if (!isShown()) return;
    // The message comes before closeDialog() because it uses this dialog as its context.
    SnackbarService::showSuccess(this, QStringLiteral("Profile exported successfully to: ") + path);
    closeDialog();
}

bool ExportProfileDialog::isShown() const {
    // A dialog without a route counts as not shown, the same as one whose route has closed.
    const NavigatorRoute* route = NavigatorRoute::of(this);
    return route && route->isOpen();
}

void ExportProfileDialog::closeDialog() {
    // Pops only an open route, so a call after the route has closed does nothing.
    if (auto* route = NavigatorRoute::of(this); route && route->isOpen()) route->navigator()->pop(route);
}

}  // namespace zv
