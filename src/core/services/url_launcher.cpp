/*
 * Hands addresses to the desktop through Qt.
 */
#include "core/services/url_launcher.h"

#include <QDesktopServices>

namespace zv {

// True means the request went out, not that a page opened.
bool DesktopUrlLauncher::launch(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace zv
