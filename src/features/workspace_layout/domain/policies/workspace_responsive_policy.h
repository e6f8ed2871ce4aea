#pragma once

namespace zv {

// What the available room allows.
enum class WorkspaceViewportMode { singleColumn, dualColumn };
// How many panel columns are drawn.
enum class WorkspaceRenderMode { singleColumn, dualColumn };

// Leaving two columns uses the Min pair, entering them the Enter pair; the gap is the hysteresis
// band that keeps the layout from flickering at one size.
struct WorkspaceResponsivePolicy {
    double dualColumnMinWidth = 1600;
    double dualColumnMinHeight = 900;
    double dualColumnEnterWidth = 1632;
    double dualColumnEnterHeight = 924;

    WorkspaceViewportMode resolve(WorkspaceViewportMode previous, double width, double height) const {
        if (previous == WorkspaceViewportMode::singleColumn) {
            return width >= dualColumnEnterWidth && height >= dualColumnEnterHeight
                       ? WorkspaceViewportMode::dualColumn
                       : WorkspaceViewportMode::singleColumn;
        }
        return width < dualColumnMinWidth || height < dualColumnMinHeight
                   ? WorkspaceViewportMode::singleColumn
                   : WorkspaceViewportMode::dualColumn;
    }
};

struct WorkspaceLayoutMetrics {
    WorkspaceViewportMode viewportMode;
};

}  // namespace zv
