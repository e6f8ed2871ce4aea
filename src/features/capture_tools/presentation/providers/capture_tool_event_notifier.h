#pragma once

#include <memory>

#include "core/state/state_notifier.h"
#include "features/capture_tools/domain/entities/capture_tool_event.h"

namespace zv {

// The latest capture-tool event, absent at first; each operation replaces it with a new one.
// shared: each event is an immutable value every listener may keep
class CaptureToolEventNotifier : public ReplacingStateNotifier<std::shared_ptr<const CaptureToolEvent>> {
public:
    CaptureToolEventNotifier() : ReplacingStateNotifier(nullptr) {}

    void snapshotSaved(const QString& path, std::optional<QString> note = std::nullopt) {
        report(CaptureToolEvent::Kind::snapshotSaved, path, std::move(note));
    }
    void snapshotFailed(const QString& message) { report(CaptureToolEvent::Kind::snapshotFailed, message); }
    void recordingSaved(const QString& path, std::optional<QString> note = std::nullopt) {
        report(CaptureToolEvent::Kind::recordingSaved, path, std::move(note));
    }
    void recordingFailed(const QString& message) { report(CaptureToolEvent::Kind::recordingFailed, message); }

private:
    void report(CaptureToolEvent::Kind kind, const QString& text,
                std::optional<QString> note = std::nullopt) {
        setState(std::make_shared<const CaptureToolEvent>(CaptureToolEvent{kind, text, std::move(note)}));
    }
};

}  // namespace zv
