/*
 * Builds the panel once, in its constructor: a wrapped line of text above a button that opens the
 * installer dialog with the panel's container. After that, only a theme change touches it, through
 * the callback that recolours the button.
 */
#include "features/camera_driver/presentation/widgets/camera_driver_content.h"

#include <QLabel>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "features/camera_driver/presentation/widgets/camera_driver_installer_dialog.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

CameraDriverContent::CameraDriverContent(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("cameraDriverContent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    auto* text = new QLabel(QStringLiteral("Install camera drivers for supported platforms."), this);
    text->setObjectName(QStringLiteral("cameraDriverDescription"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    column->addWidget(text);
    column->addSpacing(16);
    // The returned task is dropped, so the click handler does not wait for the dialog to close.
    button_ = ButtonFactory::createSvgLabeledToolButton(
        [this] { (void)CameraDriverInstallerDialog::show(container_, this); },
        ThemeProvider::of(this)->currentTheme(), this);
    button_->setObjectName(QStringLiteral("cameraDriverInstallerButton"));
    button_->setAccessibleName(QStringLiteral("Open camera driver installer"));
    column->addWidget(button_);
    column->addStretch(1);
    // Bound after button_ is assigned, because the callback uses it without a null check.
    bindTheme(this, [this](const ThemeColors& colors) { button_->setColors(colors); });
}

}  // namespace zv
