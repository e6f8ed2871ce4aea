#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/utils/app_logger.h"
#include "features/camera_batch/data/services/camera_batch_handles.h"
#include "features/camera_batch/domain/services/camera_batch_session_store.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"

namespace zv {

// Opens discovered cameras as sessions of a batch tool's own through the camera SDK gateway and
// keeps them in the tool's session store; never touches the main session. Demonstration cameras
// are answered without any SDK call. Bundle answers devicePath() and carries session.handle.
template <class Bundle>
class CameraBatchPreparer {
public:
    static inline const QString kCutOffMessage = CameraBatchHandles::kCutOffMessage;

    // Where the tools differ.
    struct Steps {
        CameraBatchPreparerTexts texts;
        CameraBatchFailureFactory failure;
        std::function<bool(const QString& devicePath)> isDemonstration;
        std::function<Bundle(const QuorbelDiscoveredDevice& device)> demonstration;
        // Reads what the tool needs of the open camera and builds its bundle; may fail. It reaches the
        // gateway through the handles before each call: the preparer may go while the step waits.
        std::function<QCoro::Task<Bundle>(const CameraBatchHandles& handles, CameraBatchOpenedCamera camera)>
            finish;
    };

    // Borrows the store (it lives longer than the preparer and its coroutines) and the gateway: a
    // preparation resumed after the preparer went fails as cut before it calls the gateway again.
    CameraBatchPreparer(QuorbelDeviceDatasource& gateway, CameraBatchSessionStore<Bundle>& store, Steps steps)
        : shared_(makeShared(gateway, store, std::move(steps), lifetime_)) {}

    // Opens the camera (a camera already stored under its path is closed first) and stores its
    // bundle. Fails with the gateway's error, leaving nothing open and nothing stored.
    QCoro::Task<Bundle> prepare(QuorbelDiscoveredDevice device) {
        return prepareDevice(shared_, std::move(device), std::nullopt);
    }
    // Opens the camera of a bundle again after it restarted. It may come back at another discovery
    // index, so it is looked up by device path in a fresh discovery, and it must answer the
    // expected name before it is opened; fails with the cameraNotBack text when it does not.
    QCoro::Task<Bundle> reopen(Bundle previous, QString expectedName) {
        return reopenDevice(shared_, std::move(previous), std::move(expectedName));
    }
    // Forgets the bundle and closes and releases its handle; never fails.
    QCoro::Task<> release(Bundle bundle) { return releaseBundle(shared_, std::move(bundle)); }
    QCoro::Task<> releaseDevicePath(QString devicePath) {
        return releasePath(shared_, std::move(devicePath));
    }
    // Every stored camera and every camera still being opened (see cutPreparations).
    QCoro::Task<> releaseAll() { return releaseEvery(shared_); }
    // Closes and releases every camera still being opened, except under the kept paths; each such
    // preparation fails with kCutOffMessage whatever the SDK answers later, storing nothing.
    QCoro::Task<> cutPreparations(const QSet<QString>& keepPaths = {}) {
        return CameraBatchHandles::closeAll(shared_->handles->markCut(keepPaths));
    }
    // Every later preparation (also an opening again) fails with kCutOffMessage and opens nothing;
    // those under way go on until they are cut. For the exit.
    void refusePreparations() { shared_->handles->refuseOpens(); }
    int preparationsInProgress() const { return shared_->handles->openingCount(); }
    // Forgets the path's bundle without touching the camera (something else closed it).
    std::optional<Bundle> detach(const QString& devicePath) {
        std::optional<Bundle> bundle = shared_->store.take(devicePath);
        if (bundle) shared_->handles->forget(devicePath, bundle->session.handle);
        return bundle;
    }
    std::optional<Bundle> getPrepared(const QString& devicePath) const {
        return shared_->store.get(devicePath);
    }
    // Expires with the preparer: a coroutine that outlived its tool asks it before it lets a camera
    // go through the preparer.
    std::weak_ptr<const void> lifetime() const { return lifetime_; }

private:
    struct Shared {
        QuorbelDeviceDatasource& gateway;
        CameraBatchSessionStore<Bundle>& store;
        Steps steps;
        // shared: the preparations still opening a camera hold it past this state.
        std::shared_ptr<CameraBatchHandles> handles;
    };
    // shared: the preparations and releases still running when the preparer goes.
    using SharedPtr = std::shared_ptr<Shared>;

    static SharedPtr makeShared(QuorbelDeviceDatasource& gateway, CameraBatchSessionStore<Bundle>& store,
                                Steps steps, std::weak_ptr<const void> preparerAlive) {
        auto handles = std::make_shared<CameraBatchHandles>(gateway, std::move(preparerAlive), steps.texts,
                                                            steps.failure);
        return std::make_shared<Shared>(Shared{gateway, store, std::move(steps), std::move(handles)});
    }

    static Bundle putDemonstration(const SharedPtr& shared, const QuorbelDiscoveredDevice& device) {
        const CameraBatchPreparerTexts& texts = shared->steps.texts;
        if (shared->store.get(device.devicePath)) {
            devLogInfo(texts.replacingDemonstration, texts.logTag,
                       LogData{{QStringLiteral("devicePath"), device.devicePath}});
        }
        Bundle bundle = shared->steps.demonstration(device);
        shared->store.set(bundle);
        return bundle;
    }

    static QCoro::Task<Bundle> prepareDevice(SharedPtr shared, QuorbelDiscoveredDevice device,
                                             std::optional<QString> expectedName) {
        if (shared->steps.isDemonstration(device.devicePath)) co_return putDemonstration(shared, device);
        const std::shared_ptr<CameraBatchHandles> handles = shared->handles;
        CameraBatchHandles::Entry entry(handles, device.devicePath);
        if (auto previous = shared->store.get(device.devicePath)) {
            auto release = releaseBundle(shared, *previous);
            co_await std::move(release);
        }
        const CameraBatchHandles::OpeningPtr& opening = entry.opening();
        auto open = CameraBatchHandles::open(handles, opening, device, expectedName);
        const CameraBatchOpenedCamera camera = co_await std::move(open);
        std::exception_ptr failure;
        try {
            auto finish = shared->steps.finish(*handles, camera);
            Bundle bundle = co_await std::move(finish);
            handles->throwIfCut(*opening);
            shared->store.set(bundle);
            handles->hold(opening);
            co_return bundle;
        } catch (...) {
            failure = std::current_exception();
        }
        auto fail = CameraBatchHandles::fail(handles, opening, device, failure);
        co_await std::move(fail);
        std::rethrow_exception(failure);
    }

    static QCoro::Task<Bundle> reopenDevice(SharedPtr shared, Bundle previous, QString expectedName) {
        if (shared->steps.isDemonstration(previous.devicePath()))
            co_return putDemonstration(shared, previous.device);
        auto discover = shared->gateway.discoverDevices();
        const QStringList found = co_await std::move(discover);
        std::optional<QuorbelDiscoveredDevice> device;
        for (int i = 0; i < found.size(); ++i) {
            const QuorbelDiscoveredDevice candidate = QuorbelDiscoveredDevice::fromDiscoveryText(i, found[i]);
            if (candidate.devicePath == previous.devicePath()) {
                device = candidate;
                break;
            }
        }
        const CameraBatchHandles& handles = *shared->handles;
        if (!device) {
            devLogWarning(handles.texts().missingFromDiscovery, handles.texts().logTag,
                          LogData{{QStringLiteral("devicePath"), previous.devicePath()}});
            handles.raise(handles.texts().cameraNotBack);
        }
        auto prepare = prepareDevice(shared, *device, expectedName);
        Bundle bundle = co_await std::move(prepare);
        co_return bundle;
    }

    static QCoro::Task<> releaseBundle(SharedPtr shared, Bundle bundle) {
        shared->store.take(bundle.devicePath());
        auto close = CameraBatchHandles::close(shared->handles, bundle.devicePath(), bundle.session.handle);
        co_await std::move(close);
    }

    static QCoro::Task<> releasePath(SharedPtr shared, QString devicePath) {
        const std::optional<Bundle> bundle = shared->store.get(devicePath);
        if (!bundle) co_return;
        auto release = releaseBundle(shared, *bundle);
        co_await std::move(release);
    }

    static QCoro::Task<> releaseEvery(SharedPtr shared) {
        const QList<Bundle> bundles = shared->store.preparedRows();
        shared->store.clear();
        std::vector<LocalCameraHandleLease> opening = shared->handles->markCut({});
        for (const Bundle& bundle : bundles) {
            auto close =
                CameraBatchHandles::close(shared->handles, bundle.devicePath(), bundle.session.handle);
            co_await std::move(close);
        }
        auto closeOpening = CameraBatchHandles::closeAll(std::move(opening));
        co_await std::move(closeOpening);
    }

    // shared: only as the token lifetime() hands out. Made before the state, whose handles watch it.
    std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
    SharedPtr shared_;
};

}  // namespace zv
