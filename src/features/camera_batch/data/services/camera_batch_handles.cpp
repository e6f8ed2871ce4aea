/*
 * Opens cameras for a batch tool step by step and tracks who has to close each handle. An Entry
 * lists the opening, open() gives it a lease, and hold() moves that lease to the held ones, where
 * close() or forget() takes it out by path and handle. markCut() can come in while a step is
 * awaited, so the steps check for a cut after they resume. Responsibility for closing moves with
 * the lease, from the opening to the cut or to the held ones.
 */
#include "features/camera_batch/data/services/camera_batch_handles.h"

#include <utility>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"

namespace zv {

// Listed from construction on, so a cut finds the opening by its path even before the SDK has
// given a handle.
CameraBatchHandles::Entry::Entry(std::shared_ptr<CameraBatchHandles> handles, QString devicePath)
    : handles_(std::move(handles)), opening_(std::make_shared<Opening>()) {
    opening_->devicePath = std::move(devicePath);
    handles_->openings_.append(opening_);
}

// Removing an opening that is no longer listed does nothing, so this may follow hold() or fail().
// Openings compare by pointer, so another one under the same path stays.
void CameraBatchHandles::Entry::end() { handles_->openings_.removeOne(opening_); }

CameraBatchHandles::CameraBatchHandles(QuorbelDeviceDatasource& gateway,
                                       std::weak_ptr<const void> preparerAlive,
                                       CameraBatchPreparerTexts texts, CameraBatchFailureFactory failure)
    : gateway_(gateway),
      endCalls_(gateway.handleEndCalls()),
      preparerAlive_(std::move(preparerAlive)),
      texts_(std::move(texts)),
      failure_(std::move(failure)) {}

// The factory must answer a real exception; rethrowing a null pointer is undefined.
void CameraBatchHandles::raise(const QString& message) const { std::rethrow_exception(failure_(message)); }

void CameraBatchHandles::throwIfCut(const Opening& opening) const {
    if (opening.cut || preparerAlive_.expired()) raise(kCutOffMessage);
}

// The check holds for the moment of the call only: after an await the gateway has to be asked for
// again.
QuorbelDeviceDatasource& CameraBatchHandles::gateway() const {
    if (preparerAlive_.expired()) raise(kCutOffMessage);
    return gateway_;
}

// The arguments are taken by value because the coroutine's frame must keep them, and self, alive
// across its awaits.
QCoro::Task<CameraBatchOpenedCamera> CameraBatchHandles::open(std::shared_ptr<CameraBatchHandles> self,
                                                              OpeningPtr opening,
                                                              QuorbelDiscoveredDevice device,
                                                              std::optional<QString> expectedName) {
    if (self->refusingOpens_) {
        self->openings_.removeOne(opening);
        devLogInfo(self->texts_.preparationCut, self->texts_.logTag,
                   LogData{{QStringLiteral("devicePath"), device.devicePath},
                           {QStringLiteral("index"), device.index}});
        self->raise(kCutOffMessage);
    }
    // Stands before the try because no handle exists yet for fail() to close, and before the first
    // use of the gateway, which may be gone with the preparer.
    self->throwIfCut(*opening);
    auto init = self->gateway_.initDevice(device.index);
    const ZnCameraHandle handle = co_await std::move(init);
    if (!handle.isValid()) {
        self->openings_.removeOne(opening);
        // The SDK answers an error code in place of a handle: nothing was opened.
        self->raise(QStringLiteral("Failed to initialize camera device. (code: ") +
                    QString::number(handle.value) + QLatin1Char(')'));
    }
    const CameraBatchPreparerTexts& texts = self->texts_;
    // The lease is made before the next cut check, so a handle that arrives after a cut already
    // has something to close it.
    opening->lease = LocalCameraHandleLease(
        self->endCalls_, handle, LocalCameraHandleLease::warningUnder(texts.logTag, texts.cameraWords));
    // Whether the tool's work streams the camera is not followed here, so the end stops a stream in
    // any case.
    opening->lease.setStreaming(true);
    // A catch block cannot await, so the failure is kept here and the closing is done after it.
    std::exception_ptr failure;
    try {
        // A cut during the initialisation knew no handle to close: the close of the failure does it.
        self->throwIfCut(*opening);
        QuorbelDeviceDatasource& gateway = self->gateway_;
        auto readName = gateway.getDeviceName(handle);
        const QString reported = co_await std::move(readName);
        self->throwIfCut(*opening);
        QString name = reported.trimmed();
        if (name.isEmpty()) name = device.fallbackDeviceName();
        // The expected name is trimmed like the reported one, so "Cam A " matches "Cam A". When
        // the SDK answers a blank name, the fallback name is what gets compared.
        if (expectedName && name != expectedName->trimmed()) {
            devLogWarning(texts.otherCameraAtPath, texts.logTag,
                          LogData{{QStringLiteral("devicePath"), device.devicePath},
                                  {QStringLiteral("expected"), *expectedName},
                                  {QStringLiteral("found"), name}});
            self->raise(texts.cameraNotBack);
        }
        auto readInterface = gateway.getDeviceInterfaceType(handle);
        const QString interfaceText = co_await std::move(readInterface);
        self->throwIfCut(*opening);
        auto openCamera = gateway.openCamera(handle);
        co_await std::move(openCamera);
        self->throwIfCut(*opening);
        // The lease stays in the opening, where markCut() can still take it until hold() stores
        // it.
        co_return CameraBatchOpenedCamera{device, handle, name,
                                          znCameraInterfaceTypeFromString(interfaceText)};
    } catch (...) {
        failure = std::current_exception();
    }
    // Awaited before the rethrow, so the handle's close has ended by the time the caller sees the
    // failure.
    auto fail = CameraBatchHandles::fail(self, opening, device, failure);
    co_await std::move(fail);
    std::rethrow_exception(failure);
}

// Does not look at the cut mark: throwIfCut() has to pass first, with no await in between, or the
// lease stored here may already have been taken.
void CameraBatchHandles::hold(const OpeningPtr& opening) {
    openings_.removeOne(opening);
    held_.put(opening->devicePath, std::move(opening->lease));
}

QCoro::Task<> CameraBatchHandles::fail(std::shared_ptr<CameraBatchHandles> self, OpeningPtr opening,
                                       QuorbelDiscoveredDevice device, std::exception_ptr failure) {
    // Unlisted before the close is awaited, so a cut meanwhile cannot move the lease away from
    // under it.
    self->openings_.removeOne(opening);
    const CameraBatchPreparerTexts& texts = self->texts_;
    const LogData where{{QStringLiteral("devicePath"), device.devicePath},
                        {QStringLiteral("index"), device.index}};
    // A cut is an expected end and is logged as information; other failures are logged as errors.
    if (opening->cut || self->preparerAlive_.expired()) {
        devLogInfo(texts.preparationCut, texts.logTag, where);
    } else {
        devLogError(texts.failedToPrepare, texts.logTag, errorText(failure), std::nullopt, where);
    }
    // After a cut the lease is the cut's, which closes it.
    auto close = opening->lease.close();
    co_await std::move(close);
}

QCoro::Task<> CameraBatchHandles::close(std::shared_ptr<CameraBatchHandles> self, QString devicePath,
                                        ZnCameraHandle handle) {
    // Taken out before the await, so a second close of the same path does not find it; the local
    // keeps the lease alive until the close ends.
    LocalCameraHandleLease lease = self->held_.take(devicePath, handle);
    auto close = lease.close();
    co_await std::move(close);
}

// Runs without an await, so the list cannot change during the loop. With A holding a handle, B
// still initialising and C kept, A and B are marked and only A's lease is answered; open() sees
// B's mark when it resumes and closes that handle itself.
std::vector<LocalCameraHandleLease> CameraBatchHandles::markCut(const QSet<QString>& keepPaths) {
    std::vector<LocalCameraHandleLease> leases;
    for (const OpeningPtr& opening : openings_) {
        // An opening that was cut before is passed over, as that cut has already dealt with its
        // lease.
        if (opening->cut || keepPaths.contains(opening->devicePath)) continue;
        opening->cut = true;
        if (opening->lease.holds()) leases.push_back(std::move(opening->lease));
    }
    return leases;
}

// Closes one lease after the other; the vector is taken by value so that the leases live as long
// as the coroutine.
QCoro::Task<> CameraBatchHandles::closeAll(std::vector<LocalCameraHandleLease> leases) {
    for (LocalCameraHandleLease& lease : leases) {
        auto close = lease.close();
        co_await std::move(close);
    }
}

void CameraBatchHandles::forget(const QString& devicePath, ZnCameraHandle handle) {
    held_.take(devicePath, handle).forget();
}

}  // namespace zv
