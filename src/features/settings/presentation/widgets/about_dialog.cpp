/*
 * Builds the About box once and then keeps three of its parts current through subscriptions. The
 * constructor fills the labels from the present state and registers listeners for the version
 * check, the SDK version and the theme. The application's version is read once and does not change
 * afterwards. show() creates the dialog and hands it to the settings dialog route.
 */
#include "features/settings/presentation/widgets/about_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/config/app_version.h"
#include "core/utils/svg_helper.h"
#include "features/app_update/presentation/providers/app_update_notifier.h"
#include "features/local_camera/di/local_camera_sdk_info_providers.h"
#include "features/settings/presentation/utils/about_version_display.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/action_button.h"

namespace zv {

namespace {

QLabel* aboutLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Failure reasons reach these labels, so markup in them must appear as plain characters.
    label->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: #224E73; background: transparent;"));
    return label;
}

}  // namespace

AboutDialog::AboutDialog(ProviderContainer& container, QWidget* parent)
    : SettingsDialogBox(parent), sdkVersion_(container.read(localCameraSdkVersionProvider)) {
    // The first opening in a run starts the version check; its answer is the last line here.
    container.read(appUpdateUIStateProvider);
    setObjectName(QStringLiteral("aboutDialog"));
    setFixedSize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(33, 26, 33, 30);
    column->setSpacing(0);
    // In the theme's primary colour, as every dialog's title.
    auto* title = kitDialogLabel(QStringLiteral("About"), KitDialogTextRole::title, 24, 700, this);
    title->setObjectName(QStringLiteral("aboutTitle"));
    column->addWidget(title);
    column->addSpacing(16);
    auto* logo =
        SvgHelper::loadSvg(QStringLiteral("zantriviewer"), QColor(0x00, 0x3A, 0x66), 260, std::nullopt, this);
    logo->setObjectName(QStringLiteral("aboutProductLogo"));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    version_ =
        aboutLabel(QStringLiteral("Version: ") + aboutVersionDisplay(container.read(appVersionProvider)), 14,
                   QFont::Medium, this);
    version_->setObjectName(QStringLiteral("aboutVersionText"));
    column->addWidget(version_);
    column->addSpacing(8);
    sdk_ = aboutLabel(QString(), 14, QFont::Medium, this);
    sdk_->setObjectName(QStringLiteral("aboutSdkText"));
    column->addWidget(sdk_);
    column->addSpacing(8);
    update_ = aboutLabel(QString(), 14, QFont::Medium, this);
    update_->setObjectName(QStringLiteral("aboutUpdateText"));
    // A failure reason can run to 140 characters after its introduction, too long for one line.
    update_->setWordWrap(true);
    column->addWidget(update_);
    column->addStretch(1);

    auto* close = settingsDialogCloseButton(this);
    close->setObjectName(QStringLiteral("aboutCloseButton"));
    // Placed by hand in the right corner, 16 pixels from both edges; being outside the column it
    // takes no row there.
    close->move(kWidth - 16 - close->width(), 16);
    close->raise();

    auto& versionCheck = container.read(refreshableAppVersionProvider);
    const auto showUpdate = [this](const RefreshableAppVersionState& check) {
        update_->setText(aboutUpdateLine(check));
    };
    // Fills the line with the present state; the listener below serves the changes that follow.
    showUpdate(versionCheck.state());
    // showUpdate is copied into the listener, since the local one is gone when the constructor
    // returns.
    versionCheck.listen(this, [showUpdate](const RefreshableAppVersionState&,
                                           const RefreshableAppVersionState& next) { showUpdate(next); });

    showSdkVersion();
    sdkVersion_.listen(this, [this](const LocalCameraSdkVersionState&, const LocalCameraSdkVersionState&) {
        showSdkVersion();
    });
    bindTheme(this, [this](const ThemeColors& t) { setBorderColor(t.accentColor); });
}

// Reads the text from the notifier each time, so the first fill and the listener share one path.
void AboutDialog::showSdkVersion() {
    sdk_->setText(QStringLiteral("ZantriSDK: ") + sdkVersion_.state().displayText());
}

// Not a coroutine itself: the dialog is built at once, without a parent, and the route's task is
// passed on to the caller. A press outside leaves the dialog open.
QCoro::Task<void> AboutDialog::show(ProviderContainer& container, QWidget* context) {
    return showSettingsDialogRoute(new AboutDialog(container), context,
                                   SettingsDialogOutsidePress::keepsOpen);
}

}  // namespace zv
