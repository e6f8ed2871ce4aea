/*
 * Turns a RangeValue into text, printing each end with 17 significant digits so that different
 * doubles stay distinguishable.
 */
#include "features/property_controls/presentation/widgets/property_control_config.h"

namespace zv {

namespace {
// Doubles keep at least one decimal: "10.0".
QString realText(double v) {
    QString s = QString::number(v, 'g', 17);
    // The 'n' test keeps nan and inf from gaining a decimal.
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1Char('n'))) {
        s += QStringLiteral(".0");
    }
    return s;
}
}  // namespace

QString RangeValue::toString() const {
    return QStringLiteral("RangeValue(%1, %2)").arg(realText(start), realText(end));
}

}  // namespace zv
