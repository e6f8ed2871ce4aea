#pragma once

#include <optional>

#include <QWidget>

#include "features/bralix/domain/entities/bralix_inference_frame.h"

namespace zv {

class BralixClassificationPanel;
class BralixMetadataLayer;

// The inference results of a Bralix camera over its live picture. The player places it over the
// picture in a box of exactly the displayed picture's size; its layers fill it and every pointer
// event passes through to what lies below.
class BralixMetadataOverlay : public QWidget {
public:
    explicit BralixMetadataOverlay(QWidget* parent = nullptr);

    // The latest frame of the inference stream, or none while it loads or has failed.
    void setFrame(std::optional<BralixInferenceFrame> frame);
    const std::optional<BralixInferenceFrame>& frame() const { return frame_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<BralixInferenceFrame> frame_;
    BralixMetadataLayer* layer_;
    BralixClassificationPanel* panel_;
};

// The painted layer of the overlay: count panel, landmarks and boxes. A frame with the id of the
// one shown asks for no repaint.
class BralixMetadataLayer : public QWidget {
public:
    explicit BralixMetadataLayer(QWidget* parent = nullptr);

    void setFrame(const BralixInferenceFrame& frame);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<BralixInferenceFrame> frame_;
};

}  // namespace zv
