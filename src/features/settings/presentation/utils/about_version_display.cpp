#include "features/settings/presentation/utils/about_version_display.h"

#include <QStringList>

namespace zv {

QString aboutVersionDisplay(const QString& version) {
    const QStringList parts = version.split(QStringLiteral("_beta_"));
    if (parts.size() != 2) return version;
    return parts[0] + QStringLiteral(" (beta_") + parts[1] + QStringLiteral(")");
}

}  // namespace zv
