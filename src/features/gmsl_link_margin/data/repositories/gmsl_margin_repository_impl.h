#pragma once

#include <memory>

#include "features/gmsl_link_margin/domain/repositories/gmsl_margin_repository.h"

namespace zv {

class GmslMarginDatasource;
class GmslMarginCameraHandleResolver;

struct GmslMarginRunTimings {
    // The simulated run: 61 steps, each after this pause.
    int simulatedStepMs = 50;
    // A run whose SDK never calls back fails after base + perRun x run count.
    int timeLimitBaseMs = 30000;
    int timeLimitPerRunMs = 30000;

    int timeLimitMs(int runCount) const {
        return timeLimitBaseMs + timeLimitPerRunMs * std::max(runCount, 0);
    }
};

class GmslMarginRepositoryImpl final : public GmslMarginRepository {
public:
    static constexpr int kSimulatedSteps = 61;
    static constexpr int kSimulatedForward = 350;
    static constexpr int kSimulatedReverse = 80;

    // Borrows the datasource and the resolver; a run still going keeps using the datasource, which
    // lives for the run.
    GmslMarginRepositoryImpl(GmslMarginDatasource& datasource, const GmslMarginCameraHandleResolver& resolver,
                             GmslMarginWait wait = gmslMarginRealWait(), GmslMarginRunTimings timings = {});

    EventStream<GmslMarginRunUpdate> runGmslMarginAlgo(bool isTestMode, int runCount,
                                                       GmslMarginCameraTarget target) override;

private:
    GmslMarginDatasource& datasource_;
    const GmslMarginCameraHandleResolver& resolver_;
    GmslMarginWait wait_;
    GmslMarginRunTimings timings_;
};

}  // namespace zv
