#pragma once

#include <optional>

#include <QWidget>

#include "features/bralix/domain/entities/bralix_inference_frame.h"

class QPainter;

namespace zv {

// The classification results of a frame in a panel at the top-left corner of its area. It fills its
// area and takes no pointer input.
class BralixClassificationPanel : public QWidget {
public:
    explicit BralixClassificationPanel(QWidget* parent = nullptr);

    void setFrame(std::optional<BralixInferenceFrame> frame);
    const std::optional<BralixInferenceFrame>& frame() const { return frame_; }

    // Paints the panel for an area of the given size.
    static void paintPanel(QPainter& painter, QSizeF area, const QList<BralixClassificationResult>& results);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<BralixInferenceFrame> frame_;
};

}  // namespace zv
