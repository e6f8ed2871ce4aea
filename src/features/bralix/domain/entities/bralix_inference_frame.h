#pragma once

#include <QList>
#include <QString>

namespace zv {

// The size of the image an inference frame's coordinates refer to.
struct BralixInferenceStreamInfo {
    qint64 width = 0;
    qint64 height = 0;

    friend bool operator==(const BralixInferenceStreamInfo&, const BralixInferenceStreamInfo&) = default;
};

// As sent by the camera: normalised to the picture (0 = left or top edge, 1 = right or bottom).
struct BralixBoundingBox {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    friend bool operator==(const BralixBoundingBox&, const BralixBoundingBox&) = default;
};

struct BralixDetection {
    qint64 classId = 0;
    QString label{};
    double confidence = 0;
    BralixBoundingBox box{};

    friend bool operator==(const BralixDetection&, const BralixDetection&) = default;
};

struct BralixClassificationResult {
    qint64 classId = 0;
    QString label{};
    double confidence = 0;

    friend bool operator==(const BralixClassificationResult&, const BralixClassificationResult&) = default;
};

struct BralixLandmark {
    double x = 0;
    double y = 0;
    double z = 0;

    friend bool operator==(const BralixLandmark&, const BralixLandmark&) = default;
};

struct BralixLandmarkSet {
    QString label{};
    double score = 1;
    QList<BralixLandmark> landmarks{};

    friend bool operator==(const BralixLandmarkSet&, const BralixLandmarkSet&) = default;
};

struct BralixDetectionClassCount {
    qint64 classId = 0;
    QString label{};
    qint64 count = 0;

    friend bool operator==(const BralixDetectionClassCount&, const BralixDetectionClassCount&) = default;
};

// The model's results for one processed picture of a Bralix camera's stream.
struct BralixInferenceFrame {
    QString type{};  // "detection", "classification" or "landmarks"
    QString schemaVersion{};
    qint64 frameId = 0;
    qint64 timestampUs = 0;
    BralixInferenceStreamInfo stream{};
    QList<BralixDetection> detections{};
    QList<BralixClassificationResult> classifications{};
    QList<BralixLandmarkSet> landmarkSets{};

    // The detections counted per class id and label (a label differing only in case counts apart),
    // sorted by trimmed label without regard to case, then by class id.
    QList<BralixDetectionClassCount> classCounts() const;

    friend bool operator==(const BralixInferenceFrame&, const BralixInferenceFrame&) = default;
};

}  // namespace zv
