#pragma once

#include <optional>

#include <QPointer>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "core/state/state_notifier.h"
#include "features/bralix/domain/entities/bralix_model_record.h"
#include "features/bralix/presentation/state/bralix_model_upload_state.h"

namespace zv {

class BralixNotifier;
class UploadBralixModelBundleUseCase;

// One camera's guided model upload. Lives while a view watches it; releasing it discards the
// chosen template and files.
class BralixModelUploadNotifier : public StateNotifier<BralixModelUploadState> {
public:
    BralixModelUploadNotifier(QString ip, BralixNotifier& bralix, UploadBralixModelBundleUseCase& upload);

    const QString& ip() const { return ip_; }

    // Always starts over with no files, even for the template already chosen.
    void selectTemplate(BralixModelUploadTemplate modelTemplate);
    // Replaces an earlier choice for the same file and clears the message.
    void selectFile(const BralixModelUploadRequiredFile& file, const QString& path);
    // The stored model, or nothing when the upload did not happen or failed (the reason is in the
    // message). Never throws.
    QCoro::Task<std::optional<BralixModelRecord>> upload();

private:
    static QCoro::Task<std::optional<BralixModelRecord>> runUpload(QPointer<BralixModelUploadNotifier> self);

    QString ip_;
    BralixNotifier& bralix_;
    UploadBralixModelBundleUseCase& upload_;
};

}  // namespace zv
