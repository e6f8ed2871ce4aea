/*
 * Shows a labelled drop-down for the number of test runs and reports the chosen index. The
 * constructor and setToolbar derive the drop-down's configuration from the toolbar view model
 * through one helper, so both give the same look. A separate editable flag, refreshed from the
 * same model, decides whether a choice reaches the callback.
 */
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_test_runs_dropdown.h"

#include <QHBoxLayout>
#include <QLabel>

#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv {

namespace {

DropdownConfig gmslRunsConfig(const GmslMarginToolbarViewModel& toolbar) {
    DropdownConfig config;
    config.items = toolbar.runCountOptions;
    config.selectedIndex = toolbar.selectedRunCountIndex;
    config.hintText = QStringLiteral("Runs");
    config.isDisabled = !toolbar.runsEditable;
    config.width = 84;
    return config;
}

}  // namespace

GmslMarginTestRunsDropdown::GmslMarginTestRunsDropdown(const GmslMarginToolbarViewModel& toolbar,
                                                       std::function<void(int index)> onChosen,
                                                       QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* label = new QLabel(QStringLiteral("Test Runs"), this);
    QFont font = label->font();
    font.setPixelSize(15);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #224E73; background: transparent;"));
    row->addWidget(label);
    dropdown_ = new ThemedDropdown(
        gmslRunsConfig(toolbar),
        [this, onChosen = std::move(onChosen)](int index) {
            // A choice that slips through while a batch runs is not passed on.
            if (editable_ && onChosen) onChosen(index);
        },
        this);
    dropdown_->setObjectName(QStringLiteral("gmslRunsDropdown"));
    dropdown_->setAccessibleName(QStringLiteral("Test Runs"));
    dropdown_->setFixedSize(84, 32);
    row->addWidget(dropdown_);
    // The flag is false until this point, so a choice reported while the drop-down is being built
    // is dropped.
    editable_ = toolbar.runsEditable;
}

void GmslMarginTestRunsDropdown::setToolbar(const GmslMarginToolbarViewModel& toolbar) {
    // Updated before the configuration, so a choice reported during setConfig is judged by the new
    // state.
    editable_ = toolbar.runsEditable;
    DropdownConfig config = gmslRunsConfig(toolbar);
    // An unchanged configuration is not applied again, so frequent toolbar updates leave the
    // drop-down alone.
    if (config != dropdown_->config()) dropdown_->setConfig(std::move(config));
}

}  // namespace zv
