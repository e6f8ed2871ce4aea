#pragma once

#include "embedder/plugin_host.h"
#include "frame_stats.h"
#include "support/test_support.h"

namespace zv::test {

// The camera session is released on the event loop after a container is disposed. Left pending, the
// release would reach the next test's simulation, whose handles are numbered from 1 again, and
// release its camera; a road test's tear-down therefore waits for it before shutting the host down.
inline bool waitUntilSimulatedSdkHoldsNoHandle(PluginHost& host, int timeoutMs = 10000) {
    auto stats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
        host.resolveSymbol("zantrisdk", "zantrisdk_sim_handle_stats"));
    if (stats == nullptr) return false;
    return waitUntil(
        [&] {
            ZantrisdkSimHandleStats s{};
            stats(&s);
            return s.liveHandles == 0;
        },
        timeoutMs);
}

}  // namespace zv::test
