#pragma once

#include <QObject>

#include "core/di/provider_container.h"

namespace zv {

class ReconditionEvent;
class UserEventLogNotifier;

// Records the recondition phases in the activity log for the whole run, also while no recondition
// screen is open.
class ReconditionUserEventLogBridge : public QObject {
    Q_OBJECT
public:
    explicit ReconditionUserEventLogBridge(ProviderContainer& container);

    static inline const QString source = QStringLiteral("Recondition");

private:
    void record(const ReconditionEvent& event);

    UserEventLogNotifier& log_;
};

inline const Provider<ReconditionUserEventLogBridge> reconditionUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_shared<ReconditionUserEventLogBridge>(c); },
    "reconditionUserEventLogBridgeProvider"};

}  // namespace zv
