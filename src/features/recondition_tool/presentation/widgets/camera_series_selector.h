#pragma once

#include <functional>

#include <QFrame>

#include "features/recondition_tool/presentation/view_models/recondition_view_model.h"

class QComboBox;

namespace zv {

// "Camera Series:" and a drop-down of the seven series; the detected one is marked and bold.
class CameraSeriesSelector : public QFrame {
    Q_OBJECT
public:
    CameraSeriesSelector(CameraSeriesSelectorConfig config, std::function<void(CameraSeries)> onChanged,
                         QWidget* parent = nullptr);
    void setConfig(const CameraSeriesSelectorConfig& config);
    CameraSeries currentSeries() const { return current_; }
    QComboBox* dropDown() const { return box_; }
    // "UVC-PDA-FPD3 / UVC-PDA3 (detected)" for the detected series.
    static QString itemLabel(CameraSeries series, std::optional<CameraSeries> detected);

private:
    void rebuildItems();

    CameraSeriesSelectorConfig config_;
    std::function<void(CameraSeries)> onChanged_;
    CameraSeries current_;
    QComboBox* box_;
};

}  // namespace zv
