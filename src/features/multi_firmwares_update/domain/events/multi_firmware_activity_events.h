#pragma once

#include <QString>

#include "core/events/base_event.h"

namespace zv {

// What the batch firmware update tells the activity log: its start and how it ended. isTestMode
// marks a batch whose flashes were simulated (developer mode).
class MultiFirmwareActivityEvent : public BaseEvent {
public:
    using BaseEvent::BaseEvent;
};

class MultiFirmwareActivityStartedEvent final : public MultiFirmwareActivityEvent {
public:
    MultiFirmwareActivityStartedEvent(int cameraCount, int taskCount, bool isTestMode = false)
        : cameraCount(cameraCount), taskCount(taskCount), isTestMode(isTestMode) {}
    QString typeName() const override { return QStringLiteral("MultiFirmwareActivityStartedEvent"); }

    const int cameraCount;
    const int taskCount;
    const bool isTestMode;
};

class MultiFirmwareActivityCompletedEvent final : public MultiFirmwareActivityEvent {
public:
    MultiFirmwareActivityCompletedEvent(int cameraCount, int taskCount, bool isTestMode = false,
                                        int failedStepCount = 0, QString failedStepReason = {})
        : cameraCount(cameraCount),
          taskCount(taskCount),
          isTestMode(isTestMode),
          failedStepCount(failedStepCount),
          failedStepReason(std::move(failedStepReason)) {}
    QString typeName() const override { return QStringLiteral("MultiFirmwareActivityCompletedEvent"); }

    const int cameraCount;
    const int taskCount;
    const bool isTestMode;
    // Tasks whose flash went through but a step after it (the bridge reset, reading the camera
    // again) failed, and the first one's error.
    const int failedStepCount;
    const QString failedStepReason;
};

class MultiFirmwareActivityFailedEvent final : public MultiFirmwareActivityEvent {
public:
    MultiFirmwareActivityFailedEvent(int taskCount, int completedTaskCount, QString reason,
                                     bool isTestMode = false)
        : taskCount(taskCount),
          completedTaskCount(completedTaskCount),
          reason(std::move(reason)),
          isTestMode(isTestMode) {}
    QString typeName() const override { return QStringLiteral("MultiFirmwareActivityFailedEvent"); }

    const int taskCount;
    const int completedTaskCount;
    const QString reason;
    const bool isTestMode;
};

class MultiFirmwareActivityRejectedEvent final : public MultiFirmwareActivityEvent {
public:
    explicit MultiFirmwareActivityRejectedEvent(QString reason) : reason(std::move(reason)) {}
    QString typeName() const override { return QStringLiteral("MultiFirmwareActivityRejectedEvent"); }

    const QString reason;
};

}  // namespace zv
