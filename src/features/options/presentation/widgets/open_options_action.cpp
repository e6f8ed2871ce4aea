/*
 * Puts a single themed button in a margin-free row, and a press on it opens the options dialog
 * over the window this widget belongs to.
 */
#include "features/options/presentation/widgets/open_options_action.h"

#include <QHBoxLayout>

#include "features/options/presentation/widgets/options_dialog.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

OpenOptionsAction::OpenOptionsAction(ProviderContainer& container, int width, int height, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("openOptionsAction"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    ButtonThemedTextOptions options;
    options.width = width;
    options.height = height;
    options.fontSize = 15;
    options.leadingIcon = QStringLiteral("settings");
    options.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    options.isBackgroundTransparent = true;
    options.disabledBackgroundColor = QColor(Qt::transparent);
    ProviderContainer* c = &container;
    // The lambda keeps a pointer to the container, so the container must outlive the button. The
    // task that show() returns is dropped because nothing here waits for the dialog to close.
    button_ = ButtonFactory::createThemedTextButton([this, c] { (void)OptionsDialog::show(*c, this); },
                                                    QStringLiteral("Options"), options, this);
    button_->setObjectName(QStringLiteral("optionsButton"));
    row->addWidget(button_);
}

}  // namespace zv
