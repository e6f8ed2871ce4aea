#pragma once

#include <optional>

#include <QList>

#include "features/firmware_management/domain/entities/firmware_records.h"

namespace zv {

// The target a camera row starts with: the highest comparable version (the earlier of equal ones).
// A version without digits is taken only when no comparable one is offered, so that a plain
// update never flashes a junk entry of the catalogue.
std::optional<FirmwareVersion> selectInitialFirmwareVersion(const QList<FirmwareVersion>& versions);

}  // namespace zv
