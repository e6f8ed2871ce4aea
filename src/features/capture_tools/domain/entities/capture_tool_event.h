#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "core/events/base_event.h"

namespace zv {

// What the snapshot and recording notifiers report to the view and the activity log. Every report
// is a new object, so two equal failures in a row are both heard.
struct CaptureToolEvent {
    enum class Kind { snapshotSaved, snapshotFailed, recordingSaved, recordingFailed };

    Kind kind;
    // The saved file's path for the saved kinds, the message for the failed ones.
    QString text;
    // For a saved file: what did not go as asked (a raw snapshot's description that could not be
    // written, frames a recording could not keep), as a sentence for the user.
    std::optional<QString> note;

    bool isFailure() const { return kind == Kind::snapshotFailed || kind == Kind::recordingFailed; }
};

// Capture-tool events on the process-wide event bus.
class CaptureToolActivityEvent : public BaseEvent {
public:
    using BaseEvent::BaseEvent;
};

class CaptureToolRecordingStartedEvent : public CaptureToolActivityEvent {
public:
    explicit CaptureToolRecordingStartedEvent(QString outputPath,
                                              QDateTime timestamp = QDateTime::currentDateTime())
        : CaptureToolActivityEvent(std::move(timestamp)), outputPath_(std::move(outputPath)) {}

    const QString& outputPath() const { return outputPath_; }
    QString typeName() const override { return QStringLiteral("CaptureToolRecordingStartedEvent"); }

private:
    QString outputPath_;
};

}  // namespace zv
