#pragma once

namespace zv {

// The addresses a proxy of the environment never carries in a demo or test run: all of loopback
// (127.0.0.0/8, where the simulated peers and cameras answer, and ::1) and localhost, as curl
// reads them from no_proxy.
inline constexpr const char* kLoopbackNoProxy = "127.0.0.0/8,::1,localhost";

// Puts kLoopbackNoProxy first in this process's no_proxy and NO_PROXY (both get the same list;
// what either held stays after it), so that loopback peers are reached directly whatever proxy the
// machine sets. For programs that talk to their own peers on loopback (the tour); call it at start,
// before other threads read the environment.
void sendLoopbackDirect();

}  // namespace zv
