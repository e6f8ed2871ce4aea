#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "core/state/state_notifier.h"
#include "features/firmware_management/domain/entities/firmware_information.h"
#include "features/firmware_management/domain/entities/firmware_local_camera_context.h"

namespace zv {

class GetFirmwareInformationUseCase;

enum class FirmwareInformationStatus { initial, loading, noCamera, ready, error };

struct FirmwareInformationState {
    FirmwareInformationStatus status = FirmwareInformationStatus::initial;
    std::optional<FirmwareInformation> information;  // ready only
    QString message;                                 // error only
    friend bool operator==(const FirmwareInformationState&, const FirmwareInformationState&) = default;
};

class FirmwareInformationNotifier : public StateNotifier<FirmwareInformationState> {
public:
    static constexpr const char* kUnavailable = "Firmware information is unavailable.";

    FirmwareInformationNotifier() : StateNotifier<FirmwareInformationState>({}) {}

    // Exactly once, before the first refresh. The use case is borrowed: it lives for the run.
    void configure(const GetFirmwareInformationUseCase& useCase);
    // Loading, then NoCamera, Ready or Error. A later refresh supersedes an earlier one still running.
    void refresh(std::optional<FirmwareLocalCameraContext> camera, bool includeBeta);

private:
    const GetFirmwareInformationUseCase* useCase_ = nullptr;
    quint64 generation_ = 0;
};

}  // namespace zv
