/*
 * Turns the build's ZV_APP_VERSION macro, necessarily a string literal, into a QString.
 */
#include "core/config/app_version.h"

namespace zv {

QString builtAppVersion() { return QStringLiteral(ZV_APP_VERSION); }

}  // namespace zv
