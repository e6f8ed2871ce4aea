#pragma once

#include <QLabel>

#include "features/recondition_tool/presentation/view_models/recondition_view_model.h"

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace zv {

// The status line: green when a device was found, red otherwise; takes no space when not visible.
class DeviceStatusDisplay : public QLabel {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 250;
    explicit DeviceStatusDisplay(DeviceStatusConfig config, QWidget* parent = nullptr);
    void setConfig(const DeviceStatusConfig& config);
    const DeviceStatusConfig& config() const { return config_; }

private:
    void apply();

    DeviceStatusConfig config_;
    QGraphicsOpacityEffect* opacity_;
    QPropertyAnimation* fade_;
};

}  // namespace zv
