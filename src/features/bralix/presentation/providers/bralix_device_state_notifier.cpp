#include "features/bralix/presentation/providers/bralix_device_state_notifier.h"

#include "features/bralix/presentation/providers/bralix_notifier.h"

namespace zv {

BralixDeviceStateNotifier::BralixDeviceStateNotifier(BralixNotifier& source, Selector select)
    : StateNotifier(select(source.state())) {
    // Entries compare by identity, so only a replaced entry is a change.
    source.listen(this, [this, select = std::move(select)](const BralixState&, const BralixState& next) {
        setState(select(next));
    });
}

}  // namespace zv
