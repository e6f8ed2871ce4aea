#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim_scenario.h"
#include "sim_scheduler.h"

namespace zantrisim {

// Result codes of the simulated SDK beside 0 (success) and 1 (long operation started).
namespace code {
inline constexpr int ok = 0;
inline constexpr int started = 1;
inline constexpr int invalidHandle = -1;    // also: route file missing or not YAML
inline constexpr int invalidArgument = -3;  // also: route file valid YAML but not activatable
inline constexpr int notOpen = -4;
inline constexpr int busy = -5;
inline constexpr int unsupported = -6;
inline constexpr int deviceGone = -7;
inline constexpr int i2cNack = -8;
}  // namespace code

// A route file: a map with a non-empty "routes" list whose entries name a "source" and a "sink".
// code::ok with the number of routes; code::invalidHandle when the text is no YAML (error says
// why); code::invalidArgument when it lists no usable route.
int readRoutes(std::istream& in, int& count, std::string& error);

// The header line a firmware image starts with; valid when it names a kind and a version.
struct FirmwareImageHeader {
    bool valid = false;
    std::string kind;
    std::string version;
    std::string mcu;
};
// The most a firmware image's header line may take, line break included: an image of any size
// without a line break is not read into memory whole.
inline constexpr size_t kImageHeaderBytes = 4096;
FirmwareImageHeader readImageHeader(const std::string& path);

// One answer to a channel call: a value (null = missing answer), a channel error, or "not
// implemented" for an unknown method.
struct SimReply {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::success;
    Json value;
    std::string errorCode;
    std::string errorMessage;
    Json errorDetails;

    static SimReply success(Json v) { return SimReply{Kind::success, std::move(v), {}, {}, {}}; }
    static SimReply error(std::string c, std::string m, Json d = nullptr) {
        return SimReply{Kind::error, nullptr, std::move(c), std::move(m), std::move(d)};
    }
    static SimReply notImplemented() { return SimReply{Kind::notImplemented, nullptr, {}, {}, {}}; }
};

using ReplyFn = std::function<void(const SimReply&)>;
// A call from the SDK to the application: method name and argument map.
using CallbackFn = std::function<void(const std::string& method, const Json& args)>;

// What the frame library needs of an initialised handle.
struct SimStreamView {
    int handle = 0;
    int cameraIndex = 0;  // position in the scenario's camera list
    std::string cameraName;
    bool open = false;
    bool streaming = false;
    bool present = true;
    std::optional<SimFormat> format;  // the selected format, none for a camera without formats
    int formatIndex = -1;             // its position in the camera's format list
    int blur = 0;                     // box-blur radius of the pictures
};

// The simulated camera SDK behind channel `zantrisdk`: every method, its state and its
// call-backs, independent of the plug-in host. Thread-safe: calls may come from any thread;
// late answers and call-backs are delivered on the internal scheduler thread.
class SimulatedSdk {
public:
    explicit SimulatedSdk(SimScenario scenario);
    ~SimulatedSdk();
    SimulatedSdk(const SimulatedSdk&) = delete;
    SimulatedSdk& operator=(const SimulatedSdk&) = delete;

    // Where call-backs go. Without a sink they are dropped.
    void setCallbackSink(CallbackFn sink);
    // Ends all activity that could reach the host: no more call-backs, late answers or parked
    // (hung) answers. Calls made afterwards are still answered at once.
    void shutdown();

    // Handles one channel call. The reply is called exactly once, now or later, unless the
    // scenario makes the method hang.
    void handle(const std::string& method, const Json& args, ReplyFn reply);

    std::optional<SimStreamView> streamView(int handle) const;
    const SimScenario& scenario() const { return scenario_; }
    std::size_t hungReplies() const;

    // Handles given out and not yet released, and how many of them are open / streaming:
    // what a clean shutdown must bring back to zero.
    struct HandleCounts {
        int live = 0;
        int open = 0;
        int streaming = 0;
    };
    HandleCounts handleCounts() const;

    // The calls that change a camera or its handles, oldest first: each {"method", "handle",
    // "camera", "devicePath", "result"} plus "formatIndex" (setFormat) or "flag" (setOSPProfileFlag).
    Json writeLog() const;
    void clearWriteLog();

    // The channel methods this SDK answers, in one list.
    static const std::vector<std::string>& methodNames();

private:
    struct PropertyState {
        SimProperty limits;
        int value = 0;
        int flag = 0;
    };
    struct CameraState {
        std::map<int, PropertyState> uvc;
        std::map<int, PropertyState> isp;
        int ospFlag = 0;
        std::optional<std::string> ospConfig;
        std::optional<std::string> loadedProfile;
        std::map<int, int> ap1302;
        std::map<std::pair<int, int>, int> sensor;
        std::map<std::pair<int, int>, int> genericBytes;  // (slave, address) -> byte
        bool imuEnabled = false;
        std::uint64_t imuSample = 0;
        std::uint64_t exposureTick = 0;
        std::uint64_t gainTick = 0;
        bool flashing = false;
        bool marginRunning = false;
        std::string usbVersion;
        std::string sensorVersion;
        std::string kroaVersion;
        // Away from discovery until then (a reset or a program-mode flash re-enumerates it).
        std::chrono::steady_clock::time_point awayUntil{};
        int returnOrder = 0;  // larger comes later in discovery
        // The boot-loader mode it is in ("fx3", "fx3Programmer", "sd3"); empty once it is a camera.
        std::string bootStage;
    };
    struct HandleState {
        int camera = 0;
        bool open = false;
        bool streaming = false;
        int formatIndex = 0;
        bool stale = false;  // its camera re-enumerated since: answers as a gone device
    };
    struct Outcome;  // answer plus what to schedule
    struct Call;
    struct Method;  // how a channel method is reached, and its handler

    // Every channel method by name.
    static const std::map<std::string, Method>& methods();
    Outcome dispatch(const std::string& method, const Json& args, const SimFault* fault);
    std::optional<SimFault> takeFault(const std::string& method, const Json& args);
    std::optional<int> cameraOfCall(const std::string& method, const Json& args) const;
    bool cameraPresent(int camera) const;
    // The camera leaves discovery for the re-enumeration time; its handles stay stale.
    void reenumerate(int camera);
    void appendWriteLog(const std::string& target, const std::string& path, int camera, int handle);

    Outcome openCamera(int handle, const SimFault* fault);
    Outcome startFlash(const std::string& kind, int camera, int handle, const std::string& path, int target,
                       const SimFault* fault);
    // The one camera still in its boot loader, none when there is none or more than one.
    std::optional<int> soleBootDevice() const;
    // Writes the USB bus (boot-loader devices and present USB cameras) to usbBusFile_.
    void writeUsbBus() const;
    Outcome startMargin(int handle, int runs, const SimFault* fault);
    void scheduleCallback(int delayMs, const std::string& method, Json args);
    void log(int level, const std::string& message);
    // The camera's profile from its current property values and the given format (none: the first).
    Json currentProfile(int camera, std::optional<int> formatIndex = std::nullopt) const;
    void recordWrite(const std::string& method, const Json& args, std::optional<int> camera,
                     const SimReply& answer);
    int applyProfile(int camera, const std::string& text);
    int liveValue(PropertyState& p, std::uint64_t& tick, bool moving) const;
    Json imuSample(CameraState& c);

    SimScenario scenario_;
    std::string usbBusFile_;  // ZANTRISDK_SIM_USB_BUS_FILE; empty: not written
    mutable std::mutex mutex_;
    std::vector<CameraState> cameras_;
    std::map<int, HandleState> handles_;
    int nextHandle_ = 1;
    int discoveryCalls_ = 0;
    int returnCounter_ = 0;
    std::vector<int> lastDiscovery_;  // camera indices of the last discovery, by position
    bool discovered_ = false;
    std::atomic<int> logLevel_{2};  // read by call-backs on the scheduler thread
    int activeRoutes_ = 0;
    std::map<std::string, int> faultUses_;  // "<camera>/<method>" -> calls so far
    std::vector<ReplyFn> hung_;
    Json writes_ = Json::array();
    CallbackFn sink_;
    std::mutex sinkMutex_;
    SimScheduler scheduler_;  // last: stops before the state it touches goes away
};

}  // namespace zantrisim
