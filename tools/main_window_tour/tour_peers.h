#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zv::tour {

// A simulated peer program (Bralix cameras, firmware catalogue) running beside the tour on loopback.
// Started before the application object exists, so it is a child process of its own (ended with the
// tour, also when the tour is killed); its output goes to a private file that is read until the peer
// says where it listens.
class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Runs program with args (an argument vector, no shell) and waits up to limitMs until ready(output)
    // answers a non-empty value, which it returns; empty (and why in *error) when the program ended
    // or the time ran out, and the program is stopped.
    std::string start(const std::string& program, const std::vector<std::string>& args,
                      const std::function<std::string(const std::string& output)>& ready, int limitMs,
                      std::string* error);
    // SIGTERM, then SIGKILL when it has not ended after a while. Idempotent.
    void stop();
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    std::string folder_;  // private (0700) folder holding the output file
};

// The folder of the running program (build/bin), where the peer programs are built too.
std::string programFolder();

// Starts the peers the tour's scenes need, unless the environment already aims the program elsewhere,
// and points the program at them:
//   - two simulated Bralix cameras (127.0.0.2, 127.0.0.3) answering discovery on 127.0.0.1; sets
//     ZV_BRALIX_DISCOVERY_TARGETS and ZV_BRALIX_DISCOVERY_PORT (skipped when the port is set);
//   - the firmware catalogue peer, sending artifact files slowly enough that download progress can be
//     seen; sets ZV_MAKER_SERVICE_URL (skipped when it is set).
// Returns why a peer could not be started, empty on success.
// extraCatalogueFaults: more knobs for the catalogue peer, JSON objects separated by commas.
// bralixOutput: when given, what the Bralix cameras printed at their start (restartTourBralixPeer
// starts them again from it). bralixScenario: when given, the cameras' scenario (JSON) instead of
// two default cameras.
std::string startTourPeers(PeerProcess& bralix, PeerProcess& catalogue,
                           const std::string& extraCatalogueFaults = {}, std::string* bralixOutput = nullptr,
                           const std::string& bralixScenario = {});

// Starts the simulated Bralix cameras again after a stop, as cameras switched on again: the same
// addresses, HTTP ports, names and MAC addresses, and the same discovery port. firstOutput: what
// they printed at their first start. Returns why it could not, empty on success.
std::string restartTourBralixPeer(PeerProcess& bralix, const std::string& firstOutput);

// The driver board stand-ins (build/bin/driver_board_stubs), which play a board and never install,
// reboot or ask for a password.
std::string driverBoardStubFolder();
// Puts the stand-ins first on PATH (so the probes and pwsh find them) and plays a Jetson unless
// ZV_STUB_BOARD is set. Returns why it could not, empty on success.
std::string useDriverBoardStubs();

}  // namespace zv::tour
