#include "features/bralix/presentation/providers/bralix_device_state_notifier.h"

#include "features/bralix/presentation/providers/bralix_notifier.h"

namespace zv {

BralixDeviceStateNotifier::BralixDeviceStateNotifier(std::shared_ptr<BralixNotifier> source, Selector select)
    : StateNotifier(select(source->state())), source_(std::move(source)) {
    // Entries compare by identity, so only a replaced entry is a change.
    source_->listen(this, [this, select = std::move(select)](const BralixState&, const BralixState& next) {
        setState(select(next));
    });
}

}  // namespace zv
