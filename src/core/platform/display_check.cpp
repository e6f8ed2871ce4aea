/*
 * Judges from the arguments and the environment alone whether a window could open. No display
 * server is contacted, so a DISPLAY naming a server that is not running still passes.
 */
#include "core/platform/display_check.h"

#include <cstring>

#include <QtGlobal>

namespace zv {

QString missingDisplayReason(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // The option counts wherever it stands and whatever value follows it, before the
        // environment is looked at.
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return {};
    }
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // A platform of its own (offscreen, vnc, eglfs, ...) needs no display server.
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")) &&
        !platform.startsWith(QLatin1String("wayland")))
        return {};
    // A variable set to nothing counts as unset here. One of the two is enough, even if
    // QT_QPA_PLATFORM names the other kind.
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return {};
    return QStringLiteral(
        "no display: neither DISPLAY nor WAYLAND_DISPLAY is set. Run it on a desktop session, under "
        "xvfb-run -a, or with QT_QPA_PLATFORM=offscreen to draw without a screen.");
}

bool asksForUsage(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 ||
            std::strcmp(argv[i], "--help-all") == 0)
            return true;
    }
    return false;
}

}  // namespace zv
