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
    rebuild();
}

void TabButtons::setSelected(TabType selected) {
    if (selected == selected_) return;
    selected_ = selected;
    rebuild();
}

SingleTabButton* TabButtons::button(TabType tab) const {
    for (auto* b : findChildren<SingleTabButton*>(Qt::FindDirectChildrenOnly)) {
        if (b->tab() == tab && !b->property("retired").toBool()) return b;
    }
    return nullptr;
}

void TabButtons::rebuild() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    while (auto* item = row->takeAt(0)) {
        if (auto* w = item->widget()) {
            w->setProperty("retired", true);
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (TabType tab : allTabTypes) {
        const bool isSelected = tab == selected_;
        auto* b = new SingleTabButton(
            tab, isSelected,
            [this, tab] {
                if (tab != selected_ && onSelect_) onSelect_(tab);
            },
            this);
        row->addSpacing(10);
        row->addWidget(b);
        row->addSpacing(10);
    }
    adjustSize();
}

}  // namespace zv
