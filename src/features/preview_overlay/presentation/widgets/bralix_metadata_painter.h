#pragma once

#include <QSizeF>
#include <QString>

#include "features/bralix/domain/entities/bralix_inference_frame.h"

class QFont;
class QPainter;
class QPaintDevice;

namespace zv {

// Paints one inference frame over a picture of any size: the class-count panel, the landmarks and
// the boxes with their labels, in that order. Coordinates of the frame are normalised to the picture.
class BralixMetadataPainter {
public:
    explicit BralixMetadataPainter(BralixInferenceFrame frame) : frame_(std::move(frame)) {}

    const BralixInferenceFrame& frame() const { return frame_; }

    // Paints onto the area (0, 0, size); nothing unless both sides are positive.
    void paint(QPainter& painter, QSizeF size) const;

    // Only a new frame id is worth a repaint.
    bool shouldRepaint(const BralixMetadataPainter& previous) const {
        return frame_.frameId != previous.frame_.frameId;
    }

    // "<label> <confidence in percent, no decimals>%"; a confidence that is not finite or out of
    // all reason is held to a printable range first.
    static QString percentText(double confidence);
    static QString detectionLabelText(const BralixDetection& detection);

    // The application's default font, bold, sizePx logical pixels high on the device.
    static QFont labelFont(double sizePx, const QPaintDevice* device);

private:
    void paintClassCounts(QPainter& painter, double w, double h, double fontSize) const;
    void paintLandmarks(QPainter& painter, double w, double h, double shorter) const;
    void paintDetections(QPainter& painter, double w, double h, double shorter, double fontSize) const;

    BralixInferenceFrame frame_;
};

}  // namespace zv
