#pragma once

#include <functional>

#include "core/state/state_notifier.h"
#include "features/bralix/presentation/state/bralix_state.h"

namespace zv {

class BralixNotifier;

// One camera's entry of the Bralix state, handed out as the very object the state holds. Watchers
// hear only when that entry is replaced, not when other parts of the state change.
class BralixDeviceStateNotifier : public StateNotifier<BralixDeviceStates::Entry> {
public:
    using Selector = std::function<BralixDeviceStates::Entry(const BralixState&)>;

    BralixDeviceStateNotifier(BralixNotifier& source, Selector select);
};

}  // namespace zv
