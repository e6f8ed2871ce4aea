#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "features/bralix/domain/entities/bralix_inference_frame.h"

namespace zv {

// Server-sent events of one connection to a camera's inference stream. Events named "inference"
// carry one frame as JSON in their data; everything else is skipped.
class BralixInferenceSseParser {
public:
    static constexpr qsizetype kDefaultMaxEventData = 1024 * 1024;

    explicit BralixInferenceSseParser(qsizetype maxEventData = kDefaultMaxEventData)
        : maxEventData_(maxEventData) {}

    // One line without its end. An empty line completes the event; a completed inference event
    // gives its frame. A malformed event is logged and gives nothing; the connection goes on.
    // An event whose data passes the limit throws FormatException: a peer that sends such events
    // is not followed further (the connection is dropped).
    std::optional<BralixInferenceFrame> addLine(const QString& line);

    // Completes the pending event. Throws FormatException when its payload is no frame.
    std::optional<BralixInferenceFrame> flush();

    // Characters of data held for the pending event.
    qsizetype pendingDataSize() const { return dataSize_; }
    qsizetype maxEventData() const { return maxEventData_; }

private:
    qsizetype maxEventData_;
    std::optional<QString> eventName_;
    QStringList dataLines_;
    qsizetype dataSize_ = 0;
};

}  // namespace zv
