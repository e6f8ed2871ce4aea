/*
 * Keeps one button in step with the availability state: a change there runs rebuild(), which gives
 * the button an action that opens the export dialog, or takes the action away.
 */
#include "features/os_profile/presentation/widgets/export_profile_action.h"

#include <QHBoxLayout>

#include "features/os_profile/presentation/providers/profile_file_action_availability.h"
#include "features/os_profile/presentation/widgets/export_profile_dialog.h"
#include "features/os_profile/presentation/widgets/profile_file_widgets.h"
#include "presentation/widgets/buttons/themed_text_button.h"

namespace zv {

ExportProfileAction::ExportProfileAction(ProviderContainer& container, int width, int height, QWidget* parent)
    : QWidget(parent),
      container_(container),
      availability_(container.read(profileFileActionAvailabilityProvider)) {
    setObjectName(QStringLiteral("exportProfileAction"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    button_ = profileFileActionButton(QStringLiteral("Export Profile"), QStringLiteral("upload"), width,
                                      height, this);
    button_->setObjectName(QStringLiteral("exportProfileButton"));
    row->addWidget(button_);
    availability_.listen(this, [this](const auto&, const auto&) { rebuild(); });
    // Called once by hand so that the button matches the state that already holds at construction.
    rebuild();
}

void ExportProfileAction::rebuild() {
    // Starts from the button's present parameters, so its text, icon and size stay and only the
    // action changes.
    ThemedTextButtonParams params = button_->params();
    if (availability_.state().canExport) {
        // The returned task is dropped on purpose: nothing here waits for the dialog to close.
        params.onPressed = [this] { (void)ExportProfileDialog::show(container_, this); };
    } else {
        params.onPressed = {};
    }
    button_->setParams(std::move(params));
}

}  // namespace zv
