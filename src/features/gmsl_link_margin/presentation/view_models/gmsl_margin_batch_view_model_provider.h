#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "core/state/watched_instance.h"
#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_batch_view_model.h"

namespace zv {

class GmslMarginBatchNotifier;

// The batch screen's view model, derived anew on every change of the tool's state. Holding it keeps
// the tool's state holder alive; its operations are the holder's.
class GmslMarginBatchViewModelNotifier : public StateNotifier<GmslMarginBatchViewModel> {
public:
    explicit GmslMarginBatchViewModelNotifier(std::shared_ptr<GmslMarginBatchNotifier> batch);
    ~GmslMarginBatchViewModelNotifier() override;

    GmslMarginBatchNotifier& batch() const { return *batch_; }

private:
    // shared: the auto-dispose handle that keeps the tool's holder alive.
    std::shared_ptr<GmslMarginBatchNotifier> batch_;
};

// Lives while a screen holds what watch() returned.
class GmslMarginBatchViewModelHost {
public:
    explicit GmslMarginBatchViewModelHost(ProviderContainer& container) : container_(container) {}

    // shared: an auto-dispose handle.
    std::shared_ptr<GmslMarginBatchViewModelNotifier> watch();
    bool isAlive() const { return live_.isAlive(); }

private:
    ProviderContainer& container_;
    WatchedInstance<GmslMarginBatchViewModelNotifier> live_;
};

extern const Provider<GmslMarginBatchViewModelHost> gmslMarginBatchViewModelProvider;

}  // namespace zv
