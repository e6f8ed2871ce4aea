#pragma once

#include <functional>

#include <QWidget>

#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_batch_view_model.h"

namespace zv {

class ThemedDropdown;

// "Test Runs" and a drop-down of the run counts; a choice reports the item's index. Disabled, it
// shows the disabled look and ignores choices.
class GmslMarginTestRunsDropdown : public QWidget {
    Q_OBJECT
public:
    GmslMarginTestRunsDropdown(const GmslMarginToolbarViewModel& toolbar,
                               std::function<void(int index)> onChosen, QWidget* parent = nullptr);

    void setToolbar(const GmslMarginToolbarViewModel& toolbar);
    ThemedDropdown* dropdown() const { return dropdown_; }

private:
    ThemedDropdown* dropdown_ = nullptr;
    bool editable_ = false;
};

}  // namespace zv
