#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "features/simulation/grid/domain/entities/simulation_slot_config.h"
#include "zantrisdk/zn_types.h"

namespace zv {

class CameraIdentity;

// One line of a slot's info panel; a placeholder is an empty spacer line.
struct CameraInfoFieldViewModel {
    QString label{};
    QString value{};
    bool isPlaceholder = false;

    static const CameraInfoFieldViewModel& placeholder();

    friend bool operator==(const CameraInfoFieldViewModel&, const CameraInfoFieldViewModel&) = default;
};

// Where a slot's stream facts come from.
enum class SimulationSlotInfoSource { camera, profile };

// The texts of the info panel below a slot's picture. Immutable; rebuilt at every slot change.
struct CameraInfoSectionViewModel {
    QString title{};
    QString subtitle{};
    // The rate the slot's stream should reach; none when the stream facts give no positive integer.
    std::optional<int> targetFrameRate{};
    QList<CameraInfoFieldViewModel> firstColumnFields{};
    QList<CameraInfoFieldViewModel> secondColumnFields{};

    // No camera gives the empty view model.
    static CameraInfoSectionViewModel fromSlot(const CameraIdentity* camera,
                                               const SimulationSlotConfig* config);

    friend bool operator==(const CameraInfoSectionViewModel&, const CameraInfoSectionViewModel&) = default;
};

}  // namespace zv
