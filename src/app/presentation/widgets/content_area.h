#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "presentation/navigation/tab_type.h"

namespace zv {

class ProviderContainer;

// Shows the selected tab's content; the branding logo lies over every tab but Simulation.
class ContentArea : public QWidget {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget*(ProviderContainer&, TabType, QWidget* parent)>;
    using LogoFactory = std::function<QWidget*(ProviderContainer&, QWidget* parent)>;

    ContentArea(ProviderContainer& container, ContentFactory content = {}, const LogoFactory& logo = {},
                QWidget* parent = nullptr);

    QWidget* currentContent() const { return content_; }
    QWidget* logo() const { return logo_; }
    TabType shownTab() const { return shown_; }

    // The real content of a tab (workspace surfaces, simulation page).
    static QWidget* defaultContent(ProviderContainer& container, TabType tab, QWidget* parent);
    static QWidget* defaultLogo(ProviderContainer& container, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void show(TabType tab);
    void placeLogo();

    ProviderContainer& container_;
    ContentFactory contentFactory_;
    QPointer<QWidget> content_;
    QWidget* logo_;
    TabType shown_ = TabType::settings;
};

}  // namespace zv
