#pragma once

#include <algorithm>
#include <exception>
#include <variant>

#include <QString>

#include "features/gmsl_link_margin/domain/entities/gmsl_margin_result.h"

namespace zv {

inline int clampGmslMarginPercent(int progress) { return std::clamp(progress, 0, 100); }

// Updates of one SDK run. The percent is passed on as the SDK reported it.
struct GmslMarginRunProgress {
    int progress = 0;
    friend bool operator==(const GmslMarginRunProgress&, const GmslMarginRunProgress&) = default;
};
struct GmslMarginRunCompleted {
    GmslMarginResult result;
    friend bool operator==(const GmslMarginRunCompleted&, const GmslMarginRunCompleted&) = default;
};
using GmslMarginRunUpdate = std::variant<GmslMarginRunProgress, GmslMarginRunCompleted>;

// Events of one camera's test.
struct GmslMarginPreparingEvent {
    QString message = QStringLiteral("Preparing GMSL link margin test");
    friend bool operator==(const GmslMarginPreparingEvent&, const GmslMarginPreparingEvent&) = default;
};
struct GmslMarginProgressEvent {
    int progress = 0;  // 0..100
    friend bool operator==(const GmslMarginProgressEvent&, const GmslMarginProgressEvent&) = default;
};
struct GmslMarginCompletedEvent {
    GmslMarginResult result;
    friend bool operator==(const GmslMarginCompletedEvent&, const GmslMarginCompletedEvent&) = default;
};
using GmslMarginEvent =
    std::variant<GmslMarginPreparingEvent, GmslMarginProgressEvent, GmslMarginCompletedEvent>;

// Events of a batch; the per-camera ones name the camera by its device path.
struct GmslMarginTaskEvent {
    QString devicePath;
    friend bool operator==(const GmslMarginTaskEvent&, const GmslMarginTaskEvent&) = default;
};
struct GmslMarginTaskStartedEvent : GmslMarginTaskEvent {
    friend bool operator==(const GmslMarginTaskStartedEvent&, const GmslMarginTaskStartedEvent&) = default;
};
struct GmslMarginTaskProgressEvent : GmslMarginTaskEvent {
    int progress = 0;  // 0..100
    friend bool operator==(const GmslMarginTaskProgressEvent&, const GmslMarginTaskProgressEvent&) = default;
};
struct GmslMarginTaskCompletedEvent : GmslMarginTaskEvent {
    GmslMarginResult result;
    friend bool operator==(const GmslMarginTaskCompletedEvent&,
                           const GmslMarginTaskCompletedEvent&) = default;
};
struct GmslMarginTaskFailedEvent : GmslMarginTaskEvent {
    std::exception_ptr error;
    // The failure as users read it.
    QString errorText() const;
    // Failures compare by their text: two failures with equal text are the same outcome.
    friend bool operator==(const GmslMarginTaskFailedEvent& a, const GmslMarginTaskFailedEvent& b) {
        return a.devicePath == b.devicePath && a.errorText() == b.errorText();
    }
};
struct GmslMarginBatchCompletedEvent {
    friend bool operator==(const GmslMarginBatchCompletedEvent&,
                           const GmslMarginBatchCompletedEvent&) = default;
};
using GmslMarginBatchEvent =
    std::variant<GmslMarginTaskStartedEvent, GmslMarginTaskProgressEvent, GmslMarginTaskCompletedEvent,
                 GmslMarginTaskFailedEvent, GmslMarginBatchCompletedEvent>;

}  // namespace zv
