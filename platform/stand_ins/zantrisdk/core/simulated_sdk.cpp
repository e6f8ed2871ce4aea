/*
 * Answers the method calls of a camera SDK from a scenario and in-memory camera state, with no
 * hardware behind it. handle() picks a fault if one is due, then dispatch() resolves the camera
 * handle and runs the method's row in the table, all under mutex_; the reply goes out after that
 * lock is released. Long operations answer with a started code, and tasks on the scheduler later
 * send their progress and completion to the sink. Those tasks change state under mutex_, release
 * it and then take sinkMutex_, so the two locks are not nested here.
 */
#include "simulated_sdk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include <yaml-cpp/yaml.h>

#include "media_frames/pixel_formats.h"
#include "sim_sha256.h"

namespace zantrisim {
namespace {

// A call whose arguments do not have the documented shape.
class BadArguments : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decides the shape of a refusal in dispatch(). For a camera that is gone, integer gets the bare
// code, read gets a map with the code under "result", and text, map and list get null. For an
// unknown handle integer gets a code and the others null.
enum class AnswerKind { integer, text, map, list, read, none };

// Takes JSON integers only: 3.0 and "3" are refused although they look like one. The exception
// ends up in handle(), which turns it into an INVALID_ARGUMENT reply, so handlers need no error
// path of their own for malformed arguments.
int asInt(const Json& v, const std::string& what) {
    if (!v.is_number_integer()) throw BadArguments(what + " must be an integer");
    return v.get<int>();
}

// Positions count from 0, in the error text too. The result refers into args, so it must not
// outlive them.
const Json& listItem(const Json& args, size_t i, const std::string& what) {
    if (!args.is_array() || args.size() <= i)
        throw BadArguments("expected a list with " + what + " at position " + std::to_string(i));
    return args[i];
}

int listInt(const Json& args, size_t i, const std::string& what) {
    return asInt(listItem(args, i, what), what);
}

std::string listText(const Json& args, size_t i, const std::string& what) {
    const Json& v = listItem(args, i, what);
    if (!v.is_string()) throw BadArguments(what + " must be a text");
    return v.get<std::string>();
}

// Like listItem(), this returns a reference into args. A missing key and arguments that are no map
// at all give the same error.
const Json& mapItem(const Json& args, const char* key) {
    if (!args.is_object() || !args.contains(key))
        throw BadArguments(std::string("expected a map with \"") + key + "\"");
    return args.at(key);
}

int mapInt(const Json& args, const char* key) {
    return asInt(mapItem(args, key), std::string("\"") + key + "\"");
}

// The handle in any of the three argument shapes: bare integer, list head, "handleId" map.
std::optional<int> handleIn(const Json& args) {
    if (args.is_number_integer()) return args.get<int>();
    if (args.is_array() && !args.empty() && args[0].is_number_integer()) return args[0].get<int>();
    if (args.is_object() && args.contains("handleId") && args.at("handleId").is_number_integer()) {
        return args.at("handleId").get<int>();
    }
    // No exception here, because cameraOfCall() and recordWrite() also ask about calls that are
    // malformed; dispatch() is the one that refuses a call without a handle.
    return std::nullopt;
}

// Tests by opening, so a file that exists but may not be read counts as missing.
bool readableFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return static_cast<bool>(in);
}

// A file that is empty or cannot be opened gives an empty text, so callers that need to tell the
// two apart ask readableFile() first.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A relative firmware path that is not there as given is looked up where the application keeps
// its firmware: ZANTRISDK_FIRMWARE_DIR, else <program folder>/data/app_assets/assets/firmware.
std::string resolveFirmwarePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || readableFile(path)) return path;
    if (const char* dir = std::getenv("ZANTRISDK_FIRMWARE_DIR")) {
        const std::string candidate = std::string(dir) + "/" + path;
        if (readableFile(candidate)) return candidate;
    }
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        // readlink() writes no terminating zero, so the text is bounded by the length it returned.
        // A program /opt/app/tool asked for a.img leads to
        // /opt/app/data/app_assets/assets/firmware/a.img.
        std::string dir(exe, static_cast<size_t>(n));
        dir = dir.substr(0, dir.find_last_of('/'));
        const std::string candidate = dir + "/data/app_assets/assets/firmware/" + path;
        if (readableFile(candidate)) return candidate;
    }
    // Found nowhere: the path goes back unchanged, and startFlash() then cannot open it and
    // answers invalidArgument.
    return path;
}

// "fw/a.img" gives "a.img", a path without a slash comes back whole, and one that ends in a slash
// gives an empty text.
std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Profile record keys and the property each one carries.
const std::vector<std::pair<std::string, int>>& ispProfileKeys() {
    // Shared by currentProfile() and applyProfile(), so what one writes the other can read back.
    // The numbers are keys into a camera's isp map, the same ids that getISPImageProcessing and
    // setISPImageProcessing take.
    static const std::vector<std::pair<std::string, int>> keys{{"BacklightCompensation", 12},
                                                               {"Brightness", 0},
                                                               {"Contrast", 1},
                                                               {"Denoise", 14},
                                                               {"ExposureGain", 9},
                                                               {"ExposureMaxTime", 8},
                                                               {"ExposureMinTime", 7},
                                                               {"ExposureMode", 5},
                                                               {"ExposureTime", 6},
                                                               {"FlickMode", 19},
                                                               {"FlipMode", 15},
                                                               {"Gamma", 10},
                                                               {"JpegQual", 20},
                                                               {"Pan", 16},
                                                               {"Saturation", 2},
                                                               {"Sharpness", 11},
                                                               {"SpecialEffectMode", 13},
                                                               {"Tilt", 17},
                                                               {"WhiteBalanceMode", 3},
                                                               {"WhiteBalanceTemperature", 4},
                                                               {"Zoom", 18},
                                                               {"eHDRMode", 22},
                                                               {"eHDRExposureMinNumber", 23},
                                                               {"eHDRExposureMaxNumber", 24},
                                                               {"eHDRRatioMin", 25},
                                                               {"eHDRRatioMax", 26}};
    return keys;
}

// UVC keys: property id, and whether the key holds the property's auto flag instead of its value.
struct UvcKey {
    const char* key;
    int id;
    bool isMode;
};
const std::vector<UvcKey>& uvcProfileKeys() {
    // Ids 7 and 14 appear twice, once for the flag and once for the value of the same property.
    // Together the two keys carry both halves of one PropertyState, so a change to one row of such
    // a pair has to keep the other's id. These ids belong to the uvc map and differ from the ISP
    // ids of like-named keys.
    static const std::vector<UvcKey> keys{{"BacklightCompensation", 8, false},
                                          {"Brightness", 0, false},
                                          {"Contrast", 1, false},
                                          {"ExposureGain", 9, false},
                                          {"ExposureMode", 14, true},
                                          {"ExposureTime", 14, false},
                                          {"Gamma", 5, false},
                                          {"Pan", 10, false},
                                          {"Saturation", 3, false},
                                          {"Sharpness", 4, false},
                                          {"Tilt", 11, false},
                                          {"WhiteBalanceMode", 7, true},
                                          {"WhiteBalanceTemperature", 7, false},
                                          {"Zoom", 13, false}};
    return keys;
}

// A code the SDK has no name for reads as no format.
std::string pixelFormatName(int code) {
    const std::string_view name = zv::media::pixelFormatName(code);
    return std::string(name.empty() ? zv::media::pixelFormatName(zv::media::pixel::none) : name);
}

// Wide, so that a profile's value beyond the int range is refused rather than wrapped into it.
bool inRange(const SimProperty& p, std::int64_t v) {
    // Steps count from min, not from zero: with min 5, max 30 and step 10 the values 5, 15 and 25
    // pass while 10 and 30 do not. The step must not be zero, since it is a divisor.
    return v >= p.min && v <= p.max && (v - p.min) % p.step == 0;
}

// Route files: a map with a non-empty "routes" list whose entries name a "source" and a "sink".
int checkRoutes(const YAML::Node& root, int& count) {
    if (!root.IsMap() || !root["routes"] || !root["routes"].IsSequence() || root["routes"].size() == 0) {
        return code::invalidArgument;
    }
    // Set only once the outer shape is right, then raised for each good entry. After a bad entry
    // it holds the number of good ones before it, so it has a meaning for the caller only together
    // with code::ok.
    count = 0;
    for (const YAML::Node& r : root["routes"]) {
        // The scalar tests come before as<std::string>() below, which would throw for a nested map
        // or list.
        if (!r.IsMap() || !r["source"] || !r["source"].IsScalar() || !r["sink"] || !r["sink"].IsScalar()) {
            return code::invalidArgument;
        }
        if (r["source"].as<std::string>().empty() || r["sink"].as<std::string>().empty())
            return code::invalidArgument;
        ++count;
    }
    return code::ok;
}

}  // namespace

// Keeps two kinds of failure apart. A stream that cannot be read or text that is not YAML gives
// invalidHandle and a reason in error; valid YAML of the wrong shape gives invalidArgument and
// leaves error alone. setYamlRoutes chooses its log message by that difference.
int readRoutes(std::istream& in, int& count, std::string& error) {
    if (!in) {
        error = "cannot read the file";
        return code::invalidHandle;
    }
    YAML::Node root;
    try {
        root = YAML::Load(in);
    } catch (const YAML::Exception& e) {
        error = e.what();
        return code::invalidHandle;
    }
    return checkRoutes(root, count);
}

struct SimulatedSdk::Outcome {
    SimReply reply = SimReply::success(nullptr);
};

// One call as its handler sees it. For a method on a handle, the handle, its state and its camera
// are looked up (and refused when they cannot answer) before the handler runs.
struct SimulatedSdk::Call {
    // This and args are references to the arguments of dispatch(), so a Call must not be kept for
    // a scheduled task; such tasks copy what they need.
    const std::string& method;
    const Json& args;
    // Null when no fault applies to the call. Handlers of long operations read the completion
    // settings from it.
    const SimFault* fault;
    int handle = 0;
    // Points into handles_, so it must not be used after releaseCameraHandle has erased the entry.
    // It stays null, like config and cameraState, for methods that are not on a handle and for the
    // boot loader route.
    HandleState* state = nullptr;
    int camera = 0;
    const SimCameraConfig* config = nullptr;
    CameraState* cameraState = nullptr;
};

// One row of the method table. dispatch() reads the flags to decide whether the handler runs at
// all and what to look up before it does, so a handler on a handle can use the pointers in its
// Call without testing them.
struct SimulatedSdk::Method {
    using Handler = Outcome (*)(SimulatedSdk&, Call&);
    AnswerKind kind;
    Handler run;
    // When false, dispatch() runs the handler without looking for a handle, and cameraOfCall()
    // reports no camera, except for initializeCameraDevice, which it treats on its own.
    bool onHandle = true;
    // A scenario's result override of 1 (started) does not replace its answer.
    bool longOperation = false;
    // Answers for a camera that is away or re-enumerated, instead of reporting it gone.
    bool whileGone = false;
    // Runs for an unknown negative handle: a boot loader has no SDK handle, so the application
    // flashes it with a made-up one.
    Handler bootLoader = nullptr;
};

// Built once from the keys of the table, so a new row shows up here by itself. The names come in
// the sorted order of the map.
const std::vector<std::string>& SimulatedSdk::methodNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& [name, method] : methods()) n.push_back(name);
        return n;
    }();
    return names;
}

// Splits each camera in two: the scenario keeps the configured start values, cameras_ gets the
// copy that calls change. Both lists have the same order and length, so one camera index is valid
// in both; code that adds or removes entries must keep them in step.
SimulatedSdk::SimulatedSdk(SimScenario scenario) : scenario_(std::move(scenario)) {
    for (const SimCameraConfig& config : scenario_.cameras) {
        CameraState c;
        // The whole property is kept as the limits beside the current value and flag, which is how
        // resetUVC can later find the default value and the configured flag.
        for (const auto& [id, p] : config.uvc) c.uvc[id] = PropertyState{p, p.value, p.flag};
        for (const auto& [id, p] : config.isp) c.isp[id] = PropertyState{p, p.value, p.flag};
        c.ospFlag = config.ospFlag;
        c.usbVersion = config.usbFirmwareVersion;
        c.sensorVersion = config.sensorFirmwareVersion;
        c.kroaVersion = config.kroaFirmwareVersion;
        c.ospConfig = config.ospProfileConfig;
        c.ap1302 = config.ap1302Registers;
        c.sensor = config.sensorRegisters;
        // Configured blocks are spread out to single bytes. A block at slave 0x50, register 0x10
        // with three bytes fills registers 0x10, 0x11 and 0x12, so genericI2CRead may start
        // anywhere in it and read any length.
        for (const auto& [key, bytes] : config.genericRegisters) {
            for (size_t i = 0; i < bytes.size(); ++i)
                c.genericBytes[{key.first, key.second + static_cast<int>(i)}] = bytes[i];
        }
        c.bootStage = config.bootloader;
        cameras_.push_back(std::move(c));
    }
    // Without the variable the path stays empty, and writeUsbBus() returns at once.
    if (const char* bus = std::getenv("ZANTRISDK_SIM_USB_BUS_FILE")) usbBusFile_ = bus;
    std::lock_guard lock(mutex_);
    writeUsbBus();
}

// Scheduled tasks hold a bare this pointer. Clearing drops the waiting ones and waits for a
// running one before the members go away.
SimulatedSdk::~SimulatedSdk() { scheduler_.clear(); }

// The order matters. Taking the sink off first waits for a call-back in progress and silences the
// later ones; clearing the scheduler then drops the tasks still waiting. The held replies are
// swapped into a local list under the lock but destroyed at the end of the function, after the
// lock is gone, so whatever their destructors do does not run under mutex_.
void SimulatedSdk::shutdown() {
    setCallbackSink(nullptr);
    scheduler_.clear();
    std::vector<ReplyFn> hung;
    {
        std::lock_guard lock(mutex_);
        hung.swap(hung_);
    }
}

// The sink is called with sinkMutex_ held, so a change made from another thread waits for a
// running call-back, and the old sink gets no further calls once this returns.
void SimulatedSdk::setCallbackSink(CallbackFn sink) {
    std::lock_guard lock(sinkMutex_);
    sink_ = std::move(sink);
}

SimulatedSdk::HandleCounts SimulatedSdk::handleCounts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    HandleCounts counts;
    for (const auto& [id, h] : handles_) {
        (void)id;
        // A closed handle, or one whose camera has re-enumerated, still counts as live; only
        // releaseCameraHandle takes it out of handles_.
        ++counts.live;
        if (h.open) ++counts.open;
        if (h.streaming) ++counts.streaming;
    }
    return counts;
}

// Counts the replies held back by hang faults. They are never answered, and the number falls only
// when shutdown() drops them.
std::size_t SimulatedSdk::hungReplies() const {
    std::lock_guard lock(mutex_);
    return hung_.size();
}

// Returns a copy taken under the lock, so the caller can use it while calls go on changing the
// handle. An unknown or released handle gives no view.
std::optional<SimStreamView> SimulatedSdk::streamView(int handle) const {
    std::lock_guard lock(mutex_);
    auto it = handles_.find(handle);
    if (it == handles_.end()) return std::nullopt;
    const SimCameraConfig& config = scenario_.cameras[it->second.camera];
    SimStreamView v;
    v.handle = handle;
    v.cameraIndex = it->second.camera;
    v.cameraName = config.name;
    v.open = it->second.open;
    v.streaming = it->second.streaming;
    // A stale handle reads as not present even after its camera is back on the bus, because it
    // belongs to the time before the re-enumeration.
    v.present = cameraPresent(it->second.camera) && !it->second.stale;
    v.blur = config.blur;
    // A new handle's index may point nowhere when the camera has no formats; the view's format
    // fields then keep their defaults.
    if (it->second.formatIndex >= 0 && it->second.formatIndex < static_cast<int>(config.formats.size())) {
        v.format = config.formats[it->second.formatIndex];
        v.formatIndex = it->second.formatIndex;
    }
    return v;
}

// The answer can change in two ways: with the number of discovery calls so far, through the
// scenario's presence rule, and with time, through awayUntil, which reenumerate() sets. Callers
// hold mutex_.
bool SimulatedSdk::cameraPresent(int camera) const {
    // A boot loader is no camera: only the raw USB bus shows it.
    return cameras_[camera].bootStage.empty() &&
           scenario_.cameras[camera].presence.presentAt(discoveryCalls_) &&
           std::chrono::steady_clock::now() >= cameras_[camera].awayUntil;
}

// Takes a camera off the bus for reenumerateMs and lets it come back by itself. The caller holds
// mutex_, which the scheduled task below takes on its own later. When the time is 0 nothing
// happens at all, so existing handles stay usable.
void SimulatedSdk::reenumerate(int camera) {
    if (scenario_.timing.reenumerateMs == 0) return;  // re-enumeration switched off
    cameras_[camera].awayUntil =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(scenario_.timing.reenumerateMs);
    // The counter grows with every such return, so discovery, which sorts by this number, lists
    // the camera that left last behind the others.
    if (scenario_.cameras[camera].returnAtEnd) cameras_[camera].returnOrder = ++returnCounter_;
    // Nothing resets this mark. Every handle to the camera stays unusable after its return, and
    // the application has to initialize the camera again to get a fresh one.
    for (auto& [h, state] : handles_) {
        if (state.camera == camera) state.stale = true;
    }
    writeUsbBus();
    // The bus is written twice: above without the camera, here with it. One extra millisecond
    // makes sure that the time has passed: with 500 the camera is away until 500 ms from now and
    // the task runs after 501 at the earliest, so cameraPresent() is true again if nothing else
    // keeps the camera away.
    scheduler_.after(scenario_.timing.reenumerateMs + 1, [this] {
        std::lock_guard lock(mutex_);
        writeUsbBus();
    });
}

// A made-up negative handle does not say which boot loader it means, so a device is named only
// when there is no choice. None and two or more both give no result.
std::optional<int> SimulatedSdk::soleBootDevice() const {
    std::optional<int> found;
    for (size_t i = 0; i < cameras_.size(); ++i) {
        if (cameras_[i].bootStage.empty()) continue;
        if (found) return std::nullopt;
        found = static_cast<int>(i);
    }
    return found;
}

// Writes the devices on the simulated raw bus as a JSON list. Callers hold mutex_, since it reads
// the presence and boot stage of every camera. It has to be called again after any change to
// either, because nothing else refreshes the list.
void SimulatedSdk::writeUsbBus() const {
    if (usbBusFile_.empty()) return;
    Json list = Json::array();
    for (size_t i = 0; i < cameras_.size(); ++i) {
        const SimCameraConfig& config = scenario_.cameras[i];
        // Derived from the position in the scenario, so camera 0 has address 2 and camera 1
        // address 3, and a device keeps its address while others come and go.
        const int address = 2 + static_cast<int>(i);
        const std::string& stage = cameras_[i].bootStage;
        if (!stage.empty()) {
            // Cypress's ids of the three boot modes; their product text is the chip family's.
            const int productId = stage == "fx3" ? 0x00F3 : stage == "fx3Programmer" ? 0x4720 : 0x0053;
            list.push_back(Json{{"vendorId", 0x04B4},
                                {"productId", productId},
                                {"manufacturer", "Cypress"},
                                {"product", "WestBridge"},
                                {"bus", 1},
                                {"address", address}});
            continue;
        }
        // Cameras on another interface never show up here, even when discovery lists them.
        if (config.interfaceText != "USB" || !cameraPresent(static_cast<int>(i))) continue;
        int vendorId = 0x2560;
        int productId = 0;
        // The search is for lower-case tags, and the number starts 4 characters on, after the tag.
        // Base 16 reading stops at the first character that is no hex digit: "vid_2560&pid_00a1"
        // gives 0x2560 and 0xA1. A missing tag leaves the preset value.
        const auto vid = config.hardwareId.find("vid_");
        const auto pid = config.hardwareId.find("pid_");
        if (vid != std::string::npos)
            vendorId = static_cast<int>(std::strtol(config.hardwareId.c_str() + vid + 4, nullptr, 16));
        if (pid != std::string::npos)
            productId = static_cast<int>(std::strtol(config.hardwareId.c_str() + pid + 4, nullptr, 16));
        list.push_back(Json{{"vendorId", vendorId},
                            {"productId", productId},
                            {"manufacturer", "Zantri"},
                            {"product", config.name},
                            {"bus", 1},
                            {"address", address}});
    }
    // Replaced in one step, so a reader never sees half a file.
    const std::string temp = usbBusFile_ + ".tmp";
    {
        // The inner block closes the stream, and so flushes it, before the rename below puts the
        // new list in place.
        std::ofstream out(temp, std::ios::trunc);
        out << list.dump(2) << "\n";
    }
    std::rename(temp.c_str(), usbBusFile_.c_str());
}

// Adds one JSON object per line to the scenario's log of flashed images, with the hash of the file
// as it is at that moment. It is separate from recordWrite(), which keeps its entries in memory;
// an empty path turns it off.
void SimulatedSdk::appendWriteLog(const std::string& target, const std::string& path, int camera,
                                  int handle) {
    if (scenario_.writeLog.empty()) return;
    const Json line{{"target", target},
                    {"sha256", fileSha256Hex(path)},
                    {"camera", scenario_.cameras[camera].name},
                    {"devicePath", scenario_.cameras[camera].devicePath},
                    {"handle", handle},
                    {"file", path}};
    std::ofstream(scenario_.writeLog, std::ios::app) << line.dump() << "\n";
}

// Finds the camera a call is about before the call runs, for the fault tables and the write log.
// Malformed arguments and unknown handles give no camera instead of an exception, because the
// handler is to report them itself. Callers hold mutex_.
std::optional<int> SimulatedSdk::cameraOfCall(const std::string& method, const Json& args) const {
    if (method == "initializeCameraDevice") {
        if (!args.is_number_integer()) return std::nullopt;
        const int index = args.get<int>();
        // After a discovery the index counts along the list that was returned, which leaves out
        // absent cameras; before one it counts along the scenario. With cameras 0, 1 and 2 and
        // camera 1 away, index 1 means camera 2 after a discovery and camera 1 before it.
        if (discovered_) {
            if (index >= 0 && index < static_cast<int>(lastDiscovery_.size())) return lastDiscovery_[index];
            return std::nullopt;
        }
        if (index >= 0 && index < static_cast<int>(scenario_.cameras.size())) return index;
        return std::nullopt;
    }
    const auto known = methods().find(method);
    if (known != methods().end() && !known->second.onHandle) return std::nullopt;
    const auto h = handleIn(args);
    if (!h) return std::nullopt;
    auto it = handles_.find(*h);
    if (it == handles_.end()) return std::nullopt;
    return it->second.camera;
}

std::optional<SimFault> SimulatedSdk::takeFault(const std::string& method, const Json& args) {
    const auto camera = cameraOfCall(method, args);
    std::map<std::string, SimFault>* table = &scenario_.faults;
    std::string useKey = "*/" + method;
    if (camera && scenario_.cameras[*camera].faults.count(method) != 0) {
        table = &scenario_.cameras[*camera].faults;
        useKey = std::to_string(*camera) + "/" + method;
    }
    auto it = table->find(method);
    if (it == table->end()) return std::nullopt;
    // The call is counted even when the fault does not strike yet. With afterCalls 2 and times 1
    // the first two calls see 0 and 1 and pass, the third sees 2 and fails, and the fourth sees 3
    // and passes again. A negative times keeps the fault on for good.
    const int used = faultUses_[useKey]++;
    if (used < it->second.afterCalls) return std::nullopt;
    if (it->second.times >= 0 && used - it->second.afterCalls >= it->second.times) return std::nullopt;
    return it->second;
}

// Answers one call through reply, either on the caller's thread before returning, later on the
// scheduler's thread when a fault asks for a delay, or not at all for a hang fault.
void SimulatedSdk::handle(const std::string& method, const Json& args, ReplyFn reply) {
    // Refused before anything else, so an unknown method uses up no fault count and leaves no
    // trace in the write log.
    if (methods().count(method) == 0) {
        reply(SimReply::notImplemented());
        return;
    }
    // Declared outside the locked block because the reply is sent after it. A reply function that
    // calls handle() again would otherwise lock mutex_ twice on one thread.
    SimReply answer;
    int delayMs = 0;
    {
        std::lock_guard lock(mutex_);
        // Found before the call: a release forgets the handle.
        const std::optional<int> camera = cameraOfCall(method, args);
        // Records the call on every way out of the block, the early return of a hang included. It
        // refers to answer rather than copying it, so its destructor sees the final one. Being
        // declared after the lock it is destroyed first, so recordWrite() still runs under mutex_.
        struct WriteRecorder {
            SimulatedSdk* sdk;
            const std::string& method;
            const Json& args;
            std::optional<int> camera;
            const SimReply& answer;
            ~WriteRecorder() { sdk->recordWrite(method, args, camera, answer); }
        } recorder{this, method, args, camera, answer};
        const std::optional<SimFault> fault = takeFault(method, args);
        if (fault && fault->hang) {
            // The reply is kept rather than dropped, so the caller sees neither an answer nor its
            // reply function destroyed until shutdown().
            hung_.push_back(std::move(reply));
            return;
        }
        if (fault) delayMs = fault->delayMs;
        // The first setting that is present wins: error, then missing, then a fixed answer. None
        // of the three runs the handler, so the state stays as it was. A fault without them goes
        // on to dispatch(), where its result or completion settings take effect.
        if (fault && fault->errorCode) {
            answer = SimReply::error(*fault->errorCode, fault->errorMessage, fault->errorDetails);
        } else if (fault && fault->missing) {
            answer = SimReply::success(nullptr);
        } else if (fault && fault->answer) {
            answer = SimReply::success(*fault->answer);
        } else {
            try {
                answer = dispatch(method, args, fault ? &*fault : nullptr).reply;
            } catch (const BadArguments& e) {
                answer = SimReply::error("INVALID_ARGUMENT", method + ": " + e.what());
            } catch (const Json::exception& e) {
                answer = SimReply::error("INVALID_ARGUMENT", method + ": " + e.what());
            }
        }
    }
    if (delayMs > 0) {
        // Only the answer is late. The handler has already run, so other calls see its effect
        // before this caller hears of it.
        scheduler_.after(delayMs, [reply = std::move(reply), answer] { reply(answer); });
    } else {
        reply(answer);
    }
}

// The table is built once and shared by all instances. Handlers are plain function pointers made
// from lambdas without captures, so they get the instance and the call as arguments and keep
// nothing themselves.
const std::map<std::string, SimulatedSdk::Method>& SimulatedSdk::methods() {
    using K = AnswerKind;
    using Handler = Method::Handler;
    // Static, so that the lambdas below can use it without a capture; with a capture they would no
    // longer convert to Handler.
    static constexpr auto ok = [](Json v) { return Outcome{SimReply::success(std::move(v))}; };

    // Handlers shared by several methods, which tell them apart by name.
    static constexpr Handler readProperty = [](SimulatedSdk&, Call& c) {
        // Four methods share this. Each name holds either UVC or ISP, and the two range readers
        // hold Range as well, so two searches in the name are enough to tell them apart.
        const bool uvc = c.method.find("UVC") != std::string::npos;
        const int id = listInt(c.args, 1, "property id");
        auto& props = uvc ? c.cameraState->uvc : c.cameraState->isp;
        auto pit = props.find(id);
        if (pit == props.end()) {
            // The maker's SDK words it this way; the application recognises the phrase.
            return Outcome{SimReply::error(
                "UNSUPPORTED_PROPERTY",
                c.config->name + " cannot support this function: " + std::string(uvc ? "UVC" : "ISP") +
                    " property " + std::to_string(id),
                id)};
        }
        const PropertyState& p = pit->second;
        // The range comes from the fixed limits and does not move when a property is set; the
        // branch below gives the current value and flag.
        if (c.method.find("Range") != std::string::npos) {
            return ok(Json{{"min", p.limits.min},
                           {"max", p.limits.max},
                           {"step", p.limits.step},
                           {"default", p.limits.def}});
        }
        return ok(Json{{"value", p.value}, {"flag", p.flag}});
    };
    // Serves getCurrentExposure and getCurrentGain. A camera with ISP property 5, the exposure
    // mode, answers from its ISP properties, 6 for exposure time and 9 for gain; one without it
    // answers from UVC properties 14 and 9. Whether the reading moves depends on the mode or the
    // auto flag.
    static constexpr Handler liveExposureOrGain = [](SimulatedSdk& s, Call& c) {
        // The result is not needed: this insists on the list shape, since dispatch() would also
        // accept a bare handle or a map.
        listInt(c.args, 0, "handle");
        CameraState& cs = *c.cameraState;
        const bool exposure = c.method == "getCurrentExposure";
        if (cs.isp.count(5) != 0) {
            const int mode = cs.isp.at(5).value;
            // A camera that has property 5 must have 6 and 9 too, because at() throws for a
            // missing key.
            PropertyState& target = cs.isp.at(exposure ? 6 : 9);
            // Exposure time moves in every mode but 0, the gain only in mode 2. So in mode 1 the
            // exposure reading sweeps while the gain reading stays at its set value.
            const bool moving = exposure ? mode != 0 : mode == 2;
            if (exposure && moving && cs.isp.count(7) != 0 && cs.isp.count(8) != 0) {
                // Auto exposure stays within the configured duration window.
                PropertyState window = target;
                // Properties 7 and 8 are set separately and can be the wrong way round for a
                // while; taking the smaller and the larger gives a proper window in either case.
                // The window is a copy, so the limits that setISPImageProcessing checks stay as
                // configured.
                window.limits.min = std::min(cs.isp.at(7).value, cs.isp.at(8).value);
                window.limits.max = std::max(cs.isp.at(7).value, cs.isp.at(8).value);
                return ok(s.liveValue(window, cs.exposureTick, true));
            }
            return ok(s.liveValue(target, exposure ? cs.exposureTick : cs.gainTick, moving));
        }
        auto pit = cs.uvc.find(exposure ? 14 : 9);
        // Here the answer is still a success whose value is the code, unlike the error reply that
        // the property readers give.
        if (pit == cs.uvc.end()) return ok(code::unsupported);
        return ok(s.liveValue(pit->second, exposure ? cs.exposureTick : cs.gainTick, pit->second.flag == 1));
    };
    // Reads and writes 16-bit registers of the image processor, for two methods told apart by
    // name. A failed read answers with a map holding the code, a failed write with the bare code,
    // as a successful one of each kind would. A write stores nothing until address and data have
    // both passed.
    static constexpr Handler ap1302Register = [](SimulatedSdk&, Call& c) {
        const bool read = c.method == "ap1302I2CRead";
        const int reg = mapInt(c.args, "regAddr");
        CameraState& cs = *c.cameraState;
        // A camera without any ISP property counts as one that has no image processor, and this is
        // tested before the address.
        if (cs.isp.empty()) return ok(read ? Json{{"result", code::unsupported}} : Json(code::unsupported));
        if (reg < 0 || reg > 0xFFFF)
            return ok(read ? Json{{"result", code::invalidArgument}} : Json(code::invalidArgument));
        if (read) {
            auto it = cs.ap1302.find(reg);
            // A register that was neither configured nor written reads as 0 with an ok result, not
            // as an error.
            return ok(Json{{"result", code::ok}, {"data", it == cs.ap1302.end() ? 0 : it->second}});
        }
        const int data = mapInt(c.args, "data");
        if (data < 0 || data > 0xFFFF) return ok(code::invalidArgument);
        cs.ap1302[reg] = data;
        return ok(code::ok);
    };
    // Works like the handler above but keys the registers by sensor id and address, so address
    // 0x10 of sensor 0 and of sensor 1 hold separate values. It does not ask for ISP properties.
    static constexpr Handler sensorRegister = [](SimulatedSdk&, Call& c) {
        const int sid = mapInt(c.args, "sid");
        const int addr = mapInt(c.args, "addr");
        const bool read = c.method == "sensorRegisterRead";
        if (sid < 0 || addr < 0 || addr > 0xFFFF)
            return ok(read ? Json{{"result", code::invalidArgument}} : Json(code::invalidArgument));
        CameraState& cs = *c.cameraState;
        if (read) {
            auto it = cs.sensor.find({sid, addr});
            return ok(Json{{"result", code::ok}, {"data", it == cs.sensor.end() ? 0 : it->second}});
        }
        const int data = mapInt(c.args, "data");
        if (data < 0 || data > 0xFFFF) return ok(code::invalidArgument);
        cs.sensor[{sid, addr}] = data;
        return ok(code::ok);
    };
    // Reads or writes a run of bytes on any slave address. Each byte is stored under slave and
    // register number, so a block written in one go can be read back in pieces, and the bytes set
    // up by the constructor are found the same way.
    static constexpr Handler genericI2C = [](SimulatedSdk&, Call& c) {
        const bool read = c.method == "genericI2CRead";
        const int slave = mapInt(c.args, "slvAddr");
        const int regLen = mapInt(c.args, "regLen");
        const int reg = mapInt(c.args, "regAddr");
        const int dataLen = mapInt(c.args, "dataLen");
        // Keeps the answer in the shape of the method: a map for a read, a bare code for a write.
        const auto fail = [read](int result) { return ok(read ? Json{{"result", result}} : Json(result)); };
        // The slave address has 7 bits. The register limit follows from its length: one byte
        // allows 0 to 255, since 1 << 8 is 256, and two bytes 0 to 65535. A transfer is 1 to 256
        // bytes long.
        if (slave < 0 || slave > 0x7F || (regLen != 1 && regLen != 2) || reg < 0 ||
            reg >= (1 << (8 * regLen)) || dataLen < 1 || dataLen > 256) {
            return fail(code::invalidArgument);
        }
        CameraState& cs = *c.cameraState;
        if (read) {
            Json bytes = Json::array();
            for (int i = 0; i < dataLen; ++i) {
                auto it = cs.genericBytes.find({slave, reg + i});
                bytes.push_back(it == cs.genericBytes.end() ? 0 : it->second);
            }
            return ok(Json{{"result", code::ok}, {"data", bytes}});
        }
        const Json& data = mapItem(c.args, "data");
        if (!data.is_array()) throw BadArguments("\"data\" must be a list of byte values");
        // The length is given twice, as dataLen and by the list itself, and the two have to agree.
        if (static_cast<int>(data.size()) != dataLen) return fail(code::invalidArgument);
        for (size_t i = 0; i < data.size(); ++i) {
            const int b = asInt(data[i], "data byte");
            if (b < 0 || b > 0xFF) return fail(code::invalidArgument);
            cs.genericBytes[{slave, reg + static_cast<int>(i)}] = b;
        }
        return ok(code::ok);
    };
    // Shared by upgradeFX3FW and upgradeUSBFirmwareWithProgramMode. The kind chosen here does more
    // than name the call-backs: startFlash() also uses it to decide which images fit and whether
    // the camera re-enumerates afterwards.
    static constexpr Handler usbFirmware = [](SimulatedSdk& s, Call& c) {
        const int target = listInt(c.args, 1, "target");
        const std::string path = resolveFirmwarePath(listText(c.args, 2, "firmware path"));
        if (target < 0) return ok(code::invalidArgument);
        return s.startFlash(c.method == "upgradeFX3FW" ? "fx3_upgrade" : "usb_upgrade_with_program_mode",
                            c.camera, c.handle, path, target, c.fault);
    };

    // Rows name only the flags that differ from the defaults in Method, so a row without flags is
    // a short operation on a handle that is refused while the camera is away.
    static const std::map<std::string, Method> table{
        // Methods without a camera.
        {"discoverCameraDevices",
         {.kind = K::list,
          .run =
              [](SimulatedSdk& s, Call&) {
                  // Raised before presence is looked at, so a rule that counts discovery calls
                  // already includes this one.
                  ++s.discoveryCalls_;
                  s.discovered_ = true;
                  s.lastDiscovery_.clear();
                  Json list = Json::array();
                  std::vector<int> order;
                  order.reserve(s.scenario_.cameras.size());
                  for (size_t i = 0; i < s.scenario_.cameras.size(); ++i)
                      order.push_back(static_cast<int>(i));
                  // The sort is stable, so cameras with equal numbers stay in scenario order.
                  // Return orders 1, 0 and 0 for cameras 0, 1 and 2 give the order 1, 2, 0.
                  std::stable_sort(order.begin(), order.end(), [&s](int a, int b) {
                      return s.cameras_[a].returnOrder < s.cameras_[b].returnOrder;
                  });
                  for (int i : order) {
                      if (!s.cameraPresent(i)) continue;
                      // Grows in step with the returned list, so a position in that list is the
                      // index initializeCameraDevice expects.
                      s.lastDiscovery_.push_back(i);
                      list.push_back(s.scenario_.cameras[i].name + " (" + s.scenario_.cameras[i].devicePath +
                                     ")");
                  }
                  s.writeUsbBus();  // presence counted by discovery calls may have changed
                  return ok(list);
              },
          .onHandle = false}},
        {"initializeCameraDevice",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk& s, Call& c) {
                  // Called for its exception only: cameraOfCall() quietly gives no camera for a
                  // non-integer, which would read as a bad index.
                  asInt(c.args, "device index");
                  const auto camera = s.cameraOfCall(c.method, c.args);
                  if (!camera) return ok(code::invalidHandle);
                  // The camera may have gone since the discovery that listed it.
                  if (!s.cameraPresent(*camera)) return ok(code::deviceGone);
                  // Every call makes a new handle, also for a camera that already has one, and
                  // numbers are not used again. A late call-back for a released handle therefore
                  // cannot be taken for a newer one.
                  const int h = s.nextHandle_++;
                  s.handles_[h] = HandleState{*camera, false, false, 0};
                  return ok(h);
              },
          .onHandle = false}},
        {"getZantriSDKVersion",
         {.kind = K::text,
          .run = [](SimulatedSdk& s, Call&) { return ok(s.scenario_.sdkVersion); },
          .onHandle = false}},
        {"setLogLevel",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk& s, Call& c) {
                  const int level = asInt(c.args, "log level");
                  // Messages below the chosen level are dropped by log(). At level 3 the failures,
                  // logged at 4, still come through, while the notes at level 2 do not.
                  if (level < 0 || level > 6) return ok(code::invalidArgument);
                  s.logLevel_ = level;
                  return ok(code::ok);
              },
          .onHandle = false}},
        {"resetActiveRoutes",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk& s, Call&) {
                  s.activeRoutes_ = 0;
                  return ok(code::ok);
              },
          .onHandle = false}},
        {"setYamlRoutes",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk& s, Call& c) {
                  const Json& p = mapItem(c.args, "yamlPath");
                  if (!p.is_string()) throw BadArguments("\"yamlPath\" must be a text");
                  const std::string path = p.get<std::string>();
                  // Tested first so that a missing file gets its own log message; readRoutes()
                  // would report it with the same code as broken YAML.
                  if (!readableFile(path)) {
                      s.log(4, "Route file not found: " + path);
                      return ok(code::invalidHandle);
                  }
                  std::ifstream in(path);
                  int count = 0;
                  std::string error;
                  const int result = readRoutes(in, count, error);
                  if (result == code::invalidHandle) {
                      s.log(4, "Route file is not valid YAML: " + path + ": " + error);
                      return ok(result);
                  }
                  if (result != code::ok) {
                      s.log(4, "Route file has no usable routes: " + path);
                      return ok(result);
                  }
                  // Reached only when the whole file was good, so a refused file leaves the
                  // earlier routes in force.
                  s.activeRoutes_ = count;
                  s.log(2, "Activated " + std::to_string(count) + " media routes from " + baseName(path));
                  return ok(code::ok);
              },
          .onHandle = false}},

        // The handle's life and stream.
        {"openCamera",
         {.kind = K::integer,
          .run = [](SimulatedSdk& s, Call& c) { return s.openCamera(c.handle, c.fault); },
          .longOperation = true}},
        {"closeCamera",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk&, Call& c) {
                  // A camera that is away can still be closed, so an application can tidy up after
                  // a disconnect. Closing a handle that is not open is refused with a code and
                  // changes nothing.
                  if (!c.state->open) return ok(code::notOpen);
                  c.state->open = false;
                  // Cleared together with open, so that a later open does not start out streaming.
                  c.state->streaming = false;
                  return ok(code::ok);
              },
          .whileGone = true}},
        {"releaseCameraHandle",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk& s, Call& c) {
                  // The handle need not be closed first. Nothing may use c.state after this line.
                  // An open still under way looks the handle up again when it completes, finds
                  // none and reports that it was released.
                  s.handles_.erase(c.handle);
                  return ok(code::ok);
              },
          .whileGone = true}},
        {"startStreaming",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk&, Call& c) {
                  if (!c.state->open) return ok(code::notOpen);
                  // Without a format there is nothing to stream; with one, the handle's current
                  // format index applies.
                  if (c.config->formats.empty()) return ok(code::unsupported);
                  c.state->streaming = true;
                  return ok(code::ok);
              }}},
        {"stopStreaming",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk&, Call& c) {
                  if (!c.state->open) return ok(code::notOpen);
                  c.state->streaming = false;
                  return ok(code::ok);
              }}},
        {"setFormat",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk&, Call& c) {
                  const int index = listInt(c.args, 1, "format index");
                  // The index is a position in the list that getFormatList returns, not the
                  // mediatypeIdx inside an entry. The handle need not be open.
                  if (index < 0 || index >= static_cast<int>(c.config->formats.size()))
                      return ok(code::invalidArgument);
                  c.state->formatIndex = index;
                  return ok(code::ok);
              }}},
        {"getFormatList",
         {.kind = K::list,
          .run =
              [](SimulatedSdk&, Call& c) {
                  Json list = Json::array();
                  for (const SimFormat& f : c.config->formats) {
                      list.push_back(Json{{"mediatypeIdx", f.mediatypeIdx},
                                          {"width", f.width},
                                          {"height", f.height},
                                          {"framerate", f.framerate},
                                          {"format", f.format}});
                  }
                  return ok(list);
              }}},

        // What the camera is.
        {"getDeviceName",
         {.kind = K::text, .run = [](SimulatedSdk&, Call& c) { return ok(c.config->name); }}},
        {"getDeviceInterfaceType",
         {.kind = K::text, .run = [](SimulatedSdk&, Call& c) { return ok(c.config->interfaceText); }}},
        {"getUSBDeviceSpeed",
         {.kind = K::integer, .run = [](SimulatedSdk&, Call& c) { return ok(c.config->usbSpeed); }}},
        {"getUSBFirmwareVersion",
         {.kind = K::text, .run = [](SimulatedSdk&, Call& c) { return ok(c.cameraState->usbVersion); }}},
        {"getSensorFirmwareVersion",
         {.kind = K::text, .run = [](SimulatedSdk&, Call& c) { return ok(c.cameraState->sensorVersion); }}},
        {"getKROAFirmwareVersion",
         {.kind = K::text, .run = [](SimulatedSdk&, Call& c) { return ok(c.cameraState->kroaVersion); }}},
        {"getHardwareID",
         {.kind = K::text, .run = [](SimulatedSdk&, Call& c) { return ok(c.config->hardwareId); }}},
        {"getHeaderVersion",
         {.kind = K::integer, .run = [](SimulatedSdk&, Call& c) { return ok(c.config->headerVersion); }}},
        {"getBootdataHeaderV2",
         {.kind = K::map,
          .run =
              [](SimulatedSdk&, Call& c) {
                  // One configured record serves both header readers. headerVersion decides which
                  // of them returns it, and the other answers null.
                  return ok(c.config->headerVersion == 2 ? c.config->bootdata : Json(nullptr));
              }}},
        {"getBootdataHeaderV3",
         {.kind = K::map,
          .run =
              [](SimulatedSdk&, Call& c) {
                  return ok(c.config->headerVersion == 3 ? c.config->bootdata : Json(nullptr));
              }}},
        {"checkMcuType",
         {.kind = K::integer, .run = [](SimulatedSdk&, Call& c) { return ok(c.config->mcuType); }}},
        {"checkProduct",
         {.kind = K::map,
          .run = [](SimulatedSdk&,
                    Call& c) { return ok(c.config->product.empty() ? Json(nullptr) : c.config->product); }}},
        {"isZantriCamera",
         {.kind = K::integer,
          .run = [](SimulatedSdk&, Call& c) { return ok(c.config->zantri ? code::ok : code::unsupported); }}},

        // Profiles.
        {"getOSPProfileFlag",
         {.kind = K::integer, .run = [](SimulatedSdk&, Call& c) { return ok(c.cameraState->ospFlag); }}},
        {"setOSPProfileFlag",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk& s, Call& c) {
                  const int flag = listInt(c.args, 1, "flag");
                  // Flags 0 and 1 are only stored; 2 also takes a snapshot of the running settings
                  // below.
                  if (flag < 0 || flag > 2) return ok(code::invalidArgument);
                  CameraState& cs = *c.cameraState;
                  // The profile lives with the image processor, so a camera without ISP properties
                  // has none to switch.
                  if (cs.isp.empty()) return ok(code::unsupported);
                  cs.ospFlag = flag;
                  // Saving keeps what the camera runs now: its property values and the handle's format.
                  if (flag == 2) cs.ospConfig = s.currentProfile(c.camera, c.state->formatIndex).dump();
                  return ok(code::ok);
              }}},
        {"getOSPProfileConfig",
         {.kind = K::text,
          .run =
              [](SimulatedSdk& s, Call& c) {
                  const CameraState& cs = *c.cameraState;
                  if (cs.isp.empty()) return ok(nullptr);
                  // Until a profile is configured or saved, the text is made afresh on each call
                  // and follows the current property values. It then shows the first format, since
                  // no handle's format is passed along.
                  return ok(cs.ospConfig ? *cs.ospConfig : s.currentProfile(c.camera).dump());
              }}},
        {"loadProfileConfig",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk&, Call& c) {
                  std::string text = listText(c.args, 1, "profile configuration");
                  // The argument may be a file path or the profile text itself; whatever opens as
                  // a file is taken as a path.
                  if (readableFile(text)) text = readFile(text);
                  // With exceptions turned off, broken JSON comes back as a discarded value, which
                  // the next line turns into a plain code instead of an error reply.
                  Json profile = Json::parse(text, nullptr, false);
                  if (profile.is_discarded() || !profile.is_object() || !profile.contains("ProfileName")) {
                      return ok(code::invalidArgument);
                  }
                  // Only stored here. The properties change when activateProfileImageProcessing
                  // applies it, and a refused profile leaves an earlier one loaded.
                  c.cameraState->loadedProfile = profile.dump();
                  return ok(code::ok);
              }}},
        {"activateProfileImageProcessing",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk& s, Call& c) {
                  // The loaded profile belongs to the camera, not to the handle, so another handle
                  // to the same camera can activate it, and it can be activated again later.
                  if (!c.cameraState->loadedProfile) return ok(code::notOpen);
                  return ok(s.applyProfile(c.camera, *c.cameraState->loadedProfile));
              }}},

        // Image properties.
        {"getUVCImageProcessing", {.kind = K::map, .run = readProperty}},
        {"getISPImageProcessing", {.kind = K::map, .run = readProperty}},
        {"getUVCImageProcessingRange", {.kind = K::map, .run = readProperty}},
        {"getISPImageProcessingRange", {.kind = K::map, .run = readProperty}},
        {"setUVCImageProcessing",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk&, Call& c) {
                  const int id = listInt(c.args, 1, "property id");
                  const int value = listInt(c.args, 2, "value");
                  const int flag = listInt(c.args, 3, "flag");
                  auto pit = c.cameraState->uvc.find(id);
                  if (pit == c.cameraState->uvc.end()) return ok(code::unsupported);
                  PropertyState& p = pit->second;
                  if (flag != 0 && flag != 1) return ok(code::invalidArgument);
                  // Automatic mode needs a property that supports it. The value is still checked
                  // below when the flag is 1, so a call that turns it on has to pass a value
                  // within the range. Nothing is stored until every test has passed.
                  if (flag == 1 && !p.limits.autoCapable) return ok(code::unsupported);
                  if (!inRange(p.limits, value)) return ok(code::invalidArgument);
                  p.value = value;
                  p.flag = flag;
                  return ok(code::ok);
              }}},
        {"setISPImageProcessing",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk&, Call& c) {
                  const int id = listInt(c.args, 1, "property id");
                  const int value = listInt(c.args, 2, "value");
                  auto pit = c.cameraState->isp.find(id);
                  if (pit == c.cameraState->isp.end()) return ok(code::unsupported);
                  // ISP properties are set by value alone; their modes are properties of their
                  // own, such as 5 for exposure.
                  if (!inRange(pit->second.limits, value)) return ok(code::invalidArgument);
                  pit->second.value = value;
                  return ok(code::ok);
              }}},
        {"setISPImageProcessingDefault",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk&, Call& c) {
                  listInt(c.args, 0, "handle");
                  if (c.cameraState->isp.empty()) return ok(code::unsupported);
                  // Values go back to their defaults while the flags stay as they are, unlike in
                  // resetUVC below.
                  for (auto& [id, p] : c.cameraState->isp) p.value = p.limits.def;
                  return ok(code::ok);
              }}},
        {"resetUVC",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk& s, Call& c) {
                  if (c.cameraState->uvc.empty()) return ok(code::unsupported);
                  for (auto& [id, p] : c.cameraState->uvc) {
                      // The default can differ from the value the scenario started with, whereas
                      // the flag goes back to the configured one.
                      p.value = p.limits.def;
                      p.flag = p.limits.flag;
                  }
                  // The bridge restarts: the device drops off the bus and comes back.
                  s.reenumerate(c.camera);
                  // The call itself still succeeds, but unless re-enumeration is off, the handle
                  // it came through is stale by now and its next use reports the device gone.
                  return ok(code::ok);
              }}},
        {"getCurrentExposure", {.kind = K::integer, .run = liveExposureOrGain}},
        {"getCurrentGain", {.kind = K::integer, .run = liveExposureOrGain}},

        // Motion sensor.
        {"getISPUData",
         {.kind = K::map,
          .run =
              [](SimulatedSdk& s, Call& c) {
                  // A camera without a motion sensor answers null. One whose sensor is switched
                  // off answers with a resting pose instead.
                  if (!c.config->imu) return ok(nullptr);
                  return ok(s.imuSample(*c.cameraState));
              }}},
        {"enableIMUMode",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk&, Call& c) {
                  const int mode = mapInt(c.args, "mode");
                  if (!c.config->imu) return ok(code::unsupported);
                  if (mode != 0 && mode != 1) return ok(code::invalidArgument);
                  c.cameraState->imuEnabled = mode == 1;
                  return ok(code::ok);
              }}},

        // Registers.
        {"ap1302I2CWrite", {.kind = K::integer, .run = ap1302Register}},
        {"ap1302I2CRead", {.kind = K::read, .run = ap1302Register}},
        {"sensorRegisterWrite", {.kind = K::integer, .run = sensorRegister}},
        {"sensorRegisterRead", {.kind = K::read, .run = sensorRegister}},
        {"genericI2CWrite", {.kind = K::integer, .run = genericI2C}},
        {"genericI2CRead", {.kind = K::read, .run = genericI2C}},

        // Long operations.
        {"upgradeSensorFW",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk& s, Call& c) {
                  // The 0 stands in for a target, which startFlash() looks at only for a device in
                  // a boot stage.
                  return s.startFlash("sensor_upgrade", c.camera, c.handle,
                                      resolveFirmwarePath(listText(c.args, 1, "firmware path")), 0, c.fault);
              },
          .longOperation = true}},
        {"upgradeFX3FW",
         {.kind = K::integer,
          .run = usbFirmware,
          .longOperation = true,
          .bootLoader =
              [](SimulatedSdk& s, Call& c) {
                  // Here the call has no state, config or camera of its own, so the device comes
                  // from soleBootDevice(). The made-up handle is still passed on, because the
                  // application matches the call-backs by it.
                  const auto boot = s.soleBootDevice();
                  if (!boot) return ok(code::deviceGone);  // no boot loader attached, or not exactly one
                  const int target = listInt(c.args, 1, "target");
                  const std::string path = resolveFirmwarePath(listText(c.args, 2, "firmware path"));
                  if (target < 0) return ok(code::invalidArgument);
                  return s.startFlash("fx3_upgrade", *boot, c.handle, path, target, c.fault);
              }}},
        {"upgradeUSBFirmwareWithProgramMode",
         {.kind = K::integer, .run = usbFirmware, .longOperation = true}},
        {"runGmslMarginAlgo",
         {.kind = K::integer,
          .run =
              [](SimulatedSdk& s, Call& c) {
                  const int runs = listInt(c.args, 1, "run count");
                  return s.startMargin(c.handle, runs, c.fault);
              },
          .longOperation = true}},
    };
    return table;
}

// Runs with mutex_ held. It applies a plain result override, resolves the handle into its state
// and camera, refuses the call when either cannot answer, and only then runs the handler. The
// method name must be in the table, which handle() has checked.
SimulatedSdk::Outcome SimulatedSdk::dispatch(const std::string& method, const Json& args,
                                             const SimFault* fault) {
    const auto ok = [](Json v) { return Outcome{SimReply::success(std::move(v))}; };
    const Method& m = methods().at(method);
    // A plain result override replaces the answer; for a long operation only a start answer
    // other than 1 means nothing is started.
    if (fault && fault->result && (!m.longOperation || *fault->result != code::started))
        return ok(*fault->result);

    Call call{method, args, fault};
    if (!m.onHandle) return m.run(*this, call);

    const auto handleArg = handleIn(args);
    if (!handleArg) throw BadArguments("no camera handle in the arguments");
    call.handle = *handleArg;
    auto hit = handles_.find(call.handle);
    if (hit == handles_.end()) {
        // Known handles are looked up first, so this route is taken only for a negative number
        // that stands for no camera. An unknown positive number falls through to the refusal
        // below.
        if (call.handle < 0 && m.bootLoader) return m.bootLoader(*this, call);
        return ok(m.kind == AnswerKind::integer ? Json(code::invalidHandle) : Json(nullptr));
    }
    // These pointers refer to the stored state itself, so a handler's changes last. They hold for
    // this call only.
    call.state = &hit->second;
    call.camera = hit->second.camera;
    call.config = &scenario_.cameras[call.camera];
    call.cameraState = &cameras_[call.camera];
    // Two cases count as gone: the camera is off the bus, or it has come back but the handle dates
    // from before. For example setFormat then answers the bare code, sensorRegisterRead a map with
    // the code, and getDeviceName null.
    if ((!cameraPresent(call.camera) || call.state->stale) && !m.whileGone) {
        if (m.kind == AnswerKind::integer) return ok(code::deviceGone);
        if (m.kind == AnswerKind::read) return ok(Json{{"result", code::deviceGone}});
        return ok(nullptr);
    }
    return m.run(*this, call);
}

// Answers started at once and leaves the outcome to a scheduled task, so a handle is not open
// until the completion call-back. Callers that start a stream before that get notOpen.
SimulatedSdk::Outcome SimulatedSdk::openCamera(int h, const SimFault* fault) {
    const int delay = fault && fault->completionDelayMs ? *fault->completionDelayMs : scenario_.timing.openMs;
    // Copied now for the log messages, as the handle may be released before the task runs.
    // dispatch() has already found the handle, so at() does not throw.
    const std::string name = scenario_.cameras[handles_.at(h).camera].name;
    if (!(fault && fault->noCompletion)) {
        const std::optional<std::string> error = fault ? fault->completionError : std::nullopt;
        const int result = fault && fault->completionResult ? *fault->completionResult : code::ok;
        scheduler_.after(delay, [this, h, name, error, result] {
            Json args;
            {
                std::lock_guard lock(mutex_);
                auto it = handles_.find(h);
                // The outcome is decided at completion time, not at the start. A forced error
                // comes first, then a released handle, which has to be tested before its camera is
                // read, then a camera that has gone away.
                if (error) {
                    args = Json{{"type", "camera_open_error"}, {"handleId", h}, {"error", *error}};
                } else if (it == handles_.end()) {
                    args = Json{{"type", "camera_open_error"},
                                {"handleId", h},
                                {"error", "Camera handle was released"}};
                } else if (!cameraPresent(it->second.camera)) {
                    args = Json{
                        {"type", "camera_open_error"}, {"handleId", h}, {"error", "Camera disconnected"}};
                } else {
                    // A forced result other than ok still counts as a completion, not as an error,
                    // but leaves the handle closed.
                    it->second.open = result == code::ok;
                    args = Json{{"type", "camera_open_complete"}, {"handleId", h}, {"result", result}};
                }
            }
            // The type is tested first because the error messages have no "result" entry, and at()
            // would throw for it.
            if (args.at("type") == "camera_open_complete" && args.at("result") == code::ok) {
                log(2, "Camera opened: " + name);
            } else {
                log(4, "Camera open failed: " + name);
            }
            // Taken only after mutex_ was released in the block above, so the sink may call
            // handle() without a deadlock.
            std::lock_guard lock(sinkMutex_);
            if (sink_) sink_("onOperationComplete", args);
        });
    }
    return Outcome{SimReply::success(code::started)};
}

// First line "ZVFW1 kind=<uvc|sensor|fx3boot> version=<v> ...", read from at most the first
// kImageHeaderBytes.
FirmwareImageHeader readImageHeader(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(kImageHeaderBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the limit leaves zero bytes at the end of the buffer, so it is cut to
    // what was read. An unreadable file ends up empty and fails the first word test below.
    head.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    FirmwareImageHeader h;
    const auto end = head.find('\n');
    // A line that goes on past the limit is no header; a short file may end without a line break.
    if (end == std::string::npos && head.size() == kImageHeaderBytes) return h;
    // Without a line break end is npos, and the whole text is the line.
    const std::string line = head.substr(0, end);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word != "ZVFW1") return h;
    // Words without "=" and unknown keys are skipped, and a repeated key keeps its last value.
    // "ZVFW1 kind=uvc version=1.2 mcu=TI" gives kind uvc, version 1.2 and mcu TI. Values cannot
    // hold spaces, since they separate the words.
    while (words >> word) {
        const auto eq = word.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = word.substr(0, eq);
        if (key == "kind") h.kind = word.substr(eq + 1);
        if (key == "version") h.version = word.substr(eq + 1);
        if (key == "mcu") h.mcu = word.substr(eq + 1);
    }
    // The mcu entry is optional; sensorImageFitsMcu() lets an image without one run on either
    // board.
    h.valid = !h.kind.empty() && !h.version.empty();
    return h;
}

namespace {

// fx3: the programmer into RAM (target 1); fx3Programmer: a bridge image into SPI flash (3);
// sd3: a bridge image (1).
bool bootImageFits(const std::string& stage, const std::string& imageKind, int target) {
    if (stage == "fx3") return imageKind == "fx3boot" && target == 1;
    if (stage == "fx3Programmer") return imageKind == "uvc" && target == 3;
    // Reached for any other stage name, in line with writeUsbBus(), which also treats every name
    // but the two above alike.
    return imageKind == "uvc" && target == 1;
}

// A sensor image built for one MCU family (mcu=TI or mcu=NXP) does not run on a board with
// another; checkMcuType codes: 0 TI, 1 NXP.
bool sensorImageFitsMcu(const std::string& imageMcu, int boardMcu) {
    if (imageMcu != "TI" && imageMcu != "NXP") return true;
    // A board code other than 0 and 1 gives an empty name, which matches neither family, so an
    // image marked for one of them is refused there.
    const std::string board = boardMcu == 0 ? "TI" : boardMcu == 1 ? "NXP" : "";
    return imageMcu == board;
}

// The first check on the kind of image. fx3_upgrade accepts both kinds here because the right one
// depends on the boot stage, which bootImageFits() checks afterwards for a device in a boot
// loader.
bool imageFits(const std::string& flash, const std::string& imageKind) {
    if (flash == "sensor_upgrade") return imageKind == "sensor";
    if (flash == "fx3_upgrade") return imageKind == "fx3boot" || imageKind == "uvc";
    return imageKind == "uvc";
}

}  // namespace

// Starts any of the three kinds of flash. An unreadable file and a camera already being flashed
// are refused at once with a code. A readable file with the wrong content is not: the call answers
// started, progress runs, and the reason arrives at the end as an error call-back. The caller
// holds mutex_.
SimulatedSdk::Outcome SimulatedSdk::startFlash(const std::string& kind, int cam, int h,
                                               const std::string& path, int target, const SimFault* fault) {
    CameraState& cs = cameras_[cam];
    if (!readableFile(path)) return Outcome{SimReply::success(code::invalidArgument)};
    if (cs.flashing) return Outcome{SimReply::success(code::busy)};
    // Reset by the completion task alone. After a stalled flash, or one whose completion is
    // suppressed, the camera stays busy and refuses further flashes.
    cs.flashing = true;
    const FirmwareImageHeader header = readImageHeader(path);
    // The checks and the completion task both use the stage as it was at the start.
    const std::string bootStage = cs.bootStage;
    // The tests run from general to special and the first failure gives the text: header, kind of
    // image, MCU family, then the boot stage with its target.
    std::optional<std::string> imageError;
    if (!header.valid) {
        imageError = "Firmware image has no ZVFW1 header";
    } else if (!imageFits(kind, header.kind)) {
        imageError = "Firmware image of kind " + header.kind + " does not fit " + kind;
    } else if (kind == "sensor_upgrade" && !sensorImageFitsMcu(header.mcu, scenario_.cameras[cam].mcuType)) {
        imageError = "MCU mismatch";
    } else if (!bootStage.empty() && !bootImageFits(bootStage, header.kind, target)) {
        imageError = "Boot loader " + bootStage + " cannot take a " + header.kind + " image at target " +
                     std::to_string(target);
    } else {
        // Written at the start and only for an image that passed every check. A fault may still
        // make such a flash fail later, so an entry means that the image was accepted, not that it
        // was installed.
        appendWriteLog(kind, path, cam, h);
    }
    const std::string& type = kind;
    const int steps = scenario_.timing.flashSteps;
    const int total =
        fault && fault->completionDelayMs ? *fault->completionDelayMs : scenario_.timing.flashMs;
    const bool stall = fault && fault->stallAtProgress;
    // Without a stall the limit is 100, which no step exceeds.
    const int stallAt = stall ? *fault->stallAtProgress : 100;
    log(2, "Firmware upgrade (" + kind + ") started with " + baseName(path));
    // With 4 steps and 2000 ms the reports are 0, 25, 50, 75 and 100 percent at 0, 500, 1000, 1500
    // and 2000 ms. A stall at 60 ends the series after 50, since 75 is beyond it. The number of
    // steps is a divisor and has to be at least 1.
    for (int i = 0; i <= steps; ++i) {
        const int progress = i * 100 / steps;
        if (progress > stallAt) break;
        scheduleCallback(i * total / steps, "onProgressUpdate",
                         Json{{"type", type + "_progress"}, {"handleId", h}, {"progress", progress}});
    }
    if (stall || (fault && fault->noCompletion)) return Outcome{SimReply::success(code::started)};
    // An error set by the fault takes the place of one found in the image, and either one
    // outweighs a forced result.
    const std::optional<std::string> error =
        fault && fault->completionError ? fault->completionError : imageError;
    const int result = fault && fault->completionResult ? *fault->completionResult : code::ok;
    // Scheduled after the progress reports and due no earlier than the last one, so 100 percent is
    // delivered before the completion. Everything is captured by value because the call has long
    // returned when this runs.
    scheduler_.after(total, [this, cam, h, type, error, result, header, bootStage] {
        {
            std::lock_guard lock(mutex_);
            CameraState& state = cameras_[cam];
            // Cleared for success and failure alike, before the call-back goes out, so the
            // application may start the next flash from within it.
            state.flashing = false;
            if (!error && result == code::ok && !bootStage.empty()) {
                // The programmer runs from RAM and enumerates as such; a bridge image makes it the
                // camera, which shows up once it has re-enumerated.
                if (header.kind == "fx3boot") {
                    state.bootStage = "fx3Programmer";
                    writeUsbBus();
                } else {
                    state.bootStage.clear();
                    state.usbVersion = header.version;
                    reenumerate(cam);
                    // reenumerate() returns before writing the bus when its time is set to 0; this
                    // call shows the change from boot loader to camera in that case too.
                    writeUsbBus();
                }
            } else if (!error && result == code::ok) {
                // One sensor image brings both versions, while a bridge image changes the USB
                // version only. An fx3boot image sent to a running camera changes neither.
                if (header.kind == "sensor") {
                    state.sensorVersion = header.version;
                    state.kroaVersion = header.version;
                } else if (header.kind == "uvc") {
                    state.usbVersion = header.version;
                }
                // A program-mode flash restarts the bridge in its new firmware.
                if (type == "usb_upgrade_with_program_mode") reenumerate(cam);
            }
        }
        if (error) {
            log(4, "Firmware upgrade failed: " + *error);
        } else {
            log(2, "Firmware upgrade finished with result " + std::to_string(result));
        }
        // A result other than ok is still reported as complete with its code; only an error text
        // makes it an error message. The kind of flash is the first part of the type, so the
        // application can tell which one ended.
        const Json args = error ? Json{{"type", type + "_error"}, {"handleId", h}, {"error", *error}}
                                : Json{{"type", type + "_complete"}, {"handleId", h}, {"result", result}};
        std::lock_guard lock(sinkMutex_);
        if (sink_) sink_("onOperationComplete", args);
    });
    return Outcome{SimReply::success(code::started)};
}

// Runs the link test in the same way as a flash: refuse at once, or mark the camera busy, schedule
// the progress and then the completion. It needs a GMSL camera and at least one run. The busy mark
// is separate from that of flashing.
SimulatedSdk::Outcome SimulatedSdk::startMargin(int h, int runs, const SimFault* fault) {
    const int cam = handles_.at(h).camera;
    CameraState& cs = cameras_[cam];
    if (!scenario_.cameras[cam].gmsl) return Outcome{SimReply::success(code::unsupported)};
    if (runs < 1) return Outcome{SimReply::success(code::invalidArgument)};
    if (cs.marginRunning) return Outcome{SimReply::success(code::busy)};
    cs.marginRunning = true;
    // Time grows with the number of runs: 3 runs of 400 ms take 1200 ms, with a report every 120
    // ms in steps of 10 percent. A delay set by the fault replaces the whole time, not that of one
    // run.
    const int total =
        fault && fault->completionDelayMs ? *fault->completionDelayMs : runs * scenario_.timing.marginRunMs;
    const bool stall = fault && fault->stallAtProgress;
    const int stallAt = stall ? *fault->stallAtProgress : 100;
    for (int i = 0; i <= 10; ++i) {
        if (i * 10 > stallAt) break;
        // Link-margin progress is routed by its type, not by a handle.
        scheduleCallback(i * total / 10, "onProgressUpdate",
                         Json{{"type", "gmsl_margin_progress"}, {"handleId", -1}, {"progress", i * 10}});
    }
    // As with a flash, no completion task means that the busy mark stays set and later runs answer
    // busy.
    if (stall || (fault && fault->noCompletion)) return Outcome{SimReply::success(code::started)};
    const std::optional<std::string> error = fault ? fault->completionError : std::nullopt;
    const SimGmslMargin& margin = scenario_.cameras[cam].gmslMargin;
    const int result = fault && fault->completionResult ? *fault->completionResult : margin.result;
    // The camera's own margins, so that repeated runs agree; a failed result reports no margin.
    const int forward = result == code::ok ? margin.forward : 0;
    // The margins are worked out here and not in the task, so the task needs nothing from the
    // scenario.
    const int reverse = result == code::ok ? margin.reverse : 0;
    scheduler_.after(total, [this, cam, h, runs, error, result, forward, reverse] {
        {
            std::lock_guard lock(mutex_);
            cameras_[cam].marginRunning = false;
        }
        // Unlike the progress reports, the completion carries the handle that started the test.
        // The margins and the run count are there only when no error is reported.
        const Json args = error ? Json{{"type", "gmsl_margin_error"}, {"handleId", h}, {"error", *error}}
                                : Json{{"type", "gmsl_margin_complete"},
                                       {"handleId", h},
                                       {"result", result},
                                       {"forward", forward},
                                       {"reverse", reverse},
                                       {"runs", runs}};
        std::lock_guard lock(sinkMutex_);
        if (sink_) sink_("onOperationComplete", args);
    });
    return Outcome{SimReply::success(code::started)};
}

// The sink is looked up when the message is due, not when it is scheduled, so a sink set in the
// meantime gets it and a message without one is dropped. A delay of 0 still goes through the
// scheduler's thread.
void SimulatedSdk::scheduleCallback(int delayMs, const std::string& method, Json args) {
    scheduler_.after(delayMs, [this, method, args = std::move(args)] {
        std::lock_guard lock(sinkMutex_);
        if (sink_) sink_(method, args);
    });
}

// Goes through the scheduler even though nothing has to wait, because a caller holding mutex_
// would otherwise run the sink under that lock, and a sink that calls handle() would block itself.
void SimulatedSdk::log(int level, const std::string& message) {
    // Called with or without the state lock; logLevel_ is only read here.
    if (level < logLevel_) return;
    scheduleCallback(0, "onSdkLog", Json{{"message", message}, {"level", level}});
}

// Computes a reading and leaves the stored value alone. The counter belongs to the caller and
// advances only for a moving reading, so a fixed one does not shift the sweep.
int SimulatedSdk::liveValue(PropertyState& p, std::uint64_t& tick, bool moving) const {
    if (!moving) return p.value;
    // A triangle sweep over the range, one step per reading, as an auto loop would hunt.
    const std::uint64_t pos = tick++ % 16;
    const double frac = pos <= 8 ? pos / 8.0 : (16 - pos) / 8.0;
    const int span = p.limits.max - p.limits.min;
    return p.limits.min + static_cast<int>(std::lround(span * (0.25 + 0.5 * frac)));
}

Json SimulatedSdk::imuSample(CameraState& c) {
    // Level and facing forward: the quaternion with w = 1 and the rest 0 is no rotation. The
    // sample counter does not move, so the motion goes on from where it was once the sensor is
    // enabled.
    if (!c.imuEnabled) {
        return Json{{"x", 0.0},   {"y", 0.0},     {"z", 0.0},   {"w", 1.0},
                    {"yaw", 0.0}, {"pitch", 0.0}, {"roll", 0.0}};
    }
    // Motion follows the number of samples read, not the clock, so the same series of calls gives
    // the same readings at any speed.
    const double k = static_cast<double>(c.imuSample++);
    // Turns 3 degrees per sample: sample 0 gives -180, sample 119 gives 177 and sample 120 is back
    // at -180. Pitch swings within 10 degrees and roll within 5, at different rates.
    const double yaw = std::fmod(k * 3.0, 360.0) - 180.0;
    const double pitch = 10.0 * std::sin(k / 10.0);
    const double roll = 5.0 * std::cos(k / 7.0);
    const double d = M_PI / 360.0;  // degrees to half-angle radians
    const double cy = std::cos(yaw * d), sy = std::sin(yaw * d);
    const double cp = std::cos(pitch * d), sp = std::sin(pitch * d);
    const double cr = std::cos(roll * d), sr = std::sin(roll * d);
    // The usual conversion of yaw about z, pitch about y and roll about x, applied in that order,
    // to a quaternion. It has length 1 and describes the same pose as the three angles beside it,
    // so a change to one has to be made in the other.
    return Json{{"x", sr * cp * cy - cr * sp * sy},
                {"y", cr * sp * cy + sr * cp * sy},
                {"z", cr * cp * sy - sr * sp * cy},
                {"w", cr * cp * cy + sr * sp * sy},
                {"yaw", yaw},
                {"pitch", pitch},
                {"roll", roll}};
}

// Returns a copy made under the lock, so the caller's list does not grow while other calls come
// in.
Json SimulatedSdk::writeLog() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

void SimulatedSdk::clearWriteLog() {
    std::lock_guard lock(mutex_);
    writes_ = Json::array();
}

// Adds one entry for each call that changes a camera's state, whether it succeeded or not. It runs
// from the recorder in handle() with mutex_ held, and camera was found before the call, so a
// release can still be logged with its camera's name.
void SimulatedSdk::recordWrite(const std::string& method, const Json& args, std::optional<int> camera,
                               const SimReply& answer) {
    static const std::set<std::string> logged{"initializeCameraDevice",
                                              "openCamera",
                                              "closeCamera",
                                              "releaseCameraHandle",
                                              "setFormat",
                                              "startStreaming",
                                              "stopStreaming",
                                              "resetUVC",
                                              "loadProfileConfig",
                                              "activateProfileImageProcessing",
                                              "setOSPProfileFlag",
                                              "enableIMUMode"};
    if (logged.count(method) == 0) return;
    Json entry{{"method", method}};
    if (method == "initializeCameraDevice") {
        // The new handle exists only in the answer here, as the argument is a discovery index. A
        // refused call therefore shows its code in this field too.
        entry["handle"] = answer.kind == SimReply::Kind::success ? answer.value : Json(nullptr);
    } else {
        const auto h = handleIn(args);
        entry["handle"] = h ? Json(*h) : Json(nullptr);
    }
    entry["camera"] = camera ? Json(scenario_.cameras[*camera].name) : Json(nullptr);
    entry["devicePath"] = camera ? Json(scenario_.cameras[*camera].devicePath) : Json(nullptr);
    // An error reply is logged by its error code. For openCamera this is the immediate answer, so
    // the entry says that opening was started, not how it ended.
    entry["result"] = answer.kind == SimReply::Kind::success ? answer.value : Json(answer.errorCode);
    // Size and type are tested because malformed calls are logged as well. The value is copied as
    // it was sent, even if the handler refused it.
    if (method == "setFormat" && args.is_array() && args.size() > 1) entry["formatIndex"] = args[1];
    if (method == "setOSPProfileFlag" && args.is_array() && args.size() > 1) entry["flag"] = args[1];
    if (method == "enableIMUMode" && args.is_object() && args.contains("mode")) entry["mode"] = args["mode"];
    writes_.push_back(std::move(entry));
}

// Builds the profile of what the camera runs now, in the layout applyProfile() reads. It only
// reads state; the caller holds mutex_.
Json SimulatedSdk::currentProfile(int camera, std::optional<int> formatIndex) const {
    const SimCameraConfig& config = scenario_.cameras[camera];
    const CameraState& cs = cameras_[camera];
    Json cameraProfile = Json::object();
    if (!config.formats.empty()) {
        // A missing index and one outside the list both fall back to the first format, so the
        // lookup below cannot go out of bounds. A camera without formats gets an empty camera
        // section.
        const int index =
            formatIndex && *formatIndex >= 0 && *formatIndex < static_cast<int>(config.formats.size())
                ? *formatIndex
                : 0;
        const SimFormat& f = config.formats[static_cast<size_t>(index)];
        cameraProfile = Json{{"Framerate", f.framerate},
                             {"Height", f.height},
                             {"PixelFormat", pixelFormatName(f.format)},
                             {"Width", f.width}};
    }
    Json isp = Json::object();
    for (const auto& [key, id] : ispProfileKeys()) {
        auto it = cs.isp.find(id);
        // A property the camera lacks is written as 0, so the set of keys is the same for every
        // camera. applyProfile() ignores such keys on a camera without the property.
        isp[key] = it == cs.isp.end() ? 0 : it->second.value;
    }
    Json uvc = Json::object();
    for (const UvcKey& k : uvcProfileKeys()) {
        auto it = cs.uvc.find(k.id);
        uvc[k.key] = it == cs.uvc.end() ? 0 : (k.isMode ? it->second.flag : it->second.value);
    }
    // The generation date is a constant, so the same state gives the same text each time and saved
    // profiles can be compared.
    return Json{{"CameraProfile", cameraProfile},
                {"ControlMode", "ISP"},
                {"GenerateDate", "2026-01-01 00:00:00"},
                {"ProductName", config.name},
                {"ProfileName", "On-sensor"},
                {"ProfileVersion", "2"},
                {"ISPProfiles", isp},
                {"UVCProfiles", uvc}};
}

// Applies the ISP and UVC sections to the camera's current properties. The format in the camera
// section is not touched. Keys that are missing, not integers or unknown to the camera are passed
// over, so a profile of which nothing fits still answers ok.
int SimulatedSdk::applyProfile(int camera, const std::string& text) {
    CameraState& cs = cameras_[camera];
    const Json profile = Json::parse(text, nullptr, false);
    if (profile.is_discarded()) return code::invalidArgument;
    // Values the camera cannot take are skipped, as the camera would refuse them one by one.
    if (profile.contains("ISPProfiles") && profile.at("ISPProfiles").is_object()) {
        const Json& isp = profile.at("ISPProfiles");
        for (const auto& [key, id] : ispProfileKeys()) {
            auto it = cs.isp.find(id);
            if (it == cs.isp.end() || !isp.contains(key) || !isp.at(key).is_number_integer()) continue;
            const std::int64_t v = isp.at(key).get<std::int64_t>();
            if (inRange(it->second.limits, v)) it->second.value = static_cast<int>(v);
        }
    }
    if (profile.contains("UVCProfiles") && profile.at("UVCProfiles").is_object()) {
        const Json& uvc = profile.at("UVCProfiles");
        for (const UvcKey& k : uvcProfileKeys()) {
            auto it = cs.uvc.find(k.id);
            if (it == cs.uvc.end() || !uvc.contains(k.key) || !uvc.at(k.key).is_number_integer()) continue;
            const std::int64_t v = uvc.at(k.key).get<std::int64_t>();
            if (k.isMode) {
                // Turning automatic mode off is possible for any property, while turning it on
                // needs one that supports it, the same rule as in setUVCImageProcessing. Other
                // numbers leave the flag as it was.
                if ((v == 0 || v == 1) && (v == 0 || it->second.limits.autoCapable))
                    it->second.flag = static_cast<int>(v);
            } else if (inRange(it->second.limits, v)) {
                it->second.value = static_cast<int>(v);
            }
        }
    }
    return code::ok;
}

}  // namespace zantrisim
