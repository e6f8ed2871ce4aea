/*
 * Starts the program in three steps: it prints the usage text if asked, stops with a message if no
 * display can be used, and otherwise hands over to the application. The exit status is 0 after the
 * usage text, 1 without a display, and else what runApplication() returns.
 */
#include <cstdio>

#include "app/run_application.h"
#include "core/platform/display_check.h"

namespace {

// The variable names and defaults here are plain text, so a change where they are read has to be
// repeated by hand.
const char kUsage[] =
    "usage: zantriviewer [Qt options, e.g. -platform offscreen]\n"
    "Starts ZantriViewer: the camera tool's main window (1188 x 720) with its Settings, Tools,\n"
    "Simulation and Labs tabs. It needs a display (DISPLAY or WAYLAND_DISPLAY), else a Qt platform\n"
    "such as QT_QPA_PLATFORM=offscreen. scripts/run builds it and starts it with the simulated\n"
    "cameras beside it.\n"
    "\n"
    "Set through the environment:\n"
    "  ZANTRISDK_SIM_CONFIG=f.json         scenario of the simulated camera SDK (its cameras)\n"
    "  ZV_BRALIX_DISCOVERY_TARGETS=a,b     IPv4 addresses probed for Bralix cameras (empty: none)\n"
    "  ZV_BRALIX_DISCOVERY_PORT=N          UDP port of that probe (9999)\n"
    "  ZV_MAKER_SERVICE_URL=URL            firmware catalogue and driver registry\n"
    "  ZV_DOWNLOAD_SERVICE_URL=URL         version document read by About (empty: no check)\n"
    "  ZV_SCREENSHOT=f.png                 saves a picture of the window ZV_SCREENSHOT_DELAY_MS\n"
    "                                      (1500) after start\n"
    "  QZ_CAMERA_DMA_MODE, QZ_TRACE_DMA_FD_LIFECYCLE, QZ_DUMP_CAMERA_FRAME_COUNT,\n"
    "  QZ_DUMP_CAMERA_FRAME_START_INDEX, QZ_DUMP_CAMERA_FRAMES_DIR, LIBGL_ALWAYS_SOFTWARE=1\n"
    "                                      diagnostics of the frame path\n";

}  // namespace

int main(int argc, char** argv) {
    // Comes before the display check, so the help also prints on a machine without a display.
    if (zv::asksForUsage(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const QString noDisplay = zv::missingDisplayReason(argc, argv);
    // An empty reason means that nothing stands in the way of starting.
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "zantriviewer: %s\n", qPrintable(noDisplay));
        return 1;
    }
    return zv::runApplication(argc, argv);
}
