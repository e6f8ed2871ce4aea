#include "features/os_profile/presentation/widgets/profile_file_widgets.h"

#include <QWidget>

#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

ThemedTextButton* profileFileActionButton(const QString& text, const QString& icon, int width, int height,
                                          QWidget* parent) {
    ButtonThemedTextOptions options;
    options.width = width;
    options.height = height;
    options.fontSize = 15;
    options.leadingIcon = icon;
    options.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    options.isBackgroundTransparent = true;
    options.disabledBackgroundColor = QColor(Qt::transparent);
    return ButtonFactory::createThemedTextButton({}, text, options, parent);
}

}  // namespace zv
