#pragma once

#include <functional>

#include "core/state/state_notifier.h"

namespace zv {

// A value computed from other notifiers; recomputed whenever one of them changes and announced only
// when the result differs. Each one computes from the root states directly, so a listener never sees
// a mix of old and new inputs.
template <class T>
class WorkspaceDerivedValue : public StateNotifier<T> {
public:
    explicit WorkspaceDerivedValue(std::function<T()> compute)
        : StateNotifier<T>(compute()), compute_(std::move(compute)) {}

    void watch(NotifierBase* source) {
        QObject::connect(source, &NotifierBase::changed, this, [this] { recompute(); });
    }
    void recompute() { this->setState(compute_()); }

private:
    std::function<T()> compute_;
};

}  // namespace zv
