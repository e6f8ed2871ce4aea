/*
 * Builds a File panel button through ButtonFactory with no press handler yet; the owner sets one
 * later through the button's parameters.
 */
#include "features/os_profile/presentation/widgets/profile_file_widgets.h"

#include <QWidget>

#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

ThemedTextButton* profileFileActionButton(const QString& text, const QString& icon, int width, int height,
                                          QWidget* parent) {
    return ButtonFactory::createPanelActionButton({}, text, icon, width, height, parent);
}

}  // namespace zv
