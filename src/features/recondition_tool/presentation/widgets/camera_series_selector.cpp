/*
 * Builds a framed label and drop-down for picking a camera series, and keeps the user's pick apart
 * from the configuration it was given. Rows mirror config_.seriesList by index, while current_
 * holds the chosen value. A user's pick updates current_ and calls the callback; setConfig swaps
 * the configuration, refills the rows and reselects current_ without calling it.
 */
#include "features/recondition_tool/presentation/widgets/camera_series_selector.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QSignalBlocker>

namespace zv {

// current_ reads config_ and not the parameter, which has been moved from by then. This relies on
// config_ being declared before current_ in the class.
CameraSeriesSelector::CameraSeriesSelector(CameraSeriesSelectorConfig config,
                                           std::function<void(CameraSeries)> onChanged, QWidget* parent)
    : QFrame(parent),
      config_(std::move(config)),
      onChanged_(std::move(onChanged)),
      current_(config_.selectedSeries),
      box_(new QComboBox(this)) {
    setObjectName(QStringLiteral("reconditionSeriesBox"));
    setFixedSize(450, 50);
    setStyleSheet(QStringLiteral(
        "#reconditionSeriesBox { background: #E8F0F7; border: 2px solid #8BA3B8; border-radius: 8px; }"
        "#reconditionSeriesLabel { color: #2C3E50; font-size: 16px; font-weight: 600; background: "
        "transparent; }"
        "#reconditionSeriesSelector { background: white; color: #2C3E50; border: 1px solid #CCCCCC; "
        "border-radius: 4px; font-size: 12px; font-weight: 600; padding-left: 8px; }"
        "#reconditionSeriesSelector QAbstractItemView { background: white; color: #2C3E50; border-radius: "
        "4px; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(15, 0, 20, 0);
    auto* label = new QLabel(QStringLiteral("Camera Series:"), this);
    label->setObjectName(QStringLiteral("reconditionSeriesLabel"));
    layout->addWidget(label);
    layout->addStretch(1);
    box_->setObjectName(QStringLiteral("reconditionSeriesSelector"));
    box_->setFixedSize(280, 30);
    auto* list = new QListView(box_);
    list->setUniformItemSizes(true);
    box_->setView(list);
    box_->setMaxVisibleItems(6);  // 6 x 32 stays within 200
    layout->addWidget(box_);
    rebuildItems();
    // activated is sent for user choices only, not for setCurrentIndex. current_ is set before the
    // callback, so currentSeries() already gives the new value inside it.
    connect(box_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= config_.seriesList.size()) return;
        current_ = config_.seriesList.at(index);
        if (onChanged_) onChanged_(current_);
    });
}

QString CameraSeriesSelector::itemLabel(CameraSeries series, std::optional<CameraSeries> detected) {
    // An empty detected value equals no series, so nothing gets the suffix then.
    return CameraSeriesX::displayLabel(series) +
           (detected == series ? QStringLiteral(" (detected)") : QString());
}

void CameraSeriesSelector::setConfig(const CameraSeriesSelectorConfig& config) {
    if (config == config_) return;
    // The drop-down keeps its own value; a configuration with another selected series replaces it.
    if (config.selectedSeries != config_.selectedSeries) current_ = config.selectedSeries;
    // Has to follow the comparison above and precede the rebuild, which reads config_. Example:
    // the user picks hza while the configuration says hzc; a new one that still says hzc but has
    // another detected series leaves hza selected.
    config_ = config;
    rebuildItems();
}

void CameraSeriesSelector::rebuildItems() {
    // Clearing, filling and reselecting would each send index signals; they are held back until
    // the method returns.
    const QSignalBlocker block(box_);
    box_->clear();
    for (int i = 0; i < config_.seriesList.size(); ++i) {
        const CameraSeries series = config_.seriesList.at(i);
        box_->addItem(itemLabel(series, config_.detectedSeries));
        QFont itemFont = box_->font();
        itemFont.setPixelSize(12);
        itemFont.setWeight(config_.detectedSeries == series ? QFont::Bold : QFont::DemiBold);
        box_->setItemData(i, itemFont, Qt::FontRole);
        box_->setItemData(i, QSize(280, 32), Qt::SizeHintRole);
    }
    // If current_ is not in the list, indexOf gives -1 and the box shows no selection.
    box_->setCurrentIndex(static_cast<int>(config_.seriesList.indexOf(current_)));
}

}  // namespace zv
