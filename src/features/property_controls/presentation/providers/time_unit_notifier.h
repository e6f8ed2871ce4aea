#pragma once

#include <QString>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/property_controls/presentation/models/time_unit.h"

namespace zv {

// The unit one exposure-time display shows; not stored between runs.
class TimeUnitNotifier : public StateNotifier<TimeUnit> {
public:
    TimeUnitNotifier() : StateNotifier<TimeUnit>(TimeUnit::microseconds) {}
    // 1 milliseconds; 0 and anything else microseconds.
    void setUnitByIndex(int index) { setState(index == 1 ? TimeUnit::milliseconds : TimeUnit::microseconds); }
};

// Keyed by the qualified name of the property whose time it shows ("IspPropertyId.exposureTime",
// "RealtimePropertyId.currentExposureTime"); owned by the container for the life of the application.
extern const ProviderFamily<TimeUnitNotifier, QString> timeUnitNotifierProvider;

}  // namespace zv
