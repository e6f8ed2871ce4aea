#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QMetaObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"

class QObject;
class QUrl;
class QWidget;

namespace zv {

class LocalCameraUnhealthyReleasedEvent;

// Whether the start-up dialog is shown: the negation of the don't-show choice.
class ShouldShowLocalCameraSelectionDialogNotifier : public StateNotifier<bool> {
public:
    explicit ShouldShowLocalCameraSelectionDialogNotifier(ProviderContainer& c);
};

inline const Provider<ShouldShowLocalCameraSelectionDialogNotifier>
    shouldShowLocalCameraSelectionDialogProvider{
        [](ProviderContainer& c) {
            return std::make_unique<ShouldShowLocalCameraSelectionDialogNotifier>(c);
        },
        "shouldShowLocalCameraSelectionDialogProvider"};

// How long after the first frame the start-up flow begins.
inline const Provider<const std::chrono::milliseconds> localCameraStartupDialogDelayProvider{
    [](ProviderContainer&) { return std::make_unique<const std::chrono::milliseconds>(500); },
    "localCameraStartupDialogDelayProvider"};

struct LocalCameraStartupDialogLauncher {
    std::function<QCoro::Task<void>(QWidget* context, ProviderContainer& ref)> launch;
};
// The start-up flow; the application's is LocalCameraSelectionDialogService::showAtStartupIfNeeded.
extern const Provider<const LocalCameraStartupDialogLauncher> localCameraStartupDialogLauncherProvider;

struct LocalCameraUnhealthyDialogLauncher {
    std::function<QCoro::Task<void>(QWidget* context, QString cameraName)> launch;
};
// LocalCameraUnhealthyDialog::show.
extern const Provider<const LocalCameraUnhealthyDialogLauncher> localCameraUnhealthyDialogLauncherProvider;

// The released events of unhealthy cameras, from the event bus.
class LocalCameraUnhealthyReleasedEvents {
public:
    // shared: an event reaches every listener of the bus
    using Listener = std::function<void(std::shared_ptr<const LocalCameraUnhealthyReleasedEvent>)>;
    virtual ~LocalCameraUnhealthyReleasedEvents() = default;
    // Ends with context.
    virtual QMetaObject::Connection listen(QObject* context, Listener listener) = 0;
};
extern const Provider<LocalCameraUnhealthyReleasedEvents> localCameraUnhealthyReleasedEventsProvider;

// The full-window title bar of the dialogs (drag area and window buttons) is the application's;
// without it the dialogs keep an empty band of the same height.
struct LocalCameraDialogTitleBarFactory {
    std::function<QWidget*(bool trailingSpacer, QWidget* parent)> create;
};
extern const Provider<const LocalCameraDialogTitleBarFactory> localCameraDialogTitleBarFactoryProvider;

// The maker's help page behind "Need help?": the preference wins over the built-in address.
struct LocalCameraHelpPage {
    static constexpr const char* kPreferenceKey = "camera_help_page_url";
    static constexpr const char* kDefaultUrl = "https://www.zantri-cameras.example/support";
};
extern const Provider<const QString> localCameraHelpPageUrlProvider;

}  // namespace zv
