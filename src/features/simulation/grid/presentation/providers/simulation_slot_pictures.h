#pragma once

#include <QObject>

#include "core/di/provider_container.h"

namespace zv {

// Where the slots' views tell that they showed a new picture of their camera: the grid watches its
// streaming slots for pictures with it, without the views knowing the grid.
class SimulationSlotPictures : public QObject {
    Q_OBJECT
public:
    void report(int slotIndex) { emit pictureShown(slotIndex); }

signals:
    void pictureShown(int slotIndex);
};

// For the life of the application.
inline const Provider<SimulationSlotPictures> simulationSlotPicturesProvider{
    [](ProviderContainer&) { return std::make_unique<SimulationSlotPictures>(); },
    "simulationSlotPicturesProvider"};

}  // namespace zv
