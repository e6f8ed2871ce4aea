#pragma once

#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include "features/preview_overlay/domain/entities/grid_type.h"

namespace zv {

class GridNotifier;
class ProviderContainer;

// One grid type's button in the selector: its icon, filled while it is the current type.
class GridTypeOptionButton : public QAbstractButton {
    Q_OBJECT
public:
    GridTypeOptionButton(GridType type, QWidget* parent = nullptr);
    GridType gridType() const { return type_; }
    void setCurrent(bool current, const QColor& fill);
    bool isCurrent() const { return current_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GridType type_;
    bool current_ = false;
    QColor fill_;
};

// The five grid types in a framed row; nothing (zero size) while the grid is off.
class GridTypeSelector : public QWidget {
    Q_OBJECT
public:
    explicit GridTypeSelector(ProviderContainer& container, QWidget* parent = nullptr);

    const std::vector<GridTypeOptionButton*>& buttons() const { return buttons_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    GridNotifier& grid_;
    QWidget* box_ = nullptr;
    std::vector<GridTypeOptionButton*> buttons_;
    QColor border_;
};

}  // namespace zv
