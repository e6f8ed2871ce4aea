// Preloaded only by scripts/memcheck. libhwy (pulled in through FFmpeg by the video output and
// recording plug-ins) measures its timer with rdtscp while it loads; valgrind cannot run that
// instruction on a CPU that does not announce it and stops the program with SIGILL. This stands in
// for that measurement; nothing of ours uses libhwy's timers.
#include <cstdint>

namespace hwy::platform {
std::uint64_t TimerResolution() { return 1; }
}  // namespace hwy::platform
