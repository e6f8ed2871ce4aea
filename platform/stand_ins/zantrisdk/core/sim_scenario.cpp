/*
 * Turns a JSON description of simulated cameras into a SimScenario, or builds a fixed set of
 * cameras when no description is given. fromEnvironment chooses between fromFile and
 * builtInDefault; fromFile parses the text and hands it to fromJson, which runs parseScenario and
 * converts errors of the JSON library to ScenarioError. From there control goes down through
 * parseCamera, parseProperties and SimFault::fromJson, and each level passes a path such as
 * cameras[0].formats[1] along so that an error can name its place. The only shared state is the
 * two constant property name lists, where the position of a name is its property id.
 */
#include "sim_scenario.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "media_frames/pixel_formats.h"

namespace zantrisim {
namespace {

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char can hold for non-ASCII text.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// Reads an integer from text, which is how the keys of JSON maps arrive. Base 0 lets the prefix
// choose the base: "0x3000" gives 12288, "16" gives 16, and a leading zero means octal, so "010"
// gives 8.
int parseIntText(const std::string& text, const std::string& where) {
    try {
        size_t used = 0;
        const long v = std::stol(text, &used, 0);
        // std::stol stops at the first character it can't use, so "12ab" would pass as 12.
        // Comparing the used length (2) with the size (4) rejects it, and the exception thrown
        // here is caught just below and becomes a ScenarioError like the ones from stol itself.
        if (used != text.size()) throw std::invalid_argument(text);
        return static_cast<int>(v);
    } catch (const std::exception&) {
        throw ScenarioError(where + ": not an integer: " + text);
    }
}

// The fallback applies only when the key is absent. A key that is there with another type throws,
// and that includes null, true and 3.0, which JSON stores as a floating-point number.
int intField(const Json& j, const char* key, int fallback, const std::string& where) {
    if (!j.contains(key)) return fallback;
    const Json& v = j.at(key);
    if (!v.is_number_integer()) throw ScenarioError(where + "." + key + ": expected an integer");
    return v.get<int>();
}

std::string textField(const Json& j, const char* key, const std::string& fallback, const std::string& where) {
    if (!j.contains(key)) return fallback;
    const Json& v = j.at(key);
    if (!v.is_string()) throw ScenarioError(where + "." + key + ": expected a text");
    return v.get<std::string>();
}

// Strict like intField: 0 and 1 are not taken as false and true.
bool boolField(const Json& j, const char* key, bool fallback, const std::string& where) {
    if (!j.contains(key)) return fallback;
    const Json& v = j.at(key);
    if (!v.is_boolean()) throw ScenarioError(where + "." + key + ": expected true or false");
    return v.get<bool>();
}

// Typos in a scenario would otherwise pass unnoticed and the fault or field would silently not apply.
void checkKeys(const Json& j, std::initializer_list<const char*> allowed, const std::string& where) {
    for (const auto& [key, value] : j.items()) {
        bool known = false;
        for (const char* a : allowed) known = known || key == a;
        if (!known) throw ScenarioError(where + "." + key + ": unknown key");
    }
}

// Builds a property whose current value starts at its default, which is why def is passed twice.
// The flag counts only for an autoCapable property and is 0 otherwise. For example, prop(7, 2800,
// 6500, 4600, true, 10, 1) has step 10, value 4600 and starts in auto mode. The braces follow the
// member order of SimProperty, so reordering that struct would mix up these numbers.
SimProperty prop(int id, int min, int max, int def, bool autoCapable = false, int step = 1, int flag = 0) {
    return SimProperty{id, min, max, step, def, def, autoCapable ? flag : 0, autoCapable};
}

// The ids are positions in uvcPropertyNames. Ids 6, 12, 15 and 16 (colorEnable, roll, iris and
// focus) have no entry, so code reading this map must expect gaps. Property 9 can run in auto mode
// but starts in manual, while 7 and 14 start in auto.
std::map<int, SimProperty> standardUvc() {
    std::map<int, SimProperty> m;
    for (const SimProperty& p :
         {prop(0, -64, 64, 0), prop(1, 0, 95, 32), prop(2, -2000, 2000, 0), prop(3, 0, 100, 56),
          prop(4, 0, 7, 3), prop(5, 64, 300, 100), prop(7, 2800, 6500, 4600, true, 10, 1), prop(8, 0, 2, 1),
          prop(9, 0, 100, 0, true, 1, 0), prop(10, -36000, 36000, 0, false, 3600),
          prop(11, -36000, 36000, 0, false, 3600), prop(13, 100, 400, 100),
          prop(14, 1, 5000, 156, true, 1, 1)}) {
        m[p.id] = p;
    }
    return m;
}

// The ids are positions in ispPropertyNames. The basic set covers 0 to 21 without gaps and none of
// its entries is autoCapable.
std::map<int, SimProperty> standardIsp(bool ehdr) {
    std::map<int, SimProperty> m;
    for (const SimProperty& p : {prop(0, -10, 10, 0),
                                 prop(1, -10, 10, 0),
                                 prop(2, 0, 60, 16),
                                 prop(3, 0, 1, 1),
                                 prop(4, 2300, 7500, 5000, false, 100),
                                 prop(5, 0, 2, 1),
                                 prop(6, 1, 33000, 8000),
                                 prop(7, 1, 33000, 100),
                                 prop(8, 1, 33000, 20000),
                                 prop(9, 1, 64, 2),
                                 prop(10, 1, 30, 22),
                                 prop(11, 0, 127, 16),
                                 prop(12, 0, 8, 0),
                                 prop(13, 0, 4, 0),
                                 prop(14, 0, 10, 2),
                                 prop(15, 0, 3, 0),
                                 prop(16, -5, 5, 0),
                                 prop(17, -5, 5, 0),
                                 prop(18, 1, 8, 1),
                                 prop(19, 0, 3, 3),
                                 prop(20, 10, 96, 80),
                                 prop(21, 0, 1, 0)}) {
        m[p.id] = p;
    }
    // Ids 22 to 26 are the ehdr names at the end of ispPropertyNames. They exist in the map only
    // for the "ehdr" set, so a plain camera has no entry for them.
    if (ehdr) {
        for (const SimProperty& p : {prop(22, 0, 1, 1), prop(23, 1, 4, 1), prop(24, 1, 4, 3),
                                     prop(25, 1, 128, 8), prop(26, 1, 128, 64)}) {
            m[p.id] = p;
        }
    }
    return m;
}

// Accepts a property by name or by number. The name list is searched first and the index of the
// match is the id; otherwise the key is read as an integer that must lie inside the list. With the
// UVC names, "gain", "9" and "0x9" all give 9, while "17" is rejected because the 17 names end at
// id 16.
int propertyId(const std::string& key, const std::vector<std::string>& names, const std::string& where) {
    auto it = std::find(names.begin(), names.end(), key);
    if (it != names.end()) return static_cast<int>(it - names.begin());
    const int id = parseIntText(key, where);
    if (id < 0 || id >= static_cast<int>(names.size()))
        throw ScenarioError(where + ": unknown property " + key);
    return id;
}

// Takes either the name of a ready-made set or a map of single properties. A map is not merged
// with the standard set: the camera gets just the properties listed. The isp flag chooses the
// table for "standard" and also makes "ehdr" valid, which for UVC is an unknown set.
std::map<int, SimProperty> parseProperties(const Json& j, const std::vector<std::string>& names, bool isp,
                                           const std::string& where) {
    if (j.is_string()) {
        const std::string set = j.get<std::string>();
        if (set == "standard") return isp ? standardIsp(false) : standardUvc();
        if (isp && set == "ehdr") return standardIsp(true);
        throw ScenarioError(where + ": unknown property set " + set);
    }
    if (!j.is_object()) throw ScenarioError(where + ": expected a property map or a set name");
    std::map<int, SimProperty> out;
    for (const auto& [key, v] : j.items()) {
        const std::string w = where + "." + key;
        if (!v.is_object()) throw ScenarioError(w + ": expected an object");
        SimProperty p;
        p.id = propertyId(key, names, w);
        p.min = intField(v, "min", 0, w);
        p.max = intField(v, "max", 100, w);
        p.step = intField(v, "step", 1, w);
        // The fallbacks chain, so the order of these reads matters: the default falls back to min,
        // and the value falls back to the default. An entry with only "min": 10 becomes range 10
        // to 100, step 1, default 10 and value 10.
        p.def = intField(v, "default", p.min, w);
        p.value = intField(v, "value", p.def, w);
        p.autoCapable = boolField(v, "autoCapable", false, w);
        p.flag = intField(v, "flag", 0, w);
        if (p.min > p.max || p.step <= 0) throw ScenarioError(w + ": empty range or step below 1");
        // A property given both by name and by number resolves to one id, and the later entry
        // replaces the earlier one.
        out[p.id] = p;
    }
    return out;
}

// Splits a register key at the first colon, so "0x10:0x3000" becomes {16, 12288}. A second colon
// stays in the address part, where parseIntText rejects it, as it does an empty half.
std::pair<int, int> pairKey(const std::string& key, const std::string& where) {
    const auto colon = key.find(':');
    if (colon == std::string::npos) throw ScenarioError(where + ": expected <id>:<address>, got " + key);
    return {parseIntText(key.substr(0, colon), where), parseIntText(key.substr(colon + 1), where)};
}

// Builds one camera, starting from the member defaults of SimCameraConfig and overwriting them
// with what the JSON gives. Only name and devicePath are required. The first problem found throws,
// so a half-filled camera is never returned.
SimCameraConfig parseCamera(const Json& j, const std::string& where) {
    if (!j.is_object()) throw ScenarioError(where + ": expected an object");
    checkKeys(j,
              {"name",
               "devicePath",
               "interface",
               "usbSpeed",
               "usbFirmwareVersion",
               "sensorFirmwareVersion",
               "kroaFirmwareVersion",
               "hardwareId",
               "headerVersion",
               "bootdata",
               "mcuType",
               "product",
               "zantri",
               "imu",
               "gmsl",
               "gmslMargin",
               "ospFlag",
               "ospProfileConfig",
               "formats",
               "uvc",
               "isp",
               "registers",
               "presence",
               "faults",
               "grabScript",
               "blur",
               "returnAtEnd",
               "bootloader"},
              where);
    SimCameraConfig c;
    c.name = textField(j, "name", "", where);
    c.devicePath = textField(j, "devicePath", "", where);
    if (c.name.empty() || c.devicePath.empty())
        throw ScenarioError(where + ": name and devicePath are required");
    c.interfaceText = textField(j, "interface", "USB", where);
    // The comparison ignores case, but interfaceText keeps the spelling of the scenario. The
    // result only picks the fallback speed below: "usb" gives 3 and "MIPI_CSI2" gives 5, unless
    // usbSpeed is set.
    const bool usb = upper(c.interfaceText) == "USB";
    c.usbSpeed = intField(j, "usbSpeed", usb ? 3 : 5, where);
    c.usbFirmwareVersion = textField(j, "usbFirmwareVersion", "", where);
    c.sensorFirmwareVersion = textField(j, "sensorFirmwareVersion", "", where);
    c.kroaFirmwareVersion = textField(j, "kroaFirmwareVersion", "", where);
    c.hardwareId = textField(j, "hardwareId", "", where);
    c.headerVersion = intField(j, "headerVersion", -1, where);
    // The object is stored as it stands, without a check of the keys inside. When it is absent the
    // member keeps its default, an empty object rather than null. The product field below works
    // the same way.
    if (j.contains("bootdata")) {
        if (!j.at("bootdata").is_object()) throw ScenarioError(where + ".bootdata: expected an object");
        c.bootdata = j.at("bootdata");
    }
    c.mcuType = intField(j, "mcuType", 3, where);
    if (j.contains("product")) {
        if (!j.at("product").is_object()) throw ScenarioError(where + ".product: expected an object");
        c.product = j.at("product");
    }
    c.zantri = boolField(j, "zantri", true, where);
    c.imu = boolField(j, "imu", false, where);
    c.gmsl = boolField(j, "gmsl", false, where);
    if (j.contains("gmslMargin")) {
        const Json& m = j.at("gmslMargin");
        const std::string w = where + ".gmslMargin";
        if (!m.is_object()) throw ScenarioError(w + ": expected an object");
        checkKeys(m, {"forward", "reverse", "result"}, w);
        // Each fallback is the member's own default, so a scenario may change one number alone:
        // {"forward": 100} leaves reverse at 140 and result at 0.
        c.gmslMargin.forward = intField(m, "forward", c.gmslMargin.forward, w);
        c.gmslMargin.reverse = intField(m, "reverse", c.gmslMargin.reverse, w);
        c.gmslMargin.result = intField(m, "result", c.gmslMargin.result, w);
    }
    c.ospFlag = intField(j, "ospFlag", 0, where);
    c.blur = intField(j, "blur", 0, where);
    c.returnAtEnd = boolField(j, "returnAtEnd", false, where);
    c.bootloader = textField(j, "bootloader", "", where);
    // An empty text passes because it means that no boot loader is simulated; otherwise the
    // spelling must match exactly, including case.
    if (!c.bootloader.empty() && c.bootloader != "fx3" && c.bootloader != "fx3Programmer" &&
        c.bootloader != "sd3")
        throw ScenarioError(where + ".bootloader: expected fx3, fx3Programmer or sd3");
    if (c.blur < 0 || c.blur > 64) throw ScenarioError(where + ".blur: expected 0 to 64");
    // Assigned only when the key is there, so that the optional can tell a missing profile from
    // one given as an empty text.
    if (j.contains("ospProfileConfig")) c.ospProfileConfig = textField(j, "ospProfileConfig", "", where);
    if (j.contains("formats")) {
        const Json& fs = j.at("formats");
        if (!fs.is_array()) throw ScenarioError(where + ".formats: expected a list");
        int i = 0;
        for (const Json& f : fs) {
            const std::string w = where + ".formats[" + std::to_string(i) + "]";
            if (!f.is_object()) throw ScenarioError(w + ": expected an object");
            SimFormat sf;
            // The position in the list is the fallback index, so a list without explicit indexes
            // is numbered 0, 1, 2. An explicit mediatypeIdx does not shift the numbering of later
            // entries, because i counts positions.
            sf.mediatypeIdx = intField(f, "mediatypeIdx", i, w);
            sf.width = intField(f, "width", 0, w);
            sf.height = intField(f, "height", 0, w);
            sf.framerate = intField(f, "framerate", 30, w);
            if (!f.contains("format")) throw ScenarioError(w + ".format: required");
            const Json& pf = f.at("format");
            // The format may be a numeric code or a name that pixelFormatCode looks up. Any other
            // JSON type becomes -1, so that the single check below covers it together with
            // negative codes.
            sf.format = pf.is_number_integer() ? pf.get<int>()
                        : pf.is_string()       ? zv::media::pixelFormatCode(pf.get<std::string>())
                                               : -1;
            if (sf.format < 0) throw ScenarioError(w + ".format: unknown pixel format");
            // The fallback for width and height is 0, which fails here, so both are in effect
            // required. The rate has a usable fallback of 30.
            if (sf.width <= 0 || sf.height <= 0 || sf.framerate <= 0)
                throw ScenarioError(w + ": size and rate must be positive");
            c.formats.push_back(sf);
            ++i;
        }
    }
    if (j.contains("uvc")) c.uvc = parseProperties(j.at("uvc"), uvcPropertyNames(), false, where + ".uvc");
    if (j.contains("isp")) c.isp = parseProperties(j.at("isp"), ispPropertyNames(), true, where + ".isp");
    if (j.contains("registers")) {
        const Json& r = j.at("registers");
        const std::string w = where + ".registers";
        if (!r.is_object()) throw ScenarioError(w + ": expected an object");
        if (r.contains("ap1302")) {
            for (const auto& [k, v] : r.at("ap1302").items()) {
                if (!v.is_number_integer()) throw ScenarioError(w + ".ap1302." + k + ": expected an integer");
                // JSON numbers can't be written in hex but the text keys can, so "0x0002" and "2"
                // address the same register and the later one wins. The values must be plain
                // integers.
                c.ap1302Registers[parseIntText(k, w)] = v.get<int>();
            }
        }
        if (r.contains("sensor")) {
            for (const auto& [k, v] : r.at("sensor").items()) {
                if (!v.is_number_integer()) throw ScenarioError(w + ".sensor." + k + ": expected an integer");
                c.sensorRegisters[pairKey(k, w)] = v.get<int>();
            }
        }
        if (r.contains("generic")) {
            for (const auto& [k, v] : r.at("generic").items()) {
                if (!v.is_array()) throw ScenarioError(w + ".generic." + k + ": expected a list of bytes");
                std::vector<int> bytes;
                for (const Json& b : v) {
                    if (!b.is_number_integer())
                        throw ScenarioError(w + ".generic." + k + ": expected byte values");
                    // Keeps the low eight bits, so each stored element lies in 0 to 255: 0x1FF is
                    // stored as 0xFF and -1 as 255.
                    bytes.push_back(b.get<int>() & 0xFF);
                }
                c.genericRegisters[pairKey(k, w)] = bytes;
            }
        }
    }
    if (j.contains("presence")) {
        const Json& p = j.at("presence");
        c.presence.absentFrom = intField(p, "absentFrom", 0, where + ".presence");
        // Once a presence object is given, the fallback count is -1, not the 0 of the struct. So
        // {"absentFrom": 3} alone removes the camera from the third discovery call on for good.
        // Without absentFrom the camera stays present whatever the count is.
        c.presence.absentCount = intField(p, "absentCount", -1, where + ".presence");
    }
    if (j.contains("faults")) {
        for (const auto& [method, f] : j.at("faults").items()) {
            // Keyed by method name. The name itself isn't compared with any list here, while the
            // keys inside the fault are checked by fromJson.
            c.faults[method] = SimFault::fromJson(f, where + ".faults." + method);
        }
    }
    if (j.contains("grabScript")) {
        const Json& steps = j.at("grabScript");
        const std::string w = where + ".grabScript";
        if (!steps.is_array()) throw ScenarioError(w + ": expected a list");
        for (const Json& step : steps) {
            SimGrabStep g;
            // A bare integer is the short form of an object with only "code", and the text "none"
            // is the short form of {"none": true}. Steps keep their list order, which is the order
            // in which grabs use them.
            if (step.is_number_integer()) {
                g.code = step.get<int>();
            } else if (step.is_string() && step.get<std::string>() == "none") {
                g.noFrame = true;
            } else if (step.is_object()) {
                checkKeys(step, {"code", "delayMs", "none"}, w);
                g.code = intField(step, "code", 0, w);
                g.delayMs = intField(step, "delayMs", 0, w);
                g.noFrame = boolField(step, "none", false, w);
                if (g.delayMs < 0) throw ScenarioError(w + ".delayMs: must not be negative");
            } else {
                throw ScenarioError(w + ": expected a code, \"none\" or an object");
            }
            c.grabScript.push_back(g);
        }
    }
    return c;
}

// Gives the text as a JSON list of exactly 16 byte values. Shorter text is filled with zeros and
// longer text is cut: "LENS-M12-830" yields its 12 character codes and then four zeros. The cast
// to unsigned char keeps the values from turning negative.
Json lensBytes(const std::string& text) {
    Json bytes = Json::array();
    for (size_t i = 0; i < 16; ++i)
        bytes.push_back(i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
    return bytes;
}

}  // namespace

// The absence is a half-open window that starts at absentFrom. With absentFrom 3 and absentCount
// 2, calls 1 and 2 see the camera, 3 and 4 don't, and from call 5 (3 + 2) it is back.
bool SimPresence::presentAt(int discoveryCall) const {
    if (absentFrom <= 0 || discoveryCall < absentFrom) return true;
    // Has to come before the sum below: with -1 the window would end before it starts and the
    // camera would count as present.
    if (absentCount < 0) return false;
    return discoveryCall >= absentFrom + absentCount;
}

// Used both for the faults of one camera and for those of the whole scenario; only the where text
// differs.
SimFault SimFault::fromJson(const Json& j, const std::string& where) {
    if (!j.is_object()) throw ScenarioError(where + ": expected an object");
    checkKeys(
        j,
        {"result", "missing", "answer", "error", "delayMs", "hang", "completionResult", "completionError",
         "completionDelayMs", "noCompletion", "stallAtProgress", "times", "afterCalls"},
        where);
    SimFault f;
    // The optional fields are set only when their key exists, because 0 is a meaningful value:
    // "result": 0 is a scripted answer, while no "result" leaves the answer alone. The fallback
    // passed here is therefore never used.
    if (j.contains("result")) f.result = intField(j, "result", 0, where);
    f.missing = boolField(j, "missing", false, where);
    if (j.contains("answer")) f.answer = j.at("answer");
    if (j.contains("error")) {
        const Json& e = j.at("error");
        // A text is the short form that sets just the code. The object form can add a message and
        // details of any JSON shape, and its code falls back to SIMULATED_ERROR, so even an empty
        // object produces an error.
        if (e.is_string()) {
            f.errorCode = e.get<std::string>();
        } else if (e.is_object()) {
            f.errorCode = textField(e, "code", "SIMULATED_ERROR", where + ".error");
            f.errorMessage = textField(e, "message", "", where + ".error");
            if (e.contains("details")) f.errorDetails = e.at("details");
        } else {
            throw ScenarioError(where + ".error: expected a code text or an object");
        }
    }
    f.delayMs = intField(j, "delayMs", 0, where);
    f.hang = boolField(j, "hang", false, where);
    if (j.contains("completionResult")) f.completionResult = intField(j, "completionResult", 0, where);
    if (j.contains("completionError")) f.completionError = textField(j, "completionError", "", where);
    if (j.contains("completionDelayMs")) f.completionDelayMs = intField(j, "completionDelayMs", 0, where);
    f.noCompletion = boolField(j, "noCompletion", false, where);
    if (j.contains("stallAtProgress")) f.stallAtProgress = intField(j, "stallAtProgress", 0, where);
    f.times = intField(j, "times", -1, where);
    f.afterCalls = intField(j, "afterCalls", 0, where);
    if (f.afterCalls < 0) throw ScenarioError(where + ".afterCalls: must not be negative");
    if (f.delayMs < 0) throw ScenarioError(where + ".delayMs: must not be negative");
    return f;
}

// The order is the numbering: propertyId returns the index of a name and standardUvc uses the same
// numbers. Inserting a name in the middle would shift the later ids, so additions belong at the
// end. The static list is built once, on the first call, and the returned reference stays valid
// until the program exits.
const std::vector<std::string>& uvcPropertyNames() {
    static const std::vector<std::string> names{"brightness",  "contrast",     "hue",
                                                "saturation",  "sharpness",    "gamma",
                                                "colorEnable", "whiteBalance", "backlightCompensation",
                                                "gain",        "pan",          "tilt",
                                                "roll",        "zoom",         "exposure",
                                                "iris",        "focus"};
    return names;
}

// Bound to the numbers in standardIsp in the same way. The last five names, 22 to 26, can be used
// as keys of a custom property map even though the "standard" set leaves them out.
const std::vector<std::string>& ispPropertyNames() {
    static const std::vector<std::string> names{"brightness",
                                                "contrast",
                                                "saturation",
                                                "whiteBalanceMode",
                                                "whiteBalanceTemperature",
                                                "exposureMode",
                                                "exposureTime",
                                                "exposureMinTime",
                                                "exposureMaxTime",
                                                "exposureGain",
                                                "gamma",
                                                "sharpness",
                                                "backlightCompensation",
                                                "specialEffectMode",
                                                "denoise",
                                                "flipMode",
                                                "pan",
                                                "tilt",
                                                "zoom",
                                                "flickMode",
                                                "jpegQuality",
                                                "triggerMode",
                                                "ehdrMode",
                                                "ehdrExposureMinNumber",
                                                "ehdrExposureMaxNumber",
                                                "ehdrRatioMin",
                                                "ehdrRatioMax"};
    return names;
}

SimScenario SimScenario::fromJson(const Json& j) {
    try {
        // A ScenarioError is not a Json::exception, so it passes the handler below unchanged and
        // keeps its precise field path.
        return parseScenario(j);
    } catch (const Json::exception& e) {
        // A value the checks above let through (a number too large for its field, a key of the
        // wrong kind) still names the scenario, not a crash of the loader.
        throw ScenarioError(std::string("scenario: ") + e.what());
    }
}

SimScenario SimScenario::parseScenario(const Json& j) {
    if (!j.is_object()) throw ScenarioError("scenario: expected an object");
    checkKeys(j, {"sdkVersion", "timing", "faults", "cameras", "writeLog"}, "scenario");
    SimScenario s;
    s.writeLog = textField(j, "writeLog", "", "scenario");
    // The fallbacks here and in the timing block come from the freshly built s, so the header
    // stays the only place for the default values. A timing block with just "flashMs": 500 keeps
    // openMs at 50 and flashSteps at 20.
    s.sdkVersion = textField(j, "sdkVersion", s.sdkVersion, "scenario");
    if (j.contains("timing")) {
        const Json& t = j.at("timing");
        s.timing.openMs = intField(t, "openMs", s.timing.openMs, "timing");
        s.timing.flashMs = intField(t, "flashMs", s.timing.flashMs, "timing");
        s.timing.flashSteps = intField(t, "flashSteps", s.timing.flashSteps, "timing");
        s.timing.marginRunMs = intField(t, "marginRunMs", s.timing.marginRunMs, "timing");
        s.timing.reenumerateMs = intField(t, "reenumerateMs", s.timing.reenumerateMs, "timing");
        // Progress advances by 100/flashSteps, so at least one step is needed. The times may be 0.
        if (s.timing.flashSteps < 1 || s.timing.openMs < 0 || s.timing.flashMs < 0 ||
            s.timing.marginRunMs < 0 || s.timing.reenumerateMs < 0) {
            throw ScenarioError("timing: times must not be negative and flashSteps at least 1");
        }
    }
    if (j.contains("faults")) {
        for (const auto& [method, f] : j.at("faults").items())
            s.faults[method] = SimFault::fromJson(f, "faults." + method);
    }
    // An empty list and a missing key differ: "cameras": [] gives a scenario without cameras,
    // while leaving the key out gives the built-in ones. Only the cameras are taken from the
    // default, so the timing, faults and version read above still hold.
    if (j.contains("cameras")) {
        const Json& cs = j.at("cameras");
        if (!cs.is_array()) throw ScenarioError("cameras: expected a list");
        for (size_t i = 0; i < cs.size(); ++i)
            s.cameras.push_back(parseCamera(cs[i], "cameras[" + std::to_string(i) + "]"));
    } else {
        s.cameras = builtInDefault().cameras;
    }
    return s;
}

SimScenario SimScenario::fromFile(const std::string& path) {
    std::ifstream in(path);
    // Checked before parsing so that a missing or unreadable file is reported as such and not as
    // bad JSON.
    if (!in) throw ScenarioError("cannot read scenario file " + path);
    Json j;
    try {
        j = Json::parse(in);
    } catch (const Json::exception& e) {
        // Every error of the reader, not only syntax: a number such as 1E400 is out of range.
        throw ScenarioError("scenario file " + path + " is not valid JSON: " + e.what());
    }
    // Stands outside the try block: the text is valid JSON by now, so a later error is about its
    // content and names the field rather than the file.
    return fromJson(j);
}

SimScenario SimScenario::fromEnvironment() {
    const char* path = std::getenv("ZANTRISDK_SIM_CONFIG");
    // A variable that is set but empty counts as not set. A path that can't be read throws and
    // does not fall back to the built-in cameras.
    if (path != nullptr && *path != '\0') return fromFile(path);
    return builtInDefault();
}

// Makes six cameras. Two of them, usbCam and mipi, serve as templates: the others, except boot,
// are copies with some fields replaced. Since the list holds copies too, changing a variable after
// its push_back has no effect on the scenario.
SimScenario SimScenario::builtInDefault() {
    SimScenario s;
    // The argument order is index, width, height, rate and format code, the same as the members of
    // SimFormat.
    const auto fmt = [](int idx, int w, int h, int fps, int code) { return SimFormat{idx, w, h, fps, code}; };
    const std::vector<SimFormat> usbFormats{fmt(0, 1920, 1080, 60, 4), fmt(1, 1280, 720, 60, 4),
                                            fmt(2, 1920, 1080, 30, 1), fmt(3, 1280, 720, 60, 1),
                                            fmt(4, 640, 480, 60, 1)};
    const std::vector<SimFormat> mipiFormats{fmt(0, 3840, 2160, 30, 2), fmt(1, 1920, 1080, 60, 2),
                                             fmt(2, 1920, 1080, 60, 3)};

    SimCameraConfig usbCam;
    usbCam.name = "HZC-AR0234-C";
    usbCam.devicePath = "/dev/video0";
    usbCam.interfaceText = "USB";
    usbCam.usbSpeed = 3;
    usbCam.usbFirmwareVersion = "2.1.4";
    usbCam.sensorFirmwareVersion = "1.0.9";
    usbCam.kroaFirmwareVersion = "";
    usbCam.hardwareId = "vid_2560&pid_c1d4";
    usbCam.headerVersion = 2;
    usbCam.bootdata = Json{{"headerVersion", 2},
                           {"productName", "HZC-AR0234-C"},
                           {"sensorFuseId", "a1b2c3d4e5f60718"},
                           {"sensorType", 234},
                           {"serialNumber", "ZN234000117"}};
    usbCam.mcuType = 0;
    usbCam.product = Json{{"product_name", "HZC-AR0234"}, {"color_type", "C"}};
    usbCam.formats = usbFormats;
    usbCam.uvc = standardUvc();
    usbCam.isp = standardIsp(false);
    usbCam.ap1302Registers = {{0x0000, 0x0265}, {0x0002, 0x0203}};
    // The outer braces hold one map entry, whose key is the pair {0, 0x3000}. The generic register
    // below stores the same number as two bytes, high byte first: 0x0A56 becomes 0x0A, 0x56.
    usbCam.sensorRegisters = {{{0, 0x3000}, 0x0A56}};
    usbCam.genericRegisters = {{{0x10, 0x3000}, {0x0A, 0x56}}};
    s.cameras.push_back(usbCam);

    SimCameraConfig mipi;
    mipi.name = "AP1302-AR0830-C";
    mipi.devicePath = "/dev/video2";
    mipi.interfaceText = "MIPI_CSI2";
    mipi.usbSpeed = 5;
    mipi.kroaFirmwareVersion = "0.9.12";
    mipi.headerVersion = 3;
    mipi.bootdata = Json{{"headerVersion", 3},
                         {"contentOffset", 64},
                         {"sensorType", 830},
                         {"lensId", lensBytes("LENS-M12-830")},
                         {"sensorFuseId", "0f1e2d3c4b5a6978"},
                         {"moduleRevision", 2}};
    mipi.mcuType = 3;
    mipi.product = Json{{"product_name", "AP1302-AR0830"}, {"color_type", "C"}};
    mipi.formats = mipiFormats;
    // No UVC set is assigned, so the uvc map of this camera and of its gmsl copy stays empty.
    mipi.isp = standardIsp(false);
    mipi.ap1302Registers = {{0x0000, 0x0265}};
    mipi.sensorRegisters = {{{0, 0x3000}, 0x0830}};
    s.cameras.push_back(mipi);

    // Takes over interface, speed, header version, mcuType, ISP set and ap1302 registers from
    // mipi. A field added to mipi reaches this camera only if it is set above this line.
    SimCameraConfig gmsl = mipi;
    gmsl.name = "GM2-AR0233-C";
    gmsl.devicePath = "/dev/video4";
    gmsl.gmsl = true;
    gmsl.kroaFirmwareVersion = "1.2.0";
    gmsl.bootdata = Json{{"headerVersion", 3},
                         {"contentOffset", 64},
                         {"sensorType", 233},
                         {"lensId", "0x4c454e532d4732333300000000000000"},
                         {"sensorFuseId", "77aa55cc00ee1122"},
                         {"moduleRevision", 1}};
    gmsl.product = Json{{"product_name", "GM2-AR0233"}, {"color_type", "C"}};
    gmsl.formats = {fmt(0, 1920, 1080, 30, 2), fmt(1, 1280, 720, 60, 2)};
    gmsl.sensorRegisters = {{{0, 0x3000}, 0x0233}};
    s.cameras.push_back(gmsl);

    // Keeps the UVC set, sensor firmware version, speed and the ap1302 and generic registers of
    // usbCam. The bootdata is replaced as a whole, so the new object has to list all its keys
    // again.
    SimCameraConfig ehdr = usbCam;
    ehdr.name = "HZB-AR0822-C";
    ehdr.devicePath = "/dev/video6";
    ehdr.usbFirmwareVersion = "2.3.0";
    ehdr.kroaFirmwareVersion = "3.0.2";
    ehdr.hardwareId = "vid_2560&pid_c822";
    ehdr.bootdata = Json{{"headerVersion", 2},
                         {"productName", "HZB-AR0822-C"},
                         {"sensorFuseId", "c0ffee0822000001"},
                         {"sensorType", 822},
                         {"serialNumber", "ZN822000042"}};
    ehdr.mcuType = 1;
    ehdr.product = Json{{"product_name", "HZB-AR0822"}, {"color_type", "C"}};
    ehdr.formats = {fmt(0, 3840, 2160, 30, 4), fmt(1, 1920, 1080, 60, 4), fmt(2, 1920, 1080, 30, 1)};
    // The only built-in camera with the extended set, so it alone offers properties 22 to 26.
    ehdr.isp = standardIsp(true);
    ehdr.sensorRegisters = {{{0, 0x3000}, 0x0822}};
    s.cameras.push_back(ehdr);

    // Copied from usbCam and not from ehdr, so it has the standard ISP set and mcuType 0.
    SimCameraConfig imu = usbCam;
    imu.name = "KROB-AR0144-M";
    imu.devicePath = "/dev/video8";
    imu.usbFirmwareVersion = "1.4.2";
    imu.kroaFirmwareVersion = "1.1.7";
    imu.hardwareId = "vid_2560&pid_c144";
    imu.imu = true;
    imu.bootdata = Json{{"headerVersion", 2},
                        {"productName", "KROB-AR0144-M"},
                        {"sensorFuseId", "144144deadbeef01"},
                        {"sensorType", 144},
                        {"serialNumber", "ZN144000007"}};
    imu.product = Json{{"product_name", "KROB-AR0144"}, {"color_type", "M"}};
    imu.formats = {fmt(0, 1280, 800, 60, 1), fmt(1, 1280, 720, 60, 1), fmt(2, 640, 480, 120, 1)};
    imu.sensorRegisters = {{{0, 0x3000}, 0x0144}};
    s.cameras.push_back(imu);

    // Starts from a fresh config instead of a copy, so it has no formats, properties or registers,
    // its firmware versions are empty, and its bootdata and product are empty objects. Consumers
    // of the camera list must cope with such a bare entry.
    SimCameraConfig boot;
    boot.name = "UnknownBoot";
    boot.devicePath = "/dev/video10";
    boot.interfaceText = "USB";
    boot.usbSpeed = 2;
    boot.hardwareId = "vid_04b4&pid_00f3";
    boot.headerVersion = -1;
    boot.mcuType = 2;
    s.cameras.push_back(boot);
    return s;
}

}  // namespace zantrisim
