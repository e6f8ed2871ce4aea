/*
 * Runs helper programs as child processes beside the tour, learns from their captured standard
 * output where they listen, and passes that on through environment variables. PeerProcess::start
 * forks the child, sends its output to a file and hands the file's text to a callback until that
 * finds an address or port; stop ends the child and deletes the file. startTourPeers checks each
 * variable before starting the peer behind it, so a value set beforehand, or by an earlier call,
 * means no new peer. restartTourBralixPeer builds its scenario from the output that startTourPeers
 * stored. The functions returning a reason answer an empty string on success.
 */
#include "tour_peers.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <signal.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/time_scale.h"

namespace zv::tour {

namespace {

// A file that cannot be opened reads as empty, so polling may begin before the child has created
// its output file.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// True also means the child has been reaped: its pid may be reused from then on, so callers must
// forget it.
bool ended(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

// The first line of output, once it is complete.
std::string firstLine(const std::string& output) {
    // A line still being written counts as nothing: "abc" gives an empty string, "abc\n" gives
    // "abc". An empty answer keeps PeerProcess::start polling.
    const auto end = output.find('\n');
    return end == std::string::npos ? std::string() : output.substr(0, end);
}

// The discovery port from the line "  discovery  udp 127.0.0.1:<port> ...".
std::string discoveryPort(const std::string& output) {
    const std::string marker = "  discovery  udp 127.0.0.1:";
    const auto at = output.find(marker);
    if (at == std::string::npos) return {};
    std::string port;
    for (auto i = at + marker.size(); i < output.size() && output[i] >= '0' && output[i] <= '9'; ++i)
        port += output[i];
    return port;
}

constexpr int kPeerStartLimitMs = 10000;

// Where GStreamer keeps its plug-in registry for the simulated cameras, from one tour to the next: a
// tour's HOME is often a fresh folder, and the plug-ins scanned again take seconds (far longer on a
// busy machine) during which no camera could serve its video. A folder of this user's only; empty
// when it cannot be had.
std::string gstreamerRegistry() {
    const auto folder =
        std::filesystem::temp_directory_path() / ("zv-tour-gstreamer-" + std::to_string(::getuid()));
    ::mkdir(folder.c_str(), 0700);
    // The result of mkdir is not looked at, since the folder normally exists from an earlier tour;
    // this check decides instead. lstat judges the name itself, so a symbolic link is refused.
    // Mode 0700 passes, while 0755 & 077 leaves 055 and is refused.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0)
        return {};
    return (folder / "registry.bin").string();
}

}  // namespace

PeerProcess::~PeerProcess() { stop(); }

// ready gets the whole output so far on each poll, not just what is new. Call stop() before
// starting the same object again: pid_ and folder_ are overwritten here, and the earlier child
// would be out of reach.
std::string PeerProcess::start(const std::string& program, const std::vector<std::string>& args,
                               const std::function<std::string(const std::string&)>& ready, int limitMs,
                               std::string* error) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zv-tour-peer-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        *error = "cannot create a private folder for " + program;
        return {};
    }
    // Set only once the folder exists, so stop() deletes nothing that was not created here. If the
    // fork fails, the folder stays until stop() or the destructor.
    folder_ = pattern;
    const std::string outputPath = folder_ + "/output";

    // Built before the fork, so the child has little left to do before execv. raw points into
    // these strings, so argv must not change afterwards.
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        *error = "cannot start " + program;
        return {};
    }
    if (pid_ == 0) {
        // A tour that is killed must not leave its peers running.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal covers only a parent that dies after prctl; a changed parent pid shows
        // it died before. Linux ties the signal to the thread that forked, so start() belongs on a
        // thread that lives as long as the tour.
        if (::getppid() != parent) ::_exit(127);
        const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        // _exit skips the exit handlers and stream buffers copied from the tour, which would
        // otherwise run or be flushed twice. Standard error is left as the tour's own.
        if (out < 0 || in < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(in, STDIN_FILENO) < 0) ::_exit(127);
        ::execv(program.c_str(), raw.data());
        ::_exit(127);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string value = ready(readAll(outputPath));
        if (!value.empty()) return value;
        if (ended(pid_)) {
            // Already reaped, so stop() must not signal this number; it then only removes the
            // folder.
            pid_ = -1;
            *error = program + " ended before it was ready";
            stop();
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    *error = program + " was not ready within " + std::to_string(limitMs) + " ms";
    stop();
    return {};
}

void PeerProcess::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        bool gone = false;
        // 150 looks 20 ms apart give the child about 3 seconds to end by itself.
        for (int i = 0; i < 150 && !gone; ++i) {
            gone = ended(pid_);
            if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!gone) {
            ::kill(pid_, SIGKILL);
            // Waiting without a limit works here because SIGKILL cannot be caught or ignored; it
            // also reaps the child.
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    // Outside the pid test, because a failed start can leave a folder without a child.
    if (!folder_.empty()) {
        // The overload with an error code reports failure without a filesystem exception, which
        // matters as the destructor runs this too.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        folder_.clear();
    }
}

std::string programFolder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // The fallback is relative to the working directory.
    return ec ? std::string(".") : self.parent_path().string();
}

std::string startTourPeers(PeerProcess& bralix, PeerProcess& catalogue,
                           const std::string& extraCatalogueFaults, std::string* bralixOutput,
                           const std::string& bralixScenario) {
    const std::string bin = programFolder();
    std::string error;
    if (!std::getenv("ZV_BRALIX_DISCOVERY_PORT")) {
        // Set before the fork, so the cameras' process inherits it. A registry the user chose in
        // either variable is kept.
        if (!std::getenv("GST_REGISTRY_1_0") && !std::getenv("GST_REGISTRY")) {
            if (const std::string registry = gstreamerRegistry(); !registry.empty())
                ::setenv("GST_REGISTRY_1_0", registry.c_str(), 1);
        }
        std::vector<std::string> args{"--cameras",   "2", "--http-port", "0",
                                      "--rtsp-port", "0", "--udp-port",  "0"};
        char scenario[] = "/tmp/zv-tour-bralix-XXXXXX";
        if (!bralixScenario.empty()) {
            const int fd = ::mkstemp(scenario);
            if (fd < 0) return "cannot write the Bralix cameras' scenario";
            const bool written = ::write(fd, bralixScenario.data(), bralixScenario.size()) ==
                                 static_cast<ssize_t>(bralixScenario.size());
            ::close(fd);
            if (!written) {
                ::unlink(scenario);
                return "cannot write the Bralix cameras' scenario";
            }
            // Must follow mkstemp, which replaces the X's in the array with the real name; args
            // takes a copy of it.
            args.insert(args.end(), {"--scenario", scenario});
        }
        const std::string port = bralix.start(
            bin + "/bralix_camera_sim", args,
            [bralixOutput](const std::string& output) {
                const std::string found = discoveryPort(output);
                // Stored only from the read that holds the port, so *bralixOutput stays untouched
                // when the start fails.
                if (!found.empty() && bralixOutput) *bralixOutput = output;
                return found;
            },
            zv::test::scaledMs(kPeerStartLimitMs), &error);
        if (!bralixScenario.empty()) ::unlink(scenario);
        if (port.empty()) return error;
        ::setenv("ZV_BRALIX_DISCOVERY_TARGETS", "127.0.0.1", 1);
        ::setenv("ZV_BRALIX_DISCOVERY_PORT", port.c_str(), 1);
    }
    // After this block the variable is set either way, and the download address below relies on
    // that: it copies the value without a null test.
    if (!std::getenv("ZV_MAKER_SERVICE_URL")) {
        // Artifact files in 64-byte chunks 20 ms apart: a 4 KiB image takes about 1.3 s, long
        // enough for a picture of the download's progress.
        char faults[] = "/tmp/zv-tour-faults-XXXXXX";
        const int fd = ::mkstemp(faults);
        if (fd < 0) return "cannot write the catalogue's fault knobs";
        // A scene's own knobs first: the first matching knob with answers left wins. The slow driver
        // package trickles for several seconds, so its download can be cancelled.
        const std::string knobs =
            "[" + (extraCatalogueFaults.empty() ? std::string() : extraCatalogueFaults + ",") +
            R"({"path": "/files/*", "trickle_ms": 20},
            {"path": "/driver-packages/zv_camera_driver_slow.tar.gz", "trickle_ms": 500}])";
        const bool written = ::write(fd, knobs.data(), knobs.size()) == static_cast<ssize_t>(knobs.size());
        ::close(fd);
        // Stays empty when either the write or the start fails; written tells the two apart once
        // the file is deleted.
        std::string url;
        if (written) {
            url = catalogue.start(bin + "/firmware_catalogue_peer", {"--port", "0", "--faults", faults},
                                  firstLine, zv::test::scaledMs(kPeerStartLimitMs), &error);
        }
        ::unlink(faults);
        if (url.empty()) return written ? error : "cannot write the catalogue's fault knobs";
        ::setenv("ZV_MAKER_SERVICE_URL", url.c_str(), 1);
    }
    // The version document from the same place, unless its address is given (empty: no check).
    if (!std::getenv("ZV_DOWNLOAD_SERVICE_URL"))
        ::setenv("ZV_DOWNLOAD_SERVICE_URL", std::getenv("ZV_MAKER_SERVICE_URL"), 1);
    return {};
}

// The earlier peer must be stopped first, since this one asks for the same discovery and HTTP
// ports.
std::string restartTourBralixPeer(PeerProcess& bralix, const std::string& firstOutput) {
    const std::string udpPort = discoveryPort(firstOutput);
    // "  camera 1  "<name>"  http://127.0.0.2:<port>  mac <mac>  video ..."
    static const std::regex line(R"re(camera \d+  "([^"\\]*)"  http://([0-9.]+):(\d+)  mac (\S*) )re");
    // The pattern admits no quote or backslash in a name, so names go into the JSON without
    // escaping. A camera named Yard on port 8081 yields "deviceName": "Yard" and "httpPort": 8081,
    // the port as a bare number.
    std::string cameras;
    for (auto it = std::sregex_iterator(firstOutput.begin(), firstOutput.end(), line);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        cameras += std::string(cameras.empty() ? "" : ",") + R"({"deviceName": ")" + m[1].str() +
                   R"(", "address": ")" + m[2].str() + R"(", "httpPort": )" + m[3].str() + R"(, "mac": ")" +
                   m[4].str() + R"("})";
    }
    if (udpPort.empty() || cameras.empty())
        return "the first start of the simulated Bralix cameras is not known";
    char scenario[] = "/tmp/zv-tour-bralix-XXXXXX";
    const int fd = ::mkstemp(scenario);
    if (fd < 0) return "cannot write the Bralix cameras' scenario";
    const std::string json = R"({"cameras": [)" + cameras + "]}";
    const bool written = ::write(fd, json.data(), json.size()) == static_cast<ssize_t>(json.size());
    ::close(fd);
    std::string error;
    std::string port;
    if (written) {
        // The discovery port is reused because the environment already names it; the RTSP port is
        // passed as 0, as at the first start.
        port = bralix.start(programFolder() + "/bralix_camera_sim",
                            {"--scenario", scenario, "--rtsp-port", "0", "--udp-port", udpPort},
                            discoveryPort, zv::test::scaledMs(kPeerStartLimitMs), &error);
    }
    ::unlink(scenario);
    if (!written) return "cannot write the Bralix cameras' scenario";
    return port.empty() ? error : std::string();
}

std::string driverBoardStubFolder() { return programFolder() + "/driver_board_stubs"; }

std::string useDriverBoardStubs() {
    const std::string folder = driverBoardStubFolder();
    if (::access((folder + "/pkexec").c_str(), X_OK) != 0)
        return "the driver board stand-ins are missing in " + folder;
    const char* path = std::getenv("PATH");
    // With PATH unset or empty no colon is added, since an empty entry would mean the current
    // directory.
    const std::string joined = path && *path ? folder + ":" + path : folder;
    ::setenv("PATH", joined.c_str(), 1);
    ::setenv("ZV_STUB_BOARD", "jetson", 0);
    return {};
}

}  // namespace zv::tour
