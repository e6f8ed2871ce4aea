/*
 * Brings a camera to the stream format a profile asks for, on one of two paths chosen by the
 * context. A local camera is matched against the formats its session lists, and the local use case
 * gets the matching index. A Bralix camera is sent the values themselves, with the preview stopped
 * and started around the update here. On both paths the result's first flag tells whether the
 * preview was restarted, and failures are raised to the caller. Both are free coroutines that take
 * context, profile and steps by value, so these stay alive across each suspension.
 */
#include "features/os_profile/domain/usecases/apply_profile_format_usecase.h"

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "features/bralix/domain/repositories/bralix_repository.h"
#include "features/local_camera/domain/usecases/apply_main_local_camera_stream_format_usecase.h"
#include "features/os_profile/domain/services/camera_profile_to_local_camera_format_mapper.h"

namespace zv {

namespace {

using PreviewStep = ApplyProfileFormatUseCase::PreviewStep;

// The store, the local format use case and the Bralix repository are whole-run: they outlive the change.
QCoro::Task<ProfileFormatApplicationResult> applyLocal(const LocalCameraMainSessionStore* store,
                                                       ApplyMainLocalCameraStreamFormatUseCase* apply,
                                                       ProfileCameraContext context, CompleteProfile profile,
                                                       PreviewStep startPreview, PreviewStep stopPreview) {
    const std::optional<MainLocalCameraSession> session = store->mainLocalSession;
    // The context may describe a camera that is no longer the main one. Comparing device paths
    // keeps the profile from being matched against another camera's format list.
    if (!session || session->camera().devicePath() != context.local()->devicePath) {
        throw StateError(QStringLiteral(
            "Cannot apply profile format because the selected local camera session is unavailable."));
    }
    const CameraProfile& wanted = profile.cameraProfile;
    const std::optional<int> index =
        CameraProfileToLocalCameraFormatMapper::findMatchingLocalCameraFormatIndex(
            wanted, session->camera().formats());
    if (!index) {
        throw StateError(QStringLiteral("Profile format is not supported by %1: %2x%3 @ %4fps (%5)")
                             .arg(context.deviceKey, QString::number(wanted.width),
                                  QString::number(wanted.height), QString::number(wanted.framerate),
                                  wanted.pixelFormat));
    }
    // The wanted format is already selected, so a running preview is left alone. This comes before
    // the check for the use case, so even a caller without one succeeds when nothing has to
    // change.
    if (index == session->camera().selectedFormatIndex())
        co_return ProfileFormatApplicationResult{false, true};
    if (!apply)
        throw StateError(QStringLiteral("Cannot apply profile format: no local format change is available."));
    const std::optional<ApplyMainLocalCameraStreamFormatUseCase::StartStep> start = startPreview;
    // The local use case hands the device path over; the caller's step knows its camera.
    const std::optional<ApplyMainLocalCameraStreamFormatUseCase::StopStep> stop =
        [stopPreview](const QString&) { return stopPreview(); };
    auto change = apply->call(*index, start, stop);
    const bool restarted = co_await std::move(change);
    co_return restarted ? ProfileFormatApplicationResult{true, false}
                        : ProfileFormatApplicationResult{false, true};
}

// Starts the preview again after a failure; its own failure is not the one to report.
QCoro::Task<void> restoreCurrentPreview(PreviewStep startPreview) {
    try {
        auto start = startPreview();
        co_await std::move(start);
    } catch (...) {
    }
}

QCoro::Task<ProfileFormatApplicationResult> applyBralix(BralixRepository* bralix,
                                                        ProfileCameraContext context, CompleteProfile profile,
                                                        PreviewStep startPreview, PreviewStep stopPreview) {
    const BralixProfileCameraContext camera = *context.bralix();
    const CameraProfile wanted = profile.cameraProfile;
    // A restart is needed only when a running stream would change: streaming at 30 fps with 60
    // wanted stops and starts the preview, while an idle camera or an equal format gets the update
    // alone. The update itself is sent in every case.
    const bool restartNeeded = camera.isStreaming && context.currentFormat != wanted;
    if (restartNeeded) {
        // Outside the try below: if stopping fails, the exception leaves at once, with no update
        // sent and no restore attempted.
        auto stop = stopPreview();
        co_await std::move(stop);
    }
    // Holds the exception past the handler, because C++ does not allow co_await inside a catch
    // block and the restore has to be awaited.
    std::exception_ptr failure;
    try {
        auto update = bralix->updateStreamFormat(
            camera.ipAddress, camera.port, wanted.pixelFormat, static_cast<int>(wanted.framerate),
            static_cast<int>(wanted.height), static_cast<int>(wanted.width));
        co_await std::move(update);
        if (restartNeeded) {
            auto start = startPreview();
            co_await std::move(start);
        }
    } catch (...) {
        // Without a restart no preview was stopped here, so there is nothing to bring back and the
        // exception goes straight out.
        if (!restartNeeded) throw;
        failure = std::current_exception();
    }
    if (failure) {
        // Reached when the update failed, and also when the start after it failed, in which case
        // the start is tried a second time. The helper swallows its own exceptions, so the first
        // failure is the one rethrown.
        auto restore = restoreCurrentPreview(startPreview);
        co_await std::move(restore);
        std::rethrow_exception(failure);
    }
    co_return ProfileFormatApplicationResult{restartNeeded, true};
}

}  // namespace

ApplyProfileFormatUseCase::ApplyProfileFormatUseCase(
    const LocalCameraMainSessionStore& store,
    std::unique_ptr<ApplyMainLocalCameraStreamFormatUseCase> applyLocalFormat, BralixRepository& bralix)
    : store_(store), applyLocalFormat_(std::move(applyLocalFormat)), bralix_(bralix) {}

// Defined here, where the local format use case is a complete type; the header only declares it,
// and the unique_ptr could not delete it there.
ApplyProfileFormatUseCase::~ApplyProfileFormatUseCase() = default;

QCoro::Task<ProfileFormatApplicationResult> ApplyProfileFormatUseCase::call(ProfileCameraContext context,
                                                                            CompleteProfile profile,
                                                                            PreviewStep startPreview,
                                                                            PreviewStep stopPreview) {
    // A context without a local part must carry a Bralix one, since applyBralix dereferences it
    // without asking.
    if (context.local()) {
        return applyLocal(&store_, applyLocalFormat_.get(), std::move(context), std::move(profile),
                          std::move(startPreview), std::move(stopPreview));
    }
    return applyBralix(&bralix_, std::move(context), std::move(profile), std::move(startPreview),
                       std::move(stopPreview));
}

}  // namespace zv
