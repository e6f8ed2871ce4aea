#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zantrisim {

using Json = nlohmann::ordered_json;

// Thrown for a scenario file that cannot be used; the message names the offending field.
class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How one method misbehaves. Every field is optional; an empty fault changes nothing.
struct SimFault {
    std::optional<int> result;             // integer answer (or start answer of a long operation)
    bool missing = false;                  // answer null
    std::optional<Json> answer;            // literal answer, any shape
    std::optional<std::string> errorCode;  // channel error answer
    std::string errorMessage;
    Json errorDetails;
    int delayMs = 0;                             // answer late
    bool hang = false;                           // never answer
    std::optional<int> completionResult;         // long operation: completion with this result
    std::optional<std::string> completionError;  // long operation: error completion with this text
    std::optional<int> completionDelayMs;        // long operation: overrides the scenario timing
    bool noCompletion = false;                   // long operation: started, never completed
    std::optional<int> stallAtProgress;          // flash/margin: progress stops here, no completion
    int times = -1;                              // applies to the first N calls only; -1 = always
    int afterCalls = 0;                          // the first N calls are answered normally

    static SimFault fromJson(const Json& j, const std::string& where);
};

struct SimProperty {
    int id = 0;
    int min = 0;
    int max = 0;
    int step = 1;
    int def = 0;
    int value = 0;  // initial value
    int flag = 0;   // initial auto(1)/manual(0) flag
    bool autoCapable = false;
};

struct SimFormat {
    int mediatypeIdx = 0;
    int width = 0;
    int height = 0;
    int framerate = 0;
    int format = 0;  // pixel-format code
};

// One scripted frame grab: a result code (0 = a real frame), optionally after a pause that
// ignores the grab's wait limit (a stuck driver), or an immediate "no frame" answer.
struct SimGrabStep {
    int code = 0;
    int delayMs = 0;
    bool noFrame = false;
};

// Discovery calls (counted from 1 over the whole run) during which a camera is missing.
struct SimPresence {
    int absentFrom = 0;   // 0 = always present
    int absentCount = 0;  // -1 = never returns
    bool presentAt(int discoveryCall) const;
};

// What a link-margin run of the camera reports: a result code and the two margins in millivolts.
// The defaults pass the application's thresholds (forward 150, reverse 90).
struct SimGmslMargin {
    int forward = 320;
    int reverse = 140;
    int result = 0;
};

struct SimCameraConfig {
    std::string name;
    std::string devicePath;
    std::string interfaceText = "USB";  // as getDeviceInterfaceType answers it
    int usbSpeed = 5;
    std::string usbFirmwareVersion;
    std::string sensorFirmwareVersion;
    std::string kroaFirmwareVersion;
    std::string hardwareId;
    int headerVersion = -1;
    Json bootdata = Json::object();  // map of the header version above
    int mcuType = 3;
    Json product = Json::object();
    bool zantri = true;
    bool imu = false;
    bool gmsl = false;
    SimGmslMargin gmslMargin;
    int ospFlag = 0;
    std::optional<std::string> ospProfileConfig;
    std::vector<SimFormat> formats;
    std::map<int, SimProperty> uvc;
    std::map<int, SimProperty> isp;
    std::map<int, int> ap1302Registers;
    std::map<std::pair<int, int>, int> sensorRegisters;
    std::map<std::pair<int, int>, std::vector<int>> genericRegisters;
    SimPresence presence;
    std::map<std::string, SimFault> faults;
    // Frame grabs of this camera's handles follow these steps first, then deliver frames.
    std::vector<SimGrabStep> grabScript;
    // Box-blur radius in pixels of the delivered pictures (0 = sharp), for focus tools.
    int blur = 0;
    // After leaving discovery for a reset or a program-mode flash, it comes back last in the
    // discovery order instead of at its place.
    bool returnAtEnd = false;
    // "fx3", "fx3Programmer" or "sd3": a bare USB bridge in its boot loader that becomes this camera
    // once its firmware is written. Empty for a working camera.
    std::string bootloader;
};

struct SimTiming {
    int openMs = 50;
    int flashMs = 1000;
    int flashSteps = 20;  // progress 0, 100/steps, ..., 100
    int marginRunMs = 200;
    int reenumerateMs = 2000;  // away from discovery after a program-mode flash or resetUVC; 0: stays
};

struct SimScenario {
    std::string sdkVersion = "ZantriSDK 3.4.0 (simulated)";
    SimTiming timing;
    std::map<std::string, SimFault> faults;  // methods without a camera, and a fallback for all
    std::vector<SimCameraConfig> cameras;
    // Where each accepted flash is appended as one JSON line; empty for none.
    std::string writeLog;

    // Throws ScenarioError only, also for an error of the JSON library.
    static SimScenario fromJson(const Json& j);
    static SimScenario fromFile(const std::string& path);
    static SimScenario builtInDefault();
    // ZANTRISDK_SIM_CONFIG when set, else the built-in set.
    static SimScenario fromEnvironment();

private:
    static SimScenario parseScenario(const Json& j);
};

// Property names as the application's enumerations spell them, by code.
const std::vector<std::string>& uvcPropertyNames();
const std::vector<std::string>& ispPropertyNames();

}  // namespace zantrisim
