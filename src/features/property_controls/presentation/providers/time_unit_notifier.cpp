/*
 * Provides a TimeUnitNotifier per string key; the factory ignores the key, which only separates
 * instances.
 */
#include "features/property_controls/presentation/providers/time_unit_notifier.h"

namespace zv {

const ProviderFamily<TimeUnitNotifier, QString> timeUnitNotifierProvider{
    [](ProviderContainer&, const QString&) { return std::make_unique<TimeUnitNotifier>(); },
    "timeUnitNotifierProvider"};

}  // namespace zv
