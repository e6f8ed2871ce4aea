#pragma once

#include <QWidget>

namespace zv {

class LabeledToolButton;
class ProviderContainer;

// The Labs panel "GMSL Link Margin (beta)": a line on what the tool does and the button that opens it.
class GmslMarginContent : public QWidget {
    Q_OBJECT
public:
    explicit GmslMarginContent(ProviderContainer& container, QWidget* parent = nullptr);

    LabeledToolButton* openButton() const { return button_; }

private:
    ProviderContainer& container_;
    LabeledToolButton* button_ = nullptr;
};

}  // namespace zv
