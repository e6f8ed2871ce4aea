#include "features/os_profile/presentation/widgets/import_profile_action.h"

#include <QHBoxLayout>

#include "features/os_profile/presentation/providers/profile_file_action_availability.h"
#include "features/os_profile/presentation/providers/profile_import_notifier.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

ImportProfileAction::ImportProfileAction(ProviderContainer& container, int width, int height, QWidget* parent)
    : QWidget(parent),
      notifier_(profileImportNotifierProvider.watch(container, {})),
      availability_(container.readShared(profileFileActionAvailabilityProvider)) {
    setObjectName(QStringLiteral("importProfileAction"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    ButtonThemedTextOptions options;
    options.width = width;
    options.height = height;
    options.fontSize = 15;
    options.leadingIcon = QStringLiteral("download");
    options.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    options.isBackgroundTransparent = true;
    button_ = ButtonFactory::createThemedTextButton({}, QStringLiteral("Import Profile"), options, this);
    button_->setObjectName(QStringLiteral("importProfileButton"));
    row->addWidget(button_);

    notifier_->listen(this, [this](const ProfileImportViewModel& previous, const ProfileImportViewModel& next) {
        showResult(previous, next);
        rebuild();
    });
    availability_->listen(this, [this](const auto&, const auto&) { rebuild(); });
    rebuild();
}

void ImportProfileAction::rebuild() {
    const bool enabled =
        availability_->state().canImport && notifier_->state().status != ProfileImportStatus::loading;
    ThemedTextButtonParams params = button_->params();
    if (enabled) {
        params.onPressed = [this] { (void)notifier_->importProfile(this); };
    } else {
        params.onPressed = {};
    }
    button_->setParams(std::move(params));
}

void ImportProfileAction::showResult(const ProfileImportViewModel& previous, const ProfileImportViewModel& next) {
    if (next == previous || !next.message) return;
    if (next.status == ProfileImportStatus::success) SnackbarService::showSuccess(this, *next.message);
    if (next.status == ProfileImportStatus::error) SnackbarService::showError(this, *next.message);
}

}  // namespace zv
