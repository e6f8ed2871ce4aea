/*
 * Ties one button to two sources of state: the import's own progress and whether importing is
 * possible now. A change in either runs rebuild(), which gives the button a press handler or takes
 * it away; a change of the import state goes through showResult() first. A press starts the import
 * on the notifier, and its outcome comes back through the same listener.
 */
#include "features/os_profile/presentation/widgets/import_profile_action.h"

#include <QHBoxLayout>

#include "features/os_profile/presentation/providers/profile_file_action_availability.h"
#include "features/os_profile/presentation/providers/profile_import_notifier.h"
#include "features/os_profile/presentation/widgets/profile_file_widgets.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/widgets/buttons/themed_text_button.h"

namespace zv {

ImportProfileAction::ImportProfileAction(ProviderContainer& container, int width, int height, QWidget* parent)
    : QWidget(parent),
      notifier_(profileImportNotifierProvider.watch(container, {})),
      availability_(container.read(profileFileActionAvailabilityProvider)) {
    setObjectName(QStringLiteral("importProfileAction"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    button_ = profileFileActionButton(QStringLiteral("Import Profile"), QStringLiteral("download"), width,
                                      height, this);
    button_->setObjectName(QStringLiteral("importProfileButton"));
    row->addWidget(button_);

    notifier_->listen(this,
                      [this](const ProfileImportViewModel& previous, const ProfileImportViewModel& next) {
                          showResult(previous, next);
                          rebuild();
                      });
    availability_.listen(this, [this](const auto&, const auto&) { rebuild(); });
    // Applies the states as they stand now, without waiting for a first change.
    rebuild();
}

void ImportProfileAction::rebuild() {
    // Without a handler while loading, the button cannot start a second import on top of a running
    // one.
    const bool enabled =
        availability_.state().canImport && notifier_->state().status != ProfileImportStatus::loading;
    ThemedTextButtonParams params = button_->params();
    if (enabled) {
        params.onPressed = [this] { (void)notifier_->importProfile(this); };
    } else {
        params.onPressed = {};
    }
    button_->setParams(std::move(params));
}

void ImportProfileAction::showResult(const ProfileImportViewModel& previous,
                                     const ProfileImportViewModel& next) {
    // An unchanged state stays silent, so a message is not shown twice for one result.
    if (next == previous || !next.message) return;
    if (next.status == ProfileImportStatus::success) SnackbarService::showSuccess(this, *next.message);
    if (next.status == ProfileImportStatus::error) SnackbarService::showError(this, *next.message);
}

}  // namespace zv
