#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "core/state/state_notifier.h"
#include "features/firmware_management/domain/entities/firmware_local_camera_context.h"
#include "features/firmware_management/domain/entities/firmware_records.h"

namespace zv {

class GetFirmwareVersionsUseCase;
class GetFirmwareVersionDetailUseCase;

// The key of one version list dialog's state.
struct FirmwareListDialogParams {
    FirmwareLocalCameraContext camera;
    FirmwareKind kind = FirmwareKind::uvc;
    QString currentVersion;
    bool includeBeta = false;
    friend bool operator==(const FirmwareListDialogParams&, const FirmwareListDialogParams&) = default;
};

struct FirmwareListDialogParamsHash {
    std::size_t operator()(const FirmwareListDialogParams& p) const;
};

enum class FirmwareListDialogStatus { loading, ready, error };

struct FirmwareListDialogState {
    FirmwareListDialogStatus status = FirmwareListDialogStatus::loading;
    QList<FirmwareVersion> versions;
    std::optional<FirmwareVersion> selectedVersion;
    std::optional<FirmwareVersionDetail> selectedDetail;
    bool detailLoading = false;
    std::optional<QString> detailError;
    QString message;  // error only
    friend bool operator==(const FirmwareListDialogState&, const FirmwareListDialogState&) = default;
};

class FirmwareListDialogNotifier : public StateNotifier<FirmwareListDialogState> {
public:
    FirmwareListDialogNotifier() : StateNotifier<FirmwareListDialogState>({}) {}

    // The use cases are borrowed: they live for the run.
    void configure(const GetFirmwareVersionsUseCase& versions, const GetFirmwareVersionDetailUseCase& detail);
    void load(FirmwareLocalCameraContext camera, QString currentVersion, bool includeBeta, FirmwareKind kind);
    // Ready only; only the newest choice's detail lands: one that arrives after another choice, even
    // of the same version again, is dropped.
    void selectVersion(FirmwareLocalCameraContext camera, bool includeBeta, FirmwareKind kind,
                       FirmwareVersion version);

    // The first version whose trimmed text is the trimmed current one, else the first.
    static std::optional<FirmwareVersion> selectInitialVersion(const QList<FirmwareVersion>& versions,
                                                               const QString& currentVersion);

private:
    void requireConfigured() const;

    const GetFirmwareVersionsUseCase* versions_ = nullptr;
    const GetFirmwareVersionDetailUseCase* detail_ = nullptr;
    quint64 loadGeneration_ = 0;
    quint64 detailGeneration_ = 0;
};

}  // namespace zv
