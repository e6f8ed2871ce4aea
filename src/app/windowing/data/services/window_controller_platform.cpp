/*
 * Picks the embedded or the desktop window controller by the kind of build.
 */
#include "app/windowing/data/services/window_controller_platform.h"

#include "app/windowing/data/services/app_main_window.h"
#include "app/windowing/data/services/desktop_window_controller.h"
#include "app/windowing/data/services/elinux_window_controller.h"
#include "app/windowing/data/services/qt_desktop_window_manager.h"
#include "core/utils/platform_utils.h"

namespace zv {

std::unique_ptr<WindowController> createWindowController() {
    if (PlatformUtils::isElinuxBuild()) return std::make_unique<ElinuxWindowController>();
    // The main window is looked up once, here, so it must exist before this call; with a null
    // pointer the manager's operations throw StateError.
    return std::make_unique<DesktopWindowController>(
        std::make_unique<QtDesktopWindowManager>(AppMainWindow::instance()));
}

}  // namespace zv
