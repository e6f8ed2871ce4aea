#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "sim_types.h"

namespace bralixsim {

// The metadata types a model can publish.
bool isMetadataType(const QString& type);

// One inference frame of the given type ("detection", "classification", "landmarks") as compact
// JSON; the boxes and points move with frameId.
QByteArray inferenceFrameJson(const QString& type, qint64 frameId, int width, int height, qint64 timestampUs);

// "event: inference", the frame as one data line, and the blank line that ends the event.
QByteArray inferenceEvent(const QByteArray& frameJson);

// Named event-stream scripts for the parser's hard cases: "comments", "id_retry",
// "two_data_lines", "no_blank", "cr", "crlf", "last_without_blank", "bad_json", "other_event",
// "cut". Their frames are of the given metadata type.
QStringList sseScriptPresetNames();
std::optional<SseScript> sseScriptPreset(const QString& name, const QString& metadataType = "detection");

}  // namespace bralixsim
