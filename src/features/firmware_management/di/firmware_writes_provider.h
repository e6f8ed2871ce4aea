#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/firmware_management/domain/services/firmware_writes_in_progress.h"

namespace zv {

// The one list of firmware writes under way for the run: the single-camera update and the batch
// report to it, the window's close reads it.
inline const Provider<FirmwareWritesInProgress> firmwareWritesInProgressProvider{
    [](ProviderContainer&) { return std::make_unique<FirmwareWritesInProgress>(); },
    "firmwareWritesInProgressProvider"};

}  // namespace zv
