#include "app/presentation/widgets/tab_buttons.h"

#include <QHBoxLayout>

#include "app/presentation/widgets/single_tab_button.h"

namespace zv {

TabButtons::TabButtons(TabType selected, SelectionHandler onSelect, QWidget* parent)
    : QWidget(parent), selected_(selected), onSelect_(std::move(onSelect)) {
    setObjectName(QStringLiteral("tab-buttons"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The row is exactly as large as its buttons, whoever places it.
    row->setSizeConstraint(QLayout::SetFixedSize);
    // The buttons live as long as the row and only change their look: buttons made while the row
    // is on screen start hidden, and sizing the row around them then collapses it.
    for (TabType tab : allTabTypes) {
        auto* b = new SingleTabButton(
            tab, tab == selected_,
            [this, tab] {
                if (tab != selected_ && onSelect_) onSelect_(tab);
            },
            this);
        row->addSpacing(10);
        row->addWidget(b);
        row->addSpacing(10);
        buttons_.push_back(b);
    }
}

void TabButtons::setSelected(TabType selected) {
    if (selected == selected_) return;
    selected_ = selected;
    for (auto* b : buttons_) b->setSelectedTab(b->tab() == selected_);
}

SingleTabButton* TabButtons::button(TabType tab) const {
    for (auto* b : buttons_) {
        if (b->tab() == tab) return b;
    }
    return nullptr;
}

}  // namespace zv
