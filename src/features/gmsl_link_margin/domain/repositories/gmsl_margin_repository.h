#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/async/event_stream.h"
#include "features/gmsl_link_margin/domain/entities/gmsl_margin_camera_target.h"
#include "features/gmsl_link_margin/domain/events/gmsl_margin_events.h"

namespace zv {

// Lets whoever asked for a pause end it early: a time limit whose run is over must not keep its timer,
// and everything waiting on it, alive until it runs out. Copies share one state.
class GmslMarginPauseCut {
public:
    void cut() {
        state_->cut = true;
        if (auto f = std::exchange(state_->onCut, {})) f();
    }
    bool isCut() const { return state_->cut; }
    // The pause's side: f runs once, when cut (at once if cut already).
    void onCut(std::function<void()> f) {
        if (state_->cut) {
            if (f) f();
            return;
        }
        state_->onCut = std::move(f);
    }

private:
    struct State {
        bool cut = false;
        std::function<void()> onCut;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A pause of at least the given milliseconds, or until cut; tests replace it so that nothing waits
// for real.
using GmslMarginWait = std::function<QCoro::Task<>(int ms, GmslMarginPauseCut cut)>;
GmslMarginWait gmslMarginRealWait();

class GmslMarginRepository {
public:
    virtual ~GmslMarginRepository() = default;
    // One run of the link-margin algorithm: progress, then one completion, or one error. A test
    // mode run is simulated and never reaches the SDK.
    virtual EventStream<GmslMarginRunUpdate> runGmslMarginAlgo(bool isTestMode, int runCount,
                                                               GmslMarginCameraTarget target) = 0;
};

}  // namespace zv
