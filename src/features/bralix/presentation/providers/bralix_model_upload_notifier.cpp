/*
 * Runs a guided upload as a series of state replacements: a template starts an empty state, files
 * fill a map by key, and upload checks the device and the files before calling the use case.
 * runUpload is static and works on a weak pointer and on values taken before its one wait, so it
 * can finish after this notifier has gone. The camera's notifier is reached by bare address and
 * must outlive a running upload.
 */
#include "features/bralix/presentation/providers/bralix_model_upload_notifier.h"

#include <exception>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "features/bralix/domain/usecases/upload_bralix_model_bundle_usecase.h"
#include "features/bralix/presentation/providers/bralix_notifier.h"

namespace zv {

BralixModelUploadNotifier::BralixModelUploadNotifier(QString ip, BralixNotifier& bralix,
                                                     UploadBralixModelBundleUseCase& upload)
    : StateNotifier<BralixModelUploadState>(BralixModelUploadState{}),
      ip_(std::move(ip)),
      bralix_(bralix),
      upload_(upload) {}

void BralixModelUploadNotifier::selectTemplate(BralixModelUploadTemplate modelTemplate) {
    setState(BralixModelUploadState{.modelTemplate = modelTemplate});
}

void BralixModelUploadNotifier::selectFile(const BralixModelUploadRequiredFile& file, const QString& path) {
    BralixModelUploadState next = state();
    next.selectedFilePaths.insert(file.key, path);
    next.message.reset();
    setState(std::move(next));
}

QCoro::Task<std::optional<BralixModelRecord>> BralixModelUploadNotifier::upload() {
    return runUpload(QPointer<BralixModelUploadNotifier>(this));
}

QCoro::Task<std::optional<BralixModelRecord>> BralixModelUploadNotifier::runUpload(
    QPointer<BralixModelUploadNotifier> self) {
    // Taken while self is surely set, because upload passes this object. After the wait, self
    // needs a check before each use, while these locals do not.
    const QString ip = self->ip_;
    BralixNotifier* const bralix = &self->bralix_;
    UploadBralixModelBundleUseCase* const upload = &self->upload_;
    const BralixModelUploadState start = self->state();

    const BralixDeviceStates::Entry device = bralix->state().deviceStates.value(ip);
    if (!device) {
        BralixModelUploadState next = start;
        next.message = QStringLiteral("No Bralix device selected");
        self->setState(std::move(next));
        co_return std::nullopt;
    }
    const QList<BralixModelUploadRequiredFile> missing = start.missingRequiredFiles();
    if (!missing.isEmpty()) {
        BralixModelUploadState next = start;
        next.message = bralixMissingFilesText(missing);
        self->setState(std::move(next));
        co_return std::nullopt;
    }
    BralixModelUploadState uploading = start;
    uploading.isUploading = true;
    uploading.message.reset();
    self->setState(std::move(uploading));

    std::optional<BralixModelRecord> stored;
    QString failure;
    try {
        const QString deviceIp = device->device.ip();
        const int port = device->device.port();
        // Sends the files and template from start, the same values that passed the check above,
        // whatever the user picks meanwhile.
        auto call = (*upload)(deviceIp, port, start.selectedFilePaths, start.modelTemplate);
        stored = co_await std::move(call);
    } catch (...) {
        // A Bralix exception reads as its message, anything else in its text form.
        failure = errorText(std::current_exception());
    }
    if (!stored) {
        if (!self) co_return std::nullopt;
        // Built from the present state, not from start, so that a template or file picked during
        // the upload is kept.
        BralixModelUploadState next = self->state();
        next.isUploading = false;
        next.message = QStringLiteral("Upload package failed: ") + failure;
        self->setState(std::move(next));
        co_return std::nullopt;
    }
    // The model is on the camera now, so the camera's list shows it even when the panel that
    // started the upload has gone; only that panel's own state is left alone then.
    bralix->registerUploadedAiModel(ip, *stored);
    if (!self) co_return std::nullopt;
    // A fresh state drops the files, the message and the uploading flag, and keeps the template
    // chosen by now.
    self->setState(BralixModelUploadState{.modelTemplate = self->state().modelTemplate});
    co_return stored;
}

}  // namespace zv
