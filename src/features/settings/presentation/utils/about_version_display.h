#pragma once

#include <QString>

namespace zv {

// "26.08.1_beta_3" reads "26.08.1 (beta_3)"; any other version as it is.
QString aboutVersionDisplay(const QString& version);

}  // namespace zv
