#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include <qcoro/qcorofwd.h>

#include "core/di/auto_dispose_family.h"
#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"

class QWidget;

namespace zv {

class BralixModelPackageService;
class BralixModelUploadNotifier;
class UploadBralixModelBundleUseCase;

// One constant package builder.
extern const Provider<BralixModelPackageService> bralixModelPackageServiceProvider;
extern const Provider<UploadBralixModelBundleUseCase> uploadBralixModelBundleUseCaseProvider;
// Per camera address, alive while a view watches it.
extern const AutoDisposeFamily<BralixModelUploadNotifier, QString> bralixModelUploadProvider;

// Developer mode as the model controls see it (the guided upload is offered only in it); off on
// its own. The application feeds it from its developer-mode switch.
class BralixModelControlsDeveloperModeNotifier : public StateNotifier<bool> {
public:
    explicit BralixModelControlsDeveloperModeNotifier(bool enabled = false) : StateNotifier<bool>(enabled) {}
    void setEnabled(bool enabled) { setState(enabled); }
};

inline const Provider<BralixModelControlsDeveloperModeNotifier> bralixModelControlsDeveloperModeProvider{
    [](ProviderContainer&) { return std::make_unique<BralixModelControlsDeveloperModeNotifier>(); },
    "bralixModelControlsDeveloperModeProvider"};

// How the model controls ask for a file: the application's own picker (never the system's) over
// context's window, offering the extensions, under the title. Completes with the chosen path, or
// nothing when cancelled.
struct BralixModelFilePicker {
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QStringList extensions,
                                                      QString title)>
        pick;
};

extern const Provider<BralixModelFilePicker> bralixModelFilePickerProvider;

}  // namespace zv
