#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "sim_types.h"

namespace bralixsim {

// What the simulated camera sees at one moment. One function of time feeds both its inference
// events and the picture it streams, so that the boxes of an event line up with the picture of the
// same moment. Positions are in pixels of a width x height picture, rounded to a tenth.
struct SceneObject {
    int classId = 0;
    QString label;
    double confidence = 0;
    double x = 0, y = 0, w = 0, h = 0;
};

struct ScenePoint {
    double x = 0, y = 0, z = 0;
};

struct Scene {
    QList<SceneObject> objects;   // what is in the picture; the boxes a detection reports
    QList<ScenePoint> landmarks;  // landmarks only
    QList<SceneObject> topK;      // classification only: the classes, without boxes
};

// The scene of a metadata type ("detection" for anything else) at timeMs (milliseconds since the
// epoch); it repeats every hour.
Scene sceneAt(const QString& type, qint64 timeMs, int width, int height);

// The metadata types a model can publish.
bool isMetadataType(const QString& type);

// One inference frame of the given type ("detection", "classification", "landmarks") as compact
// JSON: the scene at timestampUs, its coordinates normalised to the width x height picture.
QByteArray inferenceFrameJson(const QString& type, qint64 frameId, int width, int height, qint64 timestampUs);

// "event: inference", the frame as one data line, and the blank line that ends the event.
QByteArray inferenceEvent(const QByteArray& frameJson);

// Named event-stream scripts for the parser's hard cases: "comments", "id_retry",
// "two_data_lines", "no_blank", "cr", "crlf", "last_without_blank", "bad_json", "other_event",
// "cut", "bad_utf8"; and, written in several pieces, "cr_split", "crlf_split" (a line end split
// across writes), "oversized" (an event of 1.5 MiB of data, then a good one) and "endless_line"
// (2 MiB of one data line that never ends). Their frames are of the given metadata type.
QStringList sseScriptPresetNames();
std::optional<SseScript> sseScriptPreset(const QString& name, const QString& metadataType = "detection");

}  // namespace bralixsim
