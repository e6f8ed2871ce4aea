#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "presentation/navigation/tab_type.h"

namespace zv {

class SingleTabButton;

// One button per tab, in tab order; pressing the selected tab does nothing.
class TabButtons : public QWidget {
    Q_OBJECT
public:
    using SelectionHandler = std::function<void(TabType)>;
    TabButtons(TabType selected, SelectionHandler onSelect, QWidget* parent = nullptr);

    void setSelected(TabType selected);
    TabType selected() const { return selected_; }
    SingleTabButton* button(TabType tab) const;

private:
    TabType selected_;
    SelectionHandler onSelect_;
    std::vector<SingleTabButton*> buttons_;
};

}  // namespace zv
