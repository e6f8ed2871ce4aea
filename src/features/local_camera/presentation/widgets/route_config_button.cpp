/*
 * A left-aligned button whose press opens the route configuration dialog for this widget's
 * navigator; the constructor builds the row without checking shouldShow(), so the owner has to ask
 * that first.
 */
#include "features/local_camera/presentation/widgets/route_config_button.h"

#include <QHBoxLayout>

#include "core/utils/platform_utils.h"
#include "features/local_camera/presentation/widgets/route_config_dialog.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"

namespace zv {

RouteConfigButton::RouteConfigButton(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("routeConfigButton"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    ButtonThemedTextOptions options;
    options.leadingIcon = QStringLiteral("settings");
    options.height = 36;
    auto* button = ButtonFactory::createThemedTextButton([this] { press(); }, QStringLiteral("Route Config"), options);
    button->setObjectName(QStringLiteral("routeConfigOpenButton"));
    row->addWidget(CustomHoverTooltip::maybe(button, true, QStringLiteral("Load route config yaml"),
                                             CustomHoverTooltipPlacement::belowStart));
    // Takes the spare width, so the button stays at the left edge instead of stretching across the
    // row.
    row->addStretch(1);
}

bool RouteConfigButton::shouldShow() { return !PlatformUtils::isX64Build(); }

// Returns while the dialog is still open: dropping a QCoro task does not cancel the coroutine
// behind it.
void RouteConfigButton::press() {
    // Reports nothing back: the dialog shows its own outcome.
    (void)RouteConfigDialog::show(container_, this);
}

}  // namespace zv
