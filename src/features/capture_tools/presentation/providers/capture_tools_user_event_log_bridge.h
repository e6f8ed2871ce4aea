#pragma once

#include <optional>

#include <QObject>
#include <QString>

#include "core/di/provider_container.h"

namespace zv {

class UserEventLogNotifier;
struct CaptureToolEvent;

// The text after the last "/" once every "\" reads "/"; the path as given when it has no "/" or
// ends with one.
QString captureToolsLogFileName(const QString& path);
// "Saved to <folder>." when the last "/" (after the same replacement) is past the first character.
std::optional<QString> captureToolsLogFolderDetails(const QString& path);

// Records saved and failed snapshots and recordings, and the start of a recording, in the
// activity log while it exists.
class CaptureToolsUserEventLogBridge : public QObject {
public:
    explicit CaptureToolsUserEventLogBridge(ProviderContainer& container);

    static inline const QString source = QStringLiteral("Capture Tools");

private:
    void onEvent(const CaptureToolEvent& event);

    UserEventLogNotifier& log_;
};

// shared: the application-wide bridge holds each feature's bridge while it lives
inline const Provider<CaptureToolsUserEventLogBridge> captureToolsUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_shared<CaptureToolsUserEventLogBridge>(c); },
    "captureToolsUserEventLogBridgeProvider"};

}  // namespace zv
