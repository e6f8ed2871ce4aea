#pragma once

#include <QObject>

#include "core/di/provider_container.h"

namespace zv {

class MultiFirmwareActivityEvent;
class UserEventLogNotifier;

// Records the batch firmware update's start and end in the activity log while it exists.
class MultiFirmwaresUpdateUserEventLogBridge : public QObject {
    Q_OBJECT
public:
    explicit MultiFirmwaresUpdateUserEventLogBridge(ProviderContainer& container);

    static inline const QString source = QStringLiteral("Firmware Batch");

    // "1 firmware task", "3 firmware tasks".
    static QString taskCountLabel(int count);
    // "1 camera", "2 cameras".
    static QString cameraCountLabel(int count);

private:
    void record(const MultiFirmwareActivityEvent& event);

    UserEventLogNotifier& log_;
};

inline const Provider<MultiFirmwaresUpdateUserEventLogBridge> multiFirmwaresUpdateUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_shared<MultiFirmwaresUpdateUserEventLogBridge>(c); },
    "multiFirmwaresUpdateUserEventLogBridgeProvider"};

}  // namespace zv
