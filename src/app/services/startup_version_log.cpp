/*
 * Logs the application version immediately, then the camera SDK version either from the state
 * already present or from a listener that waits for the first state no longer loading.
 */
#include "app/services/startup_version_log.h"

#include <memory>

#include <QObject>

#include "core/config/app_version.h"
#include "core/di/provider_container.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/di/local_camera_sdk_info_providers.h"

namespace zv {

namespace {

const QString kStartupTag = QStringLiteral("Main");

void logSdkVersion(const LocalCameraSdkVersionState& state) {
    if (state.value) {
        devLogInfo(QStringLiteral("Camera SDK version: ") + *state.value, kStartupTag,
                   LogData{{QStringLiteral("sdkVersion"), *state.value}});
    } else {
        // A state without a value may also lack an error; the reason is then logged as empty text.
        devLogWarning(QStringLiteral("Camera SDK version unknown: ") + state.error.value_or(QString()),
                      kStartupTag);
    }
}

}  // namespace

void logStartupVersions(ProviderContainer& container, QObject& context) {
    const QString& appVersion = container.read(appVersionProvider);
    devLogInfo(QStringLiteral("Application version: ") + appVersion, kStartupTag,
               LogData{{QStringLiteral("appVersion"), appVersion}});

    // The run's one notifier: About shows the same answer later without asking again.
    auto& sdkVersion = container.read(localCameraSdkVersionProvider);
    // An answer already there is logged directly, and no listener is added.
    if (!sdkVersion.state().isLoading) {
        logSdkVersion(sdkVersion.state());
        return;
    }
    // The callback needs the handle that listen returns only after the callback is built, so both
    // share it through a pointer filled in afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = sdkVersion.listen(
        &context, [connection](const LocalCameraSdkVersionState&, const LocalCameraSdkVersionState& next) {
            if (next.isLoading) return;
            // Disconnecting at the first finished state keeps the SDK version to one line, even if
            // the notifier changes again.
            QObject::disconnect(*connection);
            logSdkVersion(next);
        });
}

}  // namespace zv
