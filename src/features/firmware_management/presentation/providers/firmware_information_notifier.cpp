/*
 * Runs the firmware information use case for a camera and turns its outcome into loading, ready,
 * no-camera or error state. A refresh starts a coroutine that hands exceptions back as data, so
 * its continuation only has to choose a state. The notifier must be configured before the first
 * refresh, and a generation counter lets only the newest refresh write its result.
 */
#include "features/firmware_management/presentation/providers/firmware_information_notifier.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/firmware_management/domain/usecases/firmware_usecases.h"

namespace zv {

namespace {

struct RefreshOutcome {
    std::optional<FirmwareInformation> information;
    std::optional<QString> error;
};

// The use case is a raw borrowed pointer and must stay alive until this coroutine ends, even if
// the notifier goes first.
QCoro::Task<RefreshOutcome> runRefresh(const GetFirmwareInformationUseCase* useCase,
                                       std::optional<FirmwareLocalCameraContext> camera, bool includeBeta) {
    RefreshOutcome outcome;
    try {
        auto task = (*useCase)(camera, includeBeta);
        outcome.information = co_await std::move(task);
    } catch (const std::exception& e) {
        outcome.error = errorText(e);
    }
    co_return outcome;
}

}  // namespace

void FirmwareInformationNotifier::configure(const GetFirmwareInformationUseCase& useCase) {
    if (useCase_) throw StateError(QStringLiteral("Firmware information notifier is already configured"));
    useCase_ = &useCase;
}

void FirmwareInformationNotifier::refresh(std::optional<FirmwareLocalCameraContext> camera,
                                          bool includeBeta) {
    if (!useCase_) throw StateError(QStringLiteral("Firmware information notifier has no use case"));
    const quint64 generation = ++generation_;
    setState({FirmwareInformationStatus::loading, std::nullopt, {}});
    QPointer<FirmwareInformationNotifier> self(this);
    auto task = runRefresh(useCase_, std::move(camera), includeBeta);
    std::move(task).then([self, generation](const RefreshOutcome& outcome) {
        // After two quick refreshes with generations 1 and 2, the first result finds 1 != 2 and is
        // dropped. The null test comes first because the notifier may have been destroyed while
        // the task ran.
        if (!self || self->generation_ != generation) return;
        if (outcome.error) {
            devLogError(QStringLiteral("Failed to refresh firmware information"),
                        QStringLiteral("FirmwareInformationNotifier"), *outcome.error);
            // The state gets a fixed text; the actual cause goes only to the log above.
            self->setState(
                {FirmwareInformationStatus::error, std::nullopt, QString::fromLatin1(kUnavailable)});
        } else if (!outcome.information) {
            self->setState({FirmwareInformationStatus::noCamera, std::nullopt, {}});
        } else {
            self->setState({FirmwareInformationStatus::ready, outcome.information, {}});
        }
    });
}

}  // namespace zv
