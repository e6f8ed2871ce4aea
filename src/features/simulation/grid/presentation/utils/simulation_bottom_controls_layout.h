#pragma once

#include <QSizeF>

namespace zv {

// Where the bottom bar puts its three children (x of each; every child is centred vertically).
struct SimulationBottomControlsPlacement {
    double layoutControlsX = 0;
    double streamButtonsX = 0;
    double logoX = 0;
    double layoutControlsY = 0;
    double streamButtonsY = 0;
    double logoY = 0;

    friend bool operator==(const SimulationBottomControlsPlacement&,
                           const SimulationBottomControlsPlacement&) = default;
};

// The gap the stream buttons keep to the layout buttons and to the logo while there is room.
inline constexpr double kSimulationBottomControlsGap = 20;

// The layout buttons at the left, the logo flush right, the stream buttons centred between them
// while both gaps fit; otherwise they keep the gap to the logo and never go left of 0. The layout
// controls' width includes their left inset.
SimulationBottomControlsPlacement placeSimulationBottomControls(const QSizeF& bar,
                                                                const QSizeF& layoutControls,
                                                                const QSizeF& streamButtons,
                                                                const QSizeF& logo);

}  // namespace zv
