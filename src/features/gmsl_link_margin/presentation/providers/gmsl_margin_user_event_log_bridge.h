#pragma once

#include <QObject>

#include "core/di/provider_container.h"

namespace zv {

class GmslMarginActivityEvent;
class UserEventLogNotifier;

// Records the link-margin tool's activity in the activity log while it exists.
class GmslMarginUserEventLogBridge : public QObject {
    Q_OBJECT
public:
    explicit GmslMarginUserEventLogBridge(ProviderContainer& container);

    static inline const QString source = QStringLiteral("GMSL Link Margin");

    // "1 camera", "3 cameras", "0 cameras".
    static QString cameraCountLabel(int count);

private:
    void record(const GmslMarginActivityEvent& event);

    UserEventLogNotifier& log_;
};

inline const Provider<GmslMarginUserEventLogBridge> gmslMarginUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_shared<GmslMarginUserEventLogBridge>(c); },
    "gmslMarginUserEventLogBridgeProvider"};

}  // namespace zv
