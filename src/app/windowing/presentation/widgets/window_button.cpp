/*
 * Builds a window button through the shared ButtonFactory and keeps its icon name in the svgName
 * property, where it can be read back later.
 */
#include "app/windowing/presentation/widgets/window_button.h"

#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

QAbstractButton* makeWindowButton(const QString& svgName, WindowButtonAction action, QWidget* parent) {
    auto* button = ButtonFactory::createSvgActionButton(std::move(action), svgName, {}, parent);
    button->setProperty("svgName", svgName);
    return button;
}

}  // namespace zv
