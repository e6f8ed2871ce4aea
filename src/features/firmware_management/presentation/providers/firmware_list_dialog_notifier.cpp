/*
 * Feeds the firmware version list dialog: it loads the versions of one kind, preselects one and
 * fetches the detail of the selected version. A successful load calls selectVersion itself, so the
 * first detail needs no separate request. List and detail requests have their own generation
 * counters, and late results are dropped by comparing them. Both use cases must be configured
 * before a load or a selection.
 */
#include "features/firmware_management/presentation/providers/firmware_list_dialog_notifier.h"

#include <functional>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "features/firmware_management/domain/usecases/firmware_usecases.h"

namespace zv {

namespace {

// Holds the result of a fetch as either a value or an error text, so that continuations need no
// exception handling.
template <class T>
struct Outcome {
    std::optional<T> value;
    std::optional<QString> error;
};

QCoro::Task<Outcome<QList<FirmwareVersion>>> fetchVersions(const GetFirmwareVersionsUseCase* useCase,
                                                           FirmwareLocalCameraContext camera,
                                                           bool includeBeta, FirmwareKind kind) {
    Outcome<QList<FirmwareVersion>> out;
    try {
        auto task = (*useCase)(camera, includeBeta, kind);
        out.value = co_await std::move(task);
    } catch (const std::exception& e) {
        out.error = errorText(e);
    }
    co_return out;
}

// Channel and MCU type are taken from the chosen version itself, so a beta entry in a mixed list
// is looked up in its own channel.
QCoro::Task<Outcome<FirmwareVersionDetail>> fetchDetail(const GetFirmwareVersionDetailUseCase* useCase,
                                                        FirmwareLocalCameraContext camera, FirmwareKind kind,
                                                        FirmwareVersion version) {
    Outcome<FirmwareVersionDetail> out;
    try {
        auto task = (*useCase)(camera, version.channel, kind, version.mcuType, version.version);
        out.value = co_await std::move(task);
    } catch (const std::exception& e) {
        out.error = errorText(e);
    }
    co_return out;
}

bool sameVersion(const FirmwareVersion& a, const FirmwareVersion& b) { return a == b; }

}  // namespace

// Only the path and name of the camera are mixed in. Equal keys still hash alike, and a difference
// elsewhere in the camera is left to operator== to tell apart.
std::size_t FirmwareListDialogParamsHash::operator()(const FirmwareListDialogParams& p) const {
    std::size_t h = qHash(p.camera.devicePath);
    h = h * 31 + qHash(p.camera.deviceName);
    h = h * 31 + static_cast<std::size_t>(p.kind);
    h = h * 31 + qHash(p.currentVersion);
    return h * 31 + (p.includeBeta ? 1 : 0);
}

void FirmwareListDialogNotifier::configure(const GetFirmwareVersionsUseCase& versions,
                                           const GetFirmwareVersionDetailUseCase& detail) {
    if (versions_ || detail_)
        throw StateError(QStringLiteral("Firmware list notifier is already configured"));
    versions_ = &versions;
    detail_ = &detail;
}

void FirmwareListDialogNotifier::requireConfigured() const {
    if (!versions_ || !detail_) throw StateError(QStringLiteral("Firmware list notifier has no use cases"));
}

std::optional<FirmwareVersion> FirmwareListDialogNotifier::selectInitialVersion(
    const QList<FirmwareVersion>& versions, const QString& currentVersion) {
    // An empty list has no first element to fall back on, so it gives no selection.
    if (versions.isEmpty()) return std::nullopt;
    const QString current = currentVersion.trimmed();
    // With versions "2.1" and "2.0", a current text of "2.0 " selects the second entry and "1.9"
    // falls back to "2.1". A blank current text skips the search, so it cannot match an entry
    // whose version is blank.
    if (!current.isEmpty()) {
        for (const FirmwareVersion& v : versions) {
            if (v.version.trimmed() == current) return v;
        }
    }
    return versions.first();
}

void FirmwareListDialogNotifier::load(FirmwareLocalCameraContext camera, QString currentVersion,
                                      bool includeBeta, FirmwareKind kind) {
    requireConfigured();
    const quint64 generation = ++loadGeneration_;
    // The default state is loading and drops the old list, selection and detail. It must be set
    // before the fetch begins, because a QCoro task runs at once up to its first suspension and
    // could already finish there.
    setState({});
    QPointer<FirmwareListDialogNotifier> self(this);
    auto task = fetchVersions(versions_, camera, includeBeta, kind);
    std::move(task).then([self, generation, camera, currentVersion, includeBeta,
                          kind](const Outcome<QList<FirmwareVersion>>& out) {
        if (!self || self->loadGeneration_ != generation) return;
        if (out.error) {
            FirmwareListDialogState error;
            error.status = FirmwareListDialogStatus::error;
            error.message = *out.error;
            self->setState(error);
            return;
        }
        const auto initial = selectInitialVersion(*out.value, currentVersion);
        FirmwareListDialogState ready;
        ready.status = FirmwareListDialogStatus::ready;
        ready.versions = *out.value;
        ready.selectedVersion = initial;
        self->setState(ready);
        // The ready state has to be in place before this call, since selectVersion does nothing in
        // any other status. An empty list ends here with no selection and no detail request.
        if (initial) self->selectVersion(camera, includeBeta, kind, *initial);
    });
}

void FirmwareListDialogNotifier::selectVersion(FirmwareLocalCameraContext camera, bool /*includeBeta*/,
                                               FirmwareKind kind, FirmwareVersion version) {
    requireConfigured();
    if (state().status != FirmwareListDialogStatus::ready) return;
    FirmwareListDialogState next = state();
    next.selectedVersion = version;
    // The old detail and error belong to the previous choice and must not appear beside the new
    // one while its detail loads.
    next.selectedDetail.reset();
    next.detailLoading = true;
    next.detailError.reset();
    setState(next);

    QPointer<FirmwareListDialogNotifier> self(this);
    const quint64 generation = ++detailGeneration_;
    auto task = fetchDetail(detail_, camera, kind, version);
    std::move(task).then([self, version, generation](const Outcome<FirmwareVersionDetail>& out) {
        if (!self || self->detailGeneration_ != generation) return;
        const FirmwareListDialogState& now = self->state();
        // The generation only changes with a new selection, not with a reload. This test covers
        // the reload: a detail from before it meets a loading or error state, or a list without
        // that selection, and is dropped.
        if (now.status != FirmwareListDialogStatus::ready || !now.selectedVersion ||
            !sameVersion(*now.selectedVersion, version)) {
            return;
        }
        // The result is laid over the present state, not over the copy made when the request
        // began, so changes made in between survive.
        FirmwareListDialogState applied = now;
        applied.detailLoading = false;
        // A failed detail leaves the status ready: the list stays usable and another version can
        // be chosen.
        if (out.error) {
            applied.detailError = out.error;
        } else {
            applied.selectedDetail = out.value;
            applied.detailError.reset();
        }
        self->setState(applied);
    });
}

}  // namespace zv
