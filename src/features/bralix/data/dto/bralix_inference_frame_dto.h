#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace zv {

// The wire form of one inference frame, as a Bralix camera publishes it on its event stream.

struct BralixInferenceStreamInfoDto {
    qint64 width = 0;
    qint64 height = 0;
    friend bool operator==(const BralixInferenceStreamInfoDto&,
                           const BralixInferenceStreamInfoDto&) = default;
};

struct BralixBoundingBoxDto {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    friend bool operator==(const BralixBoundingBoxDto&, const BralixBoundingBoxDto&) = default;
};

struct BralixDetectionDto {
    qint64 classId = 0;
    QString label{};
    double confidence = 0;
    BralixBoundingBoxDto bbox{};
    friend bool operator==(const BralixDetectionDto&, const BralixDetectionDto&) = default;
};

struct BralixClassificationResultDto {
    qint64 classId = 0;
    QString label{};
    double confidence = 0;
    friend bool operator==(const BralixClassificationResultDto&,
                           const BralixClassificationResultDto&) = default;
};

struct BralixLandmarkDto {
    double x = 0;
    double y = 0;
    double z = 0;
    friend bool operator==(const BralixLandmarkDto&, const BralixLandmarkDto&) = default;
};

struct BralixLandmarkSetDto {
    QString label{};
    double score = 1;
    QList<BralixLandmarkDto> landmarks{};
    friend bool operator==(const BralixLandmarkSetDto&, const BralixLandmarkSetDto&) = default;
};

struct BralixInferenceFrameDto {
    QString type{};
    QString schemaVersion{};
    qint64 frameId = 0;
    qint64 timestampUs = 0;
    BralixInferenceStreamInfoDto stream{};
    QList<BralixDetectionDto> detections{};
    QList<BralixClassificationResultDto> classifications{};
    QList<BralixLandmarkSetDto> landmarkSets{};

    // Decodes the text of one event's data through the bounded JSON reader. FormatException when
    // it is not JSON, passes a limit or is not a frame.
    static BralixInferenceFrameDto fromJsonString(const QString& text);
    // The same from the data's UTF-8 bytes.
    static BralixInferenceFrameDto fromJsonBytes(QByteArrayView bytes);
    // Strict: integers must be written without fraction or exponent; the first failing check,
    // in a fixed order, names the key ("Field \"frame_id\" must be an int").
    static BralixInferenceFrameDto fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const BralixInferenceFrameDto&, const BralixInferenceFrameDto&) = default;
};

}  // namespace zv
