/*
 * Defines the events that tell the activity log how a batch went: started, completed with its
 * counts, failed with a reason, or rejected. Each one takes its data in the constructor and keeps
 * it in const members, so a handler can read it but not change it.
 */
#pragma once

#include <QString>

#include "core/events/base_event.h"

namespace zv {

// What the tool reports to the activity log. isTestMode marks a batch of simulated runs, whose
// numbers are no measurement.
class GmslMarginActivityEvent : public BaseEvent {
public:
    using BaseEvent::BaseEvent;
};

class GmslMarginActivityStartedEvent final : public GmslMarginActivityEvent {
public:
    // isTestMode defaults to false, so whoever reports a simulated batch has to pass true.
    GmslMarginActivityStartedEvent(int cameraCount, int iteration, bool isTestMode = false)
        : cameraCount(cameraCount), iteration(iteration), isTestMode(isTestMode) {}
    // The name is a plain literal, so renaming the class does not change it.
    QString typeName() const override { return QStringLiteral("GmslMarginActivityStartedEvent"); }

    const int cameraCount;
    const int iteration;
    const bool isTestMode;
};

class GmslMarginActivityCompletedEvent final : public GmslMarginActivityEvent {
public:
    // The counts are stored as given: for four cameras with one failure the caller passes 4, 3, 1.
    GmslMarginActivityCompletedEvent(int cameraCount, int passedCount, int failedCount,
                                     bool isTestMode = false)
        : cameraCount(cameraCount),
          passedCount(passedCount),
          failedCount(failedCount),
          isTestMode(isTestMode) {}
    QString typeName() const override { return QStringLiteral("GmslMarginActivityCompletedEvent"); }

    const int cameraCount;
    const int passedCount;
    const int failedCount;
    const bool isTestMode;
};

class GmslMarginActivityFailedEvent final : public GmslMarginActivityEvent {
public:
    // In the initializer, the inner reason is the parameter, which is moved into the member.
    GmslMarginActivityFailedEvent(int cameraCount, int passedCount, QString reason, bool isTestMode = false)
        : cameraCount(cameraCount),
          passedCount(passedCount),
          reason(std::move(reason)),
          isTestMode(isTestMode) {}
    QString typeName() const override { return QStringLiteral("GmslMarginActivityFailedEvent"); }

    const int cameraCount;
    const int passedCount;
    const QString reason;
    const bool isTestMode;
};

// Carries neither counts nor a test mode mark, only the reason.
class GmslMarginActivityRejectedEvent final : public GmslMarginActivityEvent {
public:
    explicit GmslMarginActivityRejectedEvent(QString reason) : reason(std::move(reason)) {}
    QString typeName() const override { return QStringLiteral("GmslMarginActivityRejectedEvent"); }

    const QString reason;
};

}  // namespace zv
