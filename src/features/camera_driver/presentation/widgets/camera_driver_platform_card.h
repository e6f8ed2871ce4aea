#pragma once

#include <QWidget>

#include "features/camera_driver/presentation/view_models/camera_driver_platform_cards.h"

class QLabel;

namespace zv {

class CustomHoverTooltip;

// One platform of the installer dialog: its icon, title, the info items (each with an information
// icon that shows its tooltip on hover) and the subtitle. Registry texts show as typed.
class CameraDriverPlatformCard : public QWidget {
    Q_OBJECT
public:
    explicit CameraDriverPlatformCard(CameraDriverPlatformCardViewModel viewModel, QWidget* parent = nullptr);

    const CameraDriverPlatformCardViewModel& viewModel() const { return viewModel_; }
    QLabel* titleLabel() const { return title_; }
    QList<QLabel*> infoLabels() const { return infoLabels_; }
    QList<CustomHoverTooltip*> tooltips() const { return tooltips_; }
    QLabel* subtitleLabel() const { return subtitle_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CameraDriverPlatformCardViewModel viewModel_;
    QLabel* title_ = nullptr;
    QList<QLabel*> infoLabels_;
    QList<CustomHoverTooltip*> tooltips_;
    QLabel* subtitle_ = nullptr;
};

}  // namespace zv
