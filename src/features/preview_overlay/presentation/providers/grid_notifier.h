#pragma once

#include <functional>
#include <memory>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/preview_overlay/domain/entities/grid_type.h"

namespace zv {

class EventBus;
class PreferenceStore;

// The composition grid's switch and type, kept in the preference store across runs.
class GridNotifier : public StateNotifier<GridState> {
public:
    static constexpr const char* kEnabledKey = "grid_enabled_preference";
    static constexpr const char* kTypeKey = "grid_type_preference";

    // Throws when the store cannot be had; the load logs that and keeps the state.
    using StoreSource = std::function<PreferenceStore&()>;

    // Starts {off, off}; the stored values are loaded once the current event has finished.
    GridNotifier(EventBus& bus, StoreSource store);

    void setEnabled(bool enabled);
    void selectGridType(GridType type);

private:
    void load();
    void save(const GridState& state);

    EventBus& bus_;
    StoreSource storeSource_;
    PreferenceStore* store_ = nullptr;  // once loaded
};

std::unique_ptr<GridNotifier> createGridNotifier(ProviderContainer& c);

// One grid for the life of the application. It switches itself off when the preview stops streaming.
inline const Provider<GridNotifier> gridProvider{createGridNotifier, "gridProvider"};

}  // namespace zv
