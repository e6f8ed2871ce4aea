#pragma once

#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/local_camera/data/services/local_camera_sdk_info_service_impl.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"

namespace zv {

// The SDK version, read once per run: loading, then the text or the error.
struct LocalCameraSdkVersionState {
    bool isLoading = true;
    std::optional<QString> value;
    std::optional<QString> error;

    // What the about dialog shows: "Loading...", the version, or "UNKNOWN" after a failure.
    QString displayText() const;

    friend bool operator==(const LocalCameraSdkVersionState&, const LocalCameraSdkVersionState&) = default;
};

class LocalCameraSdkVersionNotifier : public StateNotifier<LocalCameraSdkVersionState> {
public:
    // Starts reading at once.
    explicit LocalCameraSdkVersionNotifier(LocalCameraSdkInfoService& service);

private:
    QCoro::Task<> load();

    LocalCameraSdkInfoService& service_;
};

inline const Provider<LocalCameraSdkInfoService> localCameraSdkInfoServiceProvider{
    [](ProviderContainer& c) -> std::unique_ptr<LocalCameraSdkInfoService> {
        return std::make_unique<LocalCameraSdkInfoServiceImpl>(c.read(quorbelDeviceDatasourceProvider));
    },
    "localCameraSdkInfoServiceProvider"};

inline const Provider<LocalCameraSdkVersionNotifier> localCameraSdkVersionProvider{
    [](ProviderContainer& c) {
        return std::make_unique<LocalCameraSdkVersionNotifier>(c.read(localCameraSdkInfoServiceProvider));
    },
    "localCameraSdkVersionProvider"};

}  // namespace zv
