#pragma once

#include <optional>

#include <QSizeF>

namespace zv {

class SimulationSlotEntity;

// The picture's aspect ratio of a slot, from the first source that knows both sides: the slot's
// software frame, the local camera's selected format, the network camera's selected stream format,
// the configured profile's size; 1 when none does.
double resolveSimulationPreviewAspectRatio(const SimulationSlotEntity& slot,
                                           std::optional<QSizeF> softwareFrameSize);

// The largest size of that aspect ratio inside the box; zero for an empty box or ratio.
QSizeF calculateSimulationFittedSize(const QSizeF& box, double aspectRatio);

}  // namespace zv
