#pragma once

#include <memory>

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/di/auto_dispose_family.h"
#include "core/state/state_notifier.h"
#include "features/camera_driver/domain/entities/driver_install_plan.h"
#include "features/camera_driver/domain/entities/driver_resolution_selection.h"
#include "features/camera_driver/domain/entities/online_driver_demo_install_request.h"
#include "features/camera_driver/presentation/providers/online_driver_dialog_state.h"

namespace zv {

class AppCleanupRegistry;
class CancelToken;
class EventBus;
class OnlineDriverSelectionNormalizer;
class DriverResolutionSelectionMapper;
class OnlineDriverInstallerOptionsMapper;
class OnlineDriverInstallLogMapper;

// What the online driver dialog's controller asks of the rest of driver installation: the board
// environment, the registry, the package preparation and the two installers. The application's
// comes from the container (onlineDriverDialogServicesProvider); tests hand in fakes.
class OnlineDriverDialogServices {
public:
    virtual ~OnlineDriverDialogServices() = default;
    virtual QCoro::Task<DriverEnvironment> environment(OnlineDriverFamily family) = 0;
    virtual QCoro::Task<DriverCatalog> loadCatalog(OnlineDriverFamily family) = 0;
    virtual QCoro::Task<DriverResolution> resolve(DriverEnvironment environment,
                                                  DriverResolutionSelection selection) = 0;
    // Cancelling cancel ends the download and removes what it wrote.
    virtual QCoro::Task<DriverInstallPlan> prepare(DriverResolution resolution,
                                                   QMap<QString, QString> installerOptions,
                                                   std::shared_ptr<const CancelToken> cancel) = 0;
    // The plan and the callback stay alive until the task ends.
    virtual QCoro::Task<> launch(const DriverInstallPlan& plan, DriverInstallerLogCallback log) = 0;
    virtual QCoro::Task<> launchDemo(OnlineDriverDemoInstallRequest request,
                                     DriverInstallerLogCallback log) = 0;
};

// The online driver dialog's controller: loads the board environment and the family's catalog,
// keeps the selection valid, resolves it against the registry and, on confirmation, prepares the
// package and runs the installer (the demonstration installer on a developer-mode environment),
// collecting the installer's lines and reporting each outcome on the event bus.
//
// UI thread only. The asynchronous operations never fail towards their caller, and may be left
// running: when the controller goes while one waits (its dialog closed), the operation touches
// nothing of it when it resumes, and later installer lines are dropped.
class OnlineDriverDialogNotifier : public StateNotifier<OnlineDriverDialogState> {
public:
    // All borrowed; each lives for the run, longer than any controller and its operations.
    struct Dependencies {
        OnlineDriverDialogServices& services;
        const OnlineDriverSelectionNormalizer& normalizer;
        const DriverResolutionSelectionMapper& selectionMapper;
        const OnlineDriverInstallerOptionsMapper& optionsMapper;
        const OnlineDriverInstallLogMapper& logMapper;
        EventBus& bus;
        // The window's close interrupts a download through it; none: nothing to interrupt.
        AppCleanupRegistry* cleanup = nullptr;
    };

    // The initial state; build() starts loading.
    OnlineDriverDialogNotifier(OnlineDriverDialogArgs args, Dependencies dependencies);
    ~OnlineDriverDialogNotifier() override;

    // Queues load() to run right after the caller returns to the event loop.
    void build();

    const OnlineDriverDialogArgs& args() const { return args_; }
    int resolutionRequestCounter() const { return resolutionRequests_; }

    // Loads environment and catalog and resolves the first selection; the dialog's Retry. Does
    // nothing while an install is being prepared or runs.
    QCoro::Task<> load();
    QCoro::Task<> resolveCurrentSelection();
    // Change the selection and resolve again; nothing while an install is being prepared or runs.
    QCoro::Task<> selectCategory(int index);
    QCoro::Task<> selectModel(int index);
    QCoro::Task<> selectDriverOption(int index);
    QCoro::Task<> setRaspberryPiTwoLaneProfile(bool value);
    // Nothing in a busy phase.
    void toggleRaspberryPiAdvancedOptions();
    // Prepares and runs the installer; nothing unless canConfirm(), so a second press before the
    // screens repaint starts no second installer.
    QCoro::Task<> confirmInstall();
    // Leaves an install whose package is still being downloaded (nothing has run as root yet): the
    // attempt ends as cancelled, not failed, and its folder goes. Nothing otherwise.
    void cancelInstall();
    bool canCancelInstall() const;
    // The package of an install root never ran, kept so that its installer can be run by hand until
    // the dialog closes (or another install starts); none otherwise.
    const DriverInstallPlan* keptPackage() const { return keptPackage_.get(); }

private:
    bool installInProgress() const;
    QCoro::Task<> changeSelection(OnlineDriverSelection next);
    void appendLog(const DriverInstallerLogEntry& entry);
    DriverInstallerLogCallback logAppender();
    void failInstall(const QString& errorText);
    void endCancelledInstall();
    void stopInterruptingOnExit();

    OnlineDriverDialogArgs args_;
    Dependencies deps_;
    int resolutionRequests_ = 0;
    // shared: the flag resumed operations and installer line callbacks check before touching the
    // controller; it outlives the controller for them.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // shared: the download holds it while it runs; Cancel, the window's close and this controller's
    // end cancel it.
    std::shared_ptr<CancelToken> download_;
    // Set while a package is being prepared; the window's close waits for it to clear.
    std::shared_ptr<bool> preparing_ = std::make_shared<bool>(false);
    std::unique_ptr<DriverInstallPlan> keptPackage_;
    bool interruptsOnExit_ = false;
};

// The application's services, over the container's use cases.
extern const Provider<OnlineDriverDialogServices> onlineDriverDialogServicesProvider;
extern const Provider<const OnlineDriverInstallLogMapper> onlineDriverInstallLogMapperProvider;
// One controller per dialog args while a view (the dialog, its installing dialog or the view
// model) watches it; each starts with its request counter at 0 and loads at once.
extern const AutoDisposeFamily<OnlineDriverDialogNotifier, OnlineDriverDialogArgs, OnlineDriverDialogArgsHash>
    onlineDriverDialogStateProvider;

}  // namespace zv
