#pragma once

#include <QWidget>

namespace zv {

class ProviderContainer;

// The empty part of a title bar: a drag that starts here moves the window.
class DraggableArea : public QWidget {
    Q_OBJECT
public:
    explicit DraggableArea(ProviderContainer& container, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    ProviderContainer& container_;
};

}  // namespace zv
