#pragma once

#include <QString>

namespace zv {

struct RefreshableAppVersionState;

// "26.08.1_beta_3" reads "26.08.1 (beta_3)"; any other version as it is.
QString aboutVersionDisplay(const QString& version);

// About's line on the version check: still checking, a newer version (named), none, or the check
// failed with its reason on one line.
QString aboutUpdateLine(const RefreshableAppVersionState& check);

}  // namespace zv
