#include "app/presentation/screens/home_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/presentation/widgets/developer_mode_shortcut_listener.h"
#include "app/presentation/widgets/tab_buttons.h"
#include "app/providers/user_event_log_bridge_provider.h"
#include "app/windowing/presentation/widgets/custom_title_bar.h"
#include "features/app_update/presentation/widgets/app_update_startup_listener.h"
#include "features/camera_preview/presentation/providers/main_preview_tab_transition_coordinator.h"
#include "features/camera_preview/presentation/widgets/camera_selection_feedback_listener.h"
#include "features/main_camera/presentation/widgets/local_camera_app_listener.h"
#include "presentation/navigation/current_tab_provider.h"

namespace zv {

namespace {

// The coordinator selects the tab and hands the main preview's stream to and from the simulation
// grid; the click does not wait for the hand-off.
void switchTabWithHandoff(ProviderContainer& container, TabType tab) {
    auto switching = container.read(mainPreviewTabTransitionCoordinatorProvider).switchTab(tab);
}

}  // namespace

HomeScreen::HomeScreen(ProviderContainer& container, TabSwitch tabSwitch, ContentArea::ContentFactory content,
                       QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("home-screen"));
    if (!tabSwitch) tabSwitch = switchTabWithHandoff;
    // Starts every feature's activity-log bridge; the container keeps them listening.
    container_.read(appUserEventLogBridgeProvider);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    strip_ = new QWidget(this);
    strip_->setObjectName(QStringLiteral("title-strip"));
    strip_->setFixedHeight(kTitleStripHeight);
    // Title bar and tab row share one cell, the row on top; the layout keeps both in place through
    // every resize.
    auto* stripGrid = new QGridLayout(strip_);
    stripGrid->setContentsMargins(0, 0, 0, 0);
    titleBar_ = new CustomTitleBar(container_, strip_);
    stripGrid->addWidget(titleBar_, 0, 0, Qt::AlignTop);
    auto& tabs = container_.read(currentTabProvider);
    tabButtons_ = new TabButtons(
        tabs.state(), [this, tabSwitch](TabType tab) { tabSwitch(container_, tab); }, strip_);
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(16, 12, 0, 0);
    tabRow->addWidget(tabButtons_, 0, Qt::AlignTop);
    tabRow->addStretch(1);
    stripGrid->addLayout(tabRow, 0, 0);
    tabButtons_->raise();
    tabs.listen(this, [this](const TabType&, const TabType& next) { tabButtons_->setSelected(next); });
    column->addWidget(strip_);

    contentArea_ = new ContentArea(container_, std::move(content), {}, this);
    column->addWidget(contentArea_, 1);
}

QWidget* HomeScreen::wrapped(ProviderContainer& container, HomeScreen* home) {
    QWidget* w = new AppUpdateStartupListener(container, home);
    w = new CameraSelectionFeedbackListener(container, w);
    w = new LocalCameraAppListener(container, w);
    return new DeveloperModeShortcutListener(container, w);
}

}  // namespace zv
