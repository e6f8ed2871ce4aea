#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "app/presentation/widgets/content_area.h"
#include "presentation/navigation/tab_type.h"

namespace zv {

class ProviderContainer;
class CustomTitleBar;
class TabButtons;

// Title strip (title bar with the tab buttons over it) above the selected tab's content.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    using TabSwitch = std::function<void(ProviderContainer&, TabType)>;
    static constexpr int kTitleStripHeight = 56;

    HomeScreen(ProviderContainer& container, TabSwitch tabSwitch = {},
               ContentArea::ContentFactory content = {}, QWidget* parent = nullptr);

    TabButtons* tabButtons() const { return tabButtons_; }
    CustomTitleBar* titleBar() const { return titleBar_; }
    ContentArea* contentArea() const { return contentArea_; }

    // The home screen inside its listeners, outermost first: developer-mode shortcuts, local
    // camera application, camera selection feedback, application update start-up.
    static QWidget* wrapped(ProviderContainer& container, HomeScreen* home);

private:
    ProviderContainer& container_;
    QWidget* strip_;
    CustomTitleBar* titleBar_;
    TabButtons* tabButtons_;
    ContentArea* contentArea_;
};

}  // namespace zv
