/*
 * Computes where the bottom bar's three children go, from sizes alone: the logo is placed first,
 * and the stream buttons then take what room is left.
 */
#include "features/simulation/grid/presentation/utils/simulation_bottom_controls_layout.h"

#include <algorithm>

namespace zv {

SimulationBottomControlsPlacement placeSimulationBottomControls(const QSizeF& bar,
                                                                const QSizeF& layoutControls,
                                                                const QSizeF& streamButtons,
                                                                const QSizeF& logo) {
    const double w = bar.width();
    const double h = bar.height();
    const double sw = streamButtons.width();
    // A logo wider than the bar starts at 0. The upper bound is kept from going negative because
    // std::clamp needs ordered bounds.
    const double logoX = std::clamp(w - logo.width(), 0.0, std::max(w, 0.0));
    const double minX = layoutControls.width() + kSimulationBottomControlsGap;
    const double maxX = logoX - kSimulationBottomControlsGap - sw;
    const double centred = (w - sw) / 2;
    double streamX = 0;
    if (minX <= maxX) {
        // With bar 1000, layout controls 400, buttons 300 and logo 100, the range is 420 to 580;
        // the centre 350 moves to 420.
        streamX = std::clamp(centred, minX, maxX);
    } else {
        const double upper = w > sw ? w - sw : 0.0;
        // With bar 500, layout controls 200, buttons 300 and logo 100, maxX is 80, below minX 220,
        // so the buttons start at 80 and overlap the layout controls.
        streamX = std::clamp(maxX, 0.0, upper);
    }
    return SimulationBottomControlsPlacement{0,
                                             streamX,
                                             logoX,
                                             (h - layoutControls.height()) / 2,
                                             (h - streamButtons.height()) / 2,
                                             (h - logo.height()) / 2};
}

}  // namespace zv
