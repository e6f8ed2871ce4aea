#pragma once

#include <qcoro/qcorofwd.h>

#include "core/state/state_notifier.h"

namespace zv {

class BralixAiModelPreferences;

// Whether the chosen AI model is loaded at every stream start. False until the stored choice has
// been read; a choice the user makes meanwhile wins over the stored one.
class BralixLoadAiModelOnStreamingNotifier : public StateNotifier<bool> {
public:
    // Starts reading the stored choice at once.
    explicit BralixLoadAiModelOnStreamingNotifier(BralixAiModelPreferences& preferences);

    // Takes effect at once; completes once stored (a failed write is logged, the choice stays).
    QCoro::Task<void> setEnabled(bool enabled);

private:
    QCoro::Task<void> build();

    BralixAiModelPreferences& preferences_;
    bool userChose_ = false;
};

}  // namespace zv
