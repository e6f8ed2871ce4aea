#pragma once

#include <QWidget>

namespace zv {

class ProviderContainer;

// Opens the route configuration dialog; a button labelled "Route Config" with the hover tooltip
// "Load route config yaml". Media routes exist only on the embedded boards, so the owner places it
// only where shouldShow() holds.
class RouteConfigButton : public QWidget {
    Q_OBJECT
public:
    explicit RouteConfigButton(ProviderContainer& container, QWidget* parent = nullptr);

    // False on x64 builds.
    static bool shouldShow();
    void press();

private:
    ProviderContainer& container_;
};

}  // namespace zv
