/*
 * Builds the chain behind a model upload: the package builder and the repository go into the
 * upload use case, which goes with the one Bralix notifier into an upload notifier for each camera
 * address. The file picker stands apart from that chain and only forwards to the application's
 * dialog. With the definitions here, users of the header need just forward declarations of these
 * classes.
 */
#include "features/bralix/di/bralix_model_upload_providers.h"

#include <memory>

#include <qcoro/qcorotask.h>

#include "features/bralix/data/services/bralix_model_package_builder.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/bralix/di/bralix_state_providers.h"
#include "features/bralix/domain/usecases/upload_bralix_model_bundle_usecase.h"
#include "features/bralix/presentation/providers/bralix_model_upload_notifier.h"
#include "features/file_picker/presentation/file_picker_dialog_factory.h"

namespace zv {

// The extern declaration in the header gives this const object external linkage; without it, the
// name would be local to this file.
const Provider<BralixModelPackageService> bralixModelPackageServiceProvider{
    [](ProviderContainer&) -> std::unique_ptr<BralixModelPackageService> {
        return std::make_unique<BralixModelPackageBuilder>();
    },
    "bralixModelPackageServiceProvider"};

const Provider<UploadBralixModelBundleUseCase> uploadBralixModelBundleUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<UploadBralixModelBundleUseCase>(c.read(bralixRepositoryProvider),
                                                                c.read(bralixModelPackageServiceProvider));
    },
    "uploadBralixModelBundleUseCaseProvider"};

// The address is both the family's key and the notifier's first argument, so two cameras get
// separate notifiers that share one use case.
const AutoDisposeFamily<BralixModelUploadNotifier, QString> bralixModelUploadProvider{
    [](ProviderContainer& c, const QString& ip) {
        return std::make_unique<BralixModelUploadNotifier>(ip, c.read(bralixProvider),
                                                           c.read(uploadBralixModelBundleUseCaseProvider));
    },
    "bralixModelUploadProvider"};

const Provider<BralixModelFilePicker> bralixModelFilePickerProvider{
    [](ProviderContainer& c) {
        // The container outlives every provider it holds.
        return std::make_unique<BralixModelFilePicker>(
            BralixModelFilePicker{[&c](QWidget* context, QStringList extensions, QString title) {
                // The dialog's task is returned as it is, so whoever awaits pick awaits the dialog
                // itself.
                return FilePickerDialogFactory::showFilePicker(c, context, std::move(extensions),
                                                               std::move(title), std::nullopt, false);
            }});
    },
    "bralixModelFilePickerProvider"};

}  // namespace zv
