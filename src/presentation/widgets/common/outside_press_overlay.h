#pragma once

#include <functional>

#include <QWidget>

namespace zv {

// Covers the window while an in-window menu is open: a press outside `box` goes no further and
// calls onOutsidePress once the event is done; a press inside the box reaches it as usual.
class OutsidePressOverlay : public QWidget {
public:
    OutsidePressOverlay(QWidget* window, const QString& objectName, std::function<void()> onOutsidePress);

    QWidget* box = nullptr;

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    std::function<void()> onOutsidePress_;
};

}  // namespace zv
