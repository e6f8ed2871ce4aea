/*
 * Keeps the batch screen's view model in step with the tool's state. The notifier builds it once
 * at construction and again on each change signal of the batch notifier it holds. The host creates
 * that notifier through watch(), which in turn watches the batch notifier.
 */
#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_batch_view_model_provider.h"

#include "features/gmsl_link_margin/di/gmsl_margin_providers.h"
#include "features/gmsl_link_margin/presentation/providers/gmsl_margin_batch_notifier.h"

namespace zv {

// The base class is initialised before the member, so the state is read while batch still holds
// its pointer. batch must not be null.
GmslMarginBatchViewModelNotifier::GmslMarginBatchViewModelNotifier(
    std::shared_ptr<GmslMarginBatchNotifier> batch)
    : StateNotifier<GmslMarginBatchViewModel>(GmslMarginBatchViewModel::fromState(batch->state())),
      batch_(std::move(batch)) {
    connect(batch_.get(), &NotifierBase::changed, this,
            [this] { setState(GmslMarginBatchViewModel::fromState(batch_->state())); });
}

GmslMarginBatchViewModelNotifier::~GmslMarginBatchViewModelNotifier() = default;

std::shared_ptr<GmslMarginBatchViewModelNotifier> GmslMarginBatchViewModelHost::watch() {
    // Runs inside the watch, so the batch notifier is watched only when a view model notifier is
    // actually built.
    return live_.watch([this] {
        return std::make_shared<GmslMarginBatchViewModelNotifier>(
            container_.read(gmslMarginBatchNotifierProvider).watch());
    });
}

const Provider<GmslMarginBatchViewModelHost> gmslMarginBatchViewModelProvider{
    [](ProviderContainer& c) { return std::make_unique<GmslMarginBatchViewModelHost>(c); },
    "gmslMarginBatchViewModelProvider"};

}  // namespace zv
