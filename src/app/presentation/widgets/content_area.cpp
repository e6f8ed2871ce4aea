/*
 * Shows the page of the selected tab with the logo floating over its bottom right corner. The
 * constructor listens to the current tab, and each change goes through show(), which drops the old
 * page and asks the content factory for a new one. The logo is not in the layout, so placeLogo()
 * positions it after every switch and resize.
 */
#include "app/presentation/widgets/content_area.h"

#include <QLabel>
#include <QVBoxLayout>

#include "features/branding/presentation/widgets/logo_widget.h"
#include "features/simulation/grid/presentation/pages/simulation_page.h"
#include "features/workspace_layout/presentation/pages/workspace_surface_page.h"
#include "presentation/navigation/current_tab_provider.h"

namespace zv {

ContentArea::ContentArea(ProviderContainer& container, ContentFactory content, const LogoFactory& logo,
                         QWidget* parent)
    : QWidget(parent), container_(container), contentFactory_(content ? std::move(content) : defaultContent) {
    setObjectName(QStringLiteral("content-area"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Created before the first show(), which sets its visibility and position. An empty factory
    // falls back to the default one.
    logo_ = (logo ? logo : defaultLogo)(container_, this);
    auto& tabs = container_.read(currentTabProvider);
    tabs.listen(this, [this](const TabType&, const TabType& next) { show(next); });
    // Builds the page for the tab that is already selected, without waiting for a change.
    show(tabs.state());
}

QWidget* ContentArea::defaultContent(ProviderContainer& container, TabType tab, QWidget* parent) {
    switch (tab) {
        case TabType::settings:
            return new WorkspaceSurfacePage(container, WorkspaceSurfaceId::settings, parent);
        case TabType::tools:
            return new WorkspaceSurfacePage(container, WorkspaceSurfaceId::tools, parent);
        case TabType::labs:
            return new WorkspaceSurfacePage(container, WorkspaceSurfaceId::labs, parent);
        case TabType::simulation:
            return new SimulationPage(container, parent);
    }
    // Reached only for a value outside the cases above; show() then leaves the area without a
    // page.
    return nullptr;
}

QWidget* ContentArea::defaultLogo(ProviderContainer& container, QWidget* parent) {
    return new LogoWidget(container, parent);
}

void ContentArea::show(TabType tab) {
    shown_ = tab;
    if (content_) {
        // Hidden at once so that it takes no room beside the new page. Deletion waits for the
        // event loop, in case code of the old page is still running.
        content_->hide();
        content_->deleteLater();
    }
    content_ = contentFactory_(container_, tab, this);
    if (content_) layout()->addWidget(content_);
    if (logo_) {
        logo_->setVisible(tab != TabType::simulation);
        // The new page was created after the logo and would otherwise be stacked over it.
        logo_->raise();
        placeLogo();
    }
}

void ContentArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLogo();
}

void ContentArea::placeLogo() {
    if (!logo_) return;
    // Takes the larger of hint and present size, so the logo never shrinks here. In an area of 800
    // by 600, a logo of 120 by 40 lands at 668, 548, leaving 12 pixels to the right and below.
    const QSize s = logo_->sizeHint().expandedTo(logo_->size());
    logo_->setGeometry(width() - 12 - s.width(), height() - 12 - s.height(), s.width(), s.height());
}

}  // namespace zv
