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
    ProviderContainer* c = &container;
    button_ = ButtonFactory::createPanelActionButton([this, c] { (void)OptionsDialog::show(*c, this); },
                                                     QStringLiteral("Options"), QStringLiteral("settings"),
                                                     width, height, this);
    button_->setObjectName(QStringLiteral("optionsButton"));
    row->addWidget(button_);
}

}  // namespace zv
