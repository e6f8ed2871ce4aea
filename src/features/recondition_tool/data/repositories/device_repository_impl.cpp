/*
 * Looks for a device in two stages: first through the SDK gateway and, only if that finds nothing,
 * in the raw USB list. The SDK stage opens the discovered devices one at a time, asks each whether
 * it is the maker's camera and releases it before going on or returning. A failure there ends the
 * whole scan without trying the USB stage.
 */
#include "features/recondition_tool/data/repositories/device_repository_impl.h"

#include <exception>

#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/data/services/local_camera_handle_lease.h"
#include "features/recondition_tool/domain/exceptions/recondition_tool_exceptions.h"

namespace zv {

DeviceRepositoryImpl::DeviceRepositoryImpl(QuorbelDeviceDatasource& gateway,
                                           NativeUsbDeviceDatasource& nativeUsb)
    : gateway_(gateway), nativeUsb_(nativeUsb) {}

// Uses its argument and no member, so it can resume after the repository is gone. The gateway
// itself must outlive the scan.
QCoro::Task<std::optional<DetectedDevice>> DeviceRepositoryImpl::scanViaSdk(
    QuorbelDeviceDatasource* gateway) {
    auto discovery = gateway->discoverDevices();
    const QStringList names = co_await std::move(discovery);
    for (int index = 0; index < names.size(); ++index) {
        auto init = gateway->initDevice(index);
        const ZnCameraHandle handle = co_await std::move(init);
        LocalCameraHandleLease probe = LocalCameraHandleLease::releaseOnly(
            *gateway, handle, LocalCameraHandleLease::warningUnder(QStringLiteral("DeviceRepositoryImpl")));
        bool isMaker = false;
        // co_await is not allowed inside a catch block, so the failure is stored and the release
        // is awaited after it.
        std::exception_ptr failure;
        try {
            auto question = gateway->isZantriCamera(handle);
            isMaker = co_await std::move(question);
        } catch (...) {
            failure = std::current_exception();
        }
        // Released also when the question failed; a failing release is a failing scan.
        auto release = probe.close();
        const LocalCameraHandleLease::Closed released = co_await std::move(release);
        // When both the question and the release fail, the release failure is the one reported.
        if (released.firstFailure) std::rethrow_exception(released.firstFailure);
        if (failure) std::rethrow_exception(failure);
        // The same index opens the device and picks its name, so the names must stay in discovery
        // order. Later devices are not opened.
        if (isMaker) co_return DetectedDevice{DeviceTypeX::fromDeviceName(names.at(index))};
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<DetectedDevice>> DeviceRepositoryImpl::scan() {
    // Members are copied first: the repository may be released while a scan is suspended.
    QuorbelDeviceDatasource* gateway = &gateway_;
    NativeUsbDeviceDatasource* nativeUsb = &nativeUsb_;
    std::optional<DetectedDevice> found;
    try {
        auto sdkStage = scanViaSdk(gateway);
        found = co_await std::move(sdkStage);
    } catch (...) {
        // Read inside the handler, since the current exception is gone once it ends.
        const QString cause = errorText(std::current_exception());
        throw UsbDeviceScanException(QStringLiteral("SDK USB scan failed: ") + cause, cause);
    }
    if (found) co_return found;
    // Outside the try block, so a USB failure keeps its own message and is not reported as an SDK
    // one.
    auto usbStage = nativeUsb->scan();
    const std::optional<DetectedDevice> usb = co_await std::move(usbStage);
    co_return usb;
}

}  // namespace zv
