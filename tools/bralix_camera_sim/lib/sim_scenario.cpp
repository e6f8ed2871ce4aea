/*
 * Turns a scenario's JSON text into UDP settings, cameras, faults and event stream scripts on a
 * simulation. The work runs in two passes: the whole text is first checked and converted into
 * CameraPlan values and a list of replies, and only then are the simulation's setters called. The
 * small readers share one convention: a missing key yields a fallback, while a present key of the
 * wrong type throws an error that carries the key's path. applyScenario catches these errors at
 * the top and reports them as a false result with a message, so an error in the first pass leaves
 * the simulation as it was.
 */
#include "sim_scenario.h"

#include <stdexcept>

#include <QHostAddress>

#include <nlohmann/json.hpp>

#include "bralix_camera_sim.h"

namespace bralixsim {

using Json = nlohmann::ordered_json;

namespace {

// Deriving from std::runtime_error lets the single std::exception handler in applyScenario deal
// with these and with errors thrown by the JSON library.
struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Produces messages such as "cameras[0].httpPort: must be an integer". Being noreturn, it may end
// a function that otherwise returns a value, as endlessHead does.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw ScenarioError(where + ": " + what);
}

// Refuses misspelt keys instead of silently falling back to a default. It also establishes that
// obj is an object, which the readers below rely on, so call it before reading any key. Missing
// keys are not reported here.
void checkKeys(const Json& obj, std::initializer_list<const char*> allowed, const std::string& where) {
    if (!obj.is_object()) fail(where, "must be an object");
    for (const auto& item : obj.items()) {
        bool known = false;
        for (const char* key : allowed) known = known || item.key() == key;
        if (!known) fail(where + "." + item.key(), "unknown key");
    }
}

// The contains test has to come first, since operator[] on a const JSON object must not be used
// with a missing key. A present null is an error, not a request for the fallback, and so is 30.0,
// which the library holds as a floating-point number.
int integer(const Json& obj, const char* key, const std::string& where, int fallback) {
    if (!obj.contains(key)) return fallback;
    if (!obj[key].is_number_integer()) fail(where + "." + key, "must be an integer");
    return obj[key].get<int>();
}

bool boolean(const Json& obj, const char* key, const std::string& where, bool fallback) {
    if (!obj.contains(key)) return fallback;
    if (!obj[key].is_boolean()) fail(where + "." + key, "must be true or false");
    return obj[key].get<bool>();
}

QString text(const Json& obj, const char* key, const std::string& where, const QString& fallback) {
    if (!obj.contains(key)) return fallback;
    if (!obj[key].is_string()) fail(where + "." + key, "must be a text");
    return QString::fromStdString(obj[key].get<std::string>());
}

std::optional<QString> optionalText(const Json& obj, const char* key, const std::string& where) {
    // Null has to be caught here because text() would reject it; for these keys null and absence
    // mean the same.
    if (!obj.contains(key) || obj[key].is_null()) return std::nullopt;
    return text(obj, key, where, {});
}

quint16 port(const Json& obj, const char* key, const std::string& where, quint16 fallback) {
    const int p = integer(obj, key, where, fallback);
    // The range is tested while the value is still an int: narrowed first, 70000 would wrap to
    // 4464 and pass as a valid port.
    if (p < 0 || p > 65535) fail(where + "." + key, "must be a port number (0 = a free port)");
    return quint16(p);
}

// Hands the address back unchanged so that the check can wrap a value inside an expression.
QString loopback(const QString& address, const std::string& where) {
    if (!isLoopbackAddress(address))
        fail(where, "must be an address in 127.0.0.0/8, not " + address.toStdString());
    return address;
}

// Bytes of a text, or the compact JSON of any other value.
QByteArray bytesOf(const Json& value) {
    // The text "hello" gives five bytes without quotes, while {"a": 1} gives {"a":1}. Keys stay in
    // the order of the scenario because Json is the ordered variant.
    return value.is_string() ? QByteArray::fromStdString(value.get<std::string>())
                             : QByteArray::fromStdString(value.dump());
}

StreamFormat format(const Json& j, const std::string& where) {
    checkKeys(j, {"format", "width", "height", "framerate"}, where);
    return {text(j, "format", where, "NV12"), integer(j, "width", where, 0), integer(j, "height", where, 0),
            integer(j, "framerate", where, 30)};
}

// Only the id is mandatory, and the name falls back to it. Fields read with their own current
// value as the fallback take their defaults from ModelRecord, so those are defined in one place.
ModelRecord model(const Json& j, const std::string& where) {
    checkKeys(j,
              {"id", "name", "type", "source", "status", "support_level", "can_load", "loaded", "adapter",
               "pipeline_supported", "metadata_supported", "metadata_type", "validation_errors"},
              where);
    ModelRecord m;
    m.id = text(j, "id", where, {});
    if (m.id.isEmpty()) fail(where + ".id", "is required");
    m.name = text(j, "name", where, m.id);
    m.type = text(j, "type", where, "detection");
    m.source = text(j, "source", where, m.source);
    m.status = text(j, "status", where, m.status);
    m.supportLevel = text(j, "support_level", where, m.supportLevel);
    m.canLoad = boolean(j, "can_load", where, true);
    m.loaded = boolean(j, "loaded", where, false);
    // Left unset when absent or null; unlike type, neither this nor metadataType receives a
    // default text.
    m.adapter = optionalText(j, "adapter", where);
    m.pipelineSupported = boolean(j, "pipeline_supported", where, true);
    m.metadataSupported = boolean(j, "metadata_supported", where, true);
    m.metadataType = optionalText(j, "metadata_type", where);
    if (j.contains("validation_errors")) {
        const Json& list = j["validation_errors"];
        if (!list.is_array()) fail(where + ".validation_errors", "must be a list");
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string w = where + ".validation_errors[" + std::to_string(i) + "]";
            checkKeys(list[i], {"code", "message"}, w);
            m.validationErrors.append({text(list[i], "code", w, {}), text(list[i], "message", w, {})});
        }
    }
    return m;
}

// "line" or "lines"; absent: none.
EndlessHead endlessHead(const Json& j, const char* key, const std::string& where) {
    if (!j.contains(key)) return EndlessHead::none;
    const QString kind = text(j, key, where, {});
    if (kind == "line") return EndlessHead::line;
    if (kind == "lines") return EndlessHead::lines;
    // An empty text ends up here too; only leaving the key out means none.
    fail(where + "." + key, "must be \"line\" or \"lines\"");
}

// Status, body, raw and floodBytes are filled in only when their key is present, because being set
// at all is what selects that kind of fault. Giving them a default value would turn a plain delay
// into a replaced answer.
HttpFault fault(const Json& j, const std::string& where) {
    checkKeys(j,
              {"status", "body", "contentType", "raw", "delayMs", "hang", "close", "times", "afterCalls",
               "floodBytes", "floodUnannounced", "nestDepth", "endlessHead"},
              where);
    HttpFault f;
    if (j.contains("status")) f.status = integer(j, "status", where, 500);
    if (j.contains("body")) f.body = bytesOf(j["body"]);
    f.contentType = text(j, "contentType", where, "application/json").toUtf8();
    if (j.contains("raw")) f.raw = text(j, "raw", where, {}).toUtf8();
    f.delayMs = integer(j, "delayMs", where, 0);
    f.hang = boolean(j, "hang", where, false);
    f.close = boolean(j, "close", where, false);
    f.times = integer(j, "times", where, -1);
    f.afterCalls = integer(j, "afterCalls", where, 0);
    if (j.contains("floodBytes")) {
        // Read as 64 bits instead of through integer(), so that a count such as 3000000000, which
        // is beyond the range of int, is kept intact.
        if (!j["floodBytes"].is_number_integer() || j["floodBytes"].get<qint64>() < 0)
            fail(where + ".floodBytes", "must be a byte count");
        f.floodBytes = j["floodBytes"].get<qint64>();
    }
    f.floodUnannounced = boolean(j, "floodUnannounced", where, false);
    f.nestDepth = integer(j, "nestDepth", where, 0);
    f.endlessHead = endlessHead(j, "endlessHead", where);
    return f;
}

// Accepts three forms: a bare preset name, an object naming a preset with an optional
// metadataType, or an object listing its own steps.
SseScript sseScript(const Json& j, const std::string& where) {
    if (j.is_string()) {
        const auto preset = sseScriptPreset(QString::fromStdString(j.get<std::string>()));
        if (!preset) fail(where, "unknown preset " + j.get<std::string>());
        return *preset;
    }
    checkKeys(j, {"preset", "metadataType", "steps", "close"}, where);
    if (j.contains("preset")) {
        const auto preset =
            sseScriptPreset(text(j, "preset", where, {}), text(j, "metadataType", where, "detection"));
        if (!preset) fail(where + ".preset", "unknown preset");
        // A preset wins over the rest of the object: "steps" and "close" beside it pass the key
        // check but have no effect.
        return *preset;
    }
    SseScript script;
    script.closeAtEnd = boolean(j, "close", where, true);
    // The list is required once no preset is named, though it may be empty, which gives a script
    // without steps.
    if (!j.contains("steps") || !j["steps"].is_array()) fail(where + ".steps", "must be a list");
    for (size_t i = 0; i < j["steps"].size(); ++i) {
        const std::string w = where + ".steps[" + std::to_string(i) + "]";
        checkKeys(j["steps"][i], {"bytes", "delayMs"}, w);
        script.steps.append(
            {text(j["steps"][i], "bytes", w, {}).toUtf8(), integer(j["steps"][i], "delayMs", w, 0)});
    }
    return script;
}

// One camera's part of the first pass. Faults and scripts are kept beside the config because they
// are applied to the SimCamera, which does not exist until addCamera has returned it.
struct CameraPlan {
    CameraConfig config;
    QList<QPair<QString, HttpFault>> faults;
    QList<SseScript> scripts;
};

QString offsetAddress(const QString& first, int offset, const std::string& where) {
    loopback(first, where);
    return loopback(QHostAddress(QHostAddress(first).toIPv4Address() + quint32(offset)).toString(), where);
}

// Starts from defaultCameraState and lets the scenario override it key by key, so an empty object
// gives a complete default camera. Formats, codecs and models replace the default lists, whereas
// settings are merged into them. The lists are read before the selected format and codec, whose
// fallbacks depend on them.
CameraPlan camera(const Json& j, int index, const ScenarioDefaults& defaults, const std::string& where) {
    checkKeys(j,
              {"address",
               "httpPort",
               "rtspPort",
               "deviceName",
               "mac",
               "initialized",
               "discoverable",
               "formats",
               "codecs",
               "selectedFormat",
               "selectedCodec",
               "running",
               "settings",
               "models",
               "profileConfig",
               "ospProfile",
               "ospFlag",
               "clampWrites",
               "acceptInvalidPackages",
               "rtspHostLocalhost",
               "rtspUrlHost",
               "startNeverRuns",
               "startWithoutUrl",
               "stopKeepsRunning",
               "sseIntervalMs",
               "rtspRefused",
               "rtspStallAfterFrames",
               "rtspDescribeDelayMs",
               "rtspEndlessHead",
               "faults",
               "sse"},
              where);
    CameraPlan plan;
    CameraConfig& c = plan.config;
    // The offset is the camera's position in the list, not a count of the cameras without an
    // address: the third camera gets the first address plus 2 even if the two before it name their
    // own.
    c.address = j.contains("address") ? loopback(text(j, "address", where, {}), where + ".address")
                                      : offsetAddress(defaults.firstAddress, index, where + ".address");
    c.httpPort = port(j, "httpPort", where, defaults.httpPort);
    c.rtspPort = port(j, "rtspPort", where, defaults.rtspPort);
    CameraState& s = c.state;
    // Indexes start at 0 but names at 1, so the first camera is "Bralix Sim 1".
    s = defaultCameraState(index + 1);
    s.deviceName = text(j, "deviceName", where, s.deviceName);
    if (s.deviceName.isEmpty()) fail(where + ".deviceName", "must not be empty");
    s.mac = text(j, "mac", where, {});
    s.initialized = boolean(j, "initialized", where, s.initialized);
    s.discoverable = boolean(j, "discoverable", where, s.discoverable);
    if (j.contains("formats")) {
        if (!j["formats"].is_array()) fail(where + ".formats", "must be a list");
        s.formats.clear();
        for (size_t i = 0; i < j["formats"].size(); ++i) {
            s.formats << format(j["formats"][i], where + ".formats[" + std::to_string(i) + "]");
        }
        // The default selection may not be in the new list, so it moves to the first entry.
        // value(0) also copes with an empty list, giving a blank format where first() would be
        // invalid.
        s.selectedFormat = s.formats.value(0);
    }
    if (j.contains("codecs")) {
        if (!j["codecs"].is_array()) fail(where + ".codecs", "must be a list");
        s.codecs.clear();
        for (size_t i = 0; i < j["codecs"].size(); ++i) {
            const std::string w = where + ".codecs[" + std::to_string(i) + "]";
            checkKeys(j["codecs"][i], {"name", "description", "available"}, w);
            s.codecs.append({text(j["codecs"][i], "name", w, {}), text(j["codecs"][i], "description", w, {}),
                             boolean(j["codecs"][i], "available", w, true)});
        }
        // Same rule as for formats, with the empty list handled explicitly because first() needs
        // an element.
        s.selectedCodec = s.codecs.isEmpty() ? QString() : s.codecs.first().name;
    }
    // An explicit selection overrides the one derived from the list. Neither it nor selectedCodec
    // is compared with the lists, so a scenario can select something the camera does not offer.
    if (j.contains("selectedFormat"))
        s.selectedFormat = format(j["selectedFormat"], where + ".selectedFormat");
    s.selectedCodec = text(j, "selectedCodec", where, s.selectedCodec);
    s.running = boolean(j, "running", where, s.running);
    if (j.contains("settings")) {
        const Json& settings = j["settings"];
        if (!settings.is_object()) fail(where + ".settings", "must be an object");
        for (const auto& item : settings.items()) {
            const std::string w = where + ".settings." + item.key();
            checkKeys(item.value(), {"id", "supported", "min", "max", "step", "default", "value"}, w);
            const QString name = QString::fromStdString(item.key());
            // Points into s.settings and stays usable below because the append happens only when
            // nothing was found.
            ImageSetting* existing = s.setting(name);
            // Works on a copy that starts from the existing setting, so keys the scenario leaves
            // out keep their values. A new name gets the list size as its id; the defaults occupy
            // 0 to 26, so the first addition becomes 27.
            ImageSetting setting = existing ? *existing : ImageSetting{int(s.settings.size()), name};
            const Json& v = item.value();
            setting.id = integer(v, "id", w, setting.id);
            setting.supported = boolean(v, "supported", w, setting.supported);
            setting.min = integer(v, "min", w, setting.min);
            setting.max = integer(v, "max", w, setting.max);
            setting.step = integer(v, "step", w, setting.step);
            setting.defaultValue = integer(v, "default", w, setting.defaultValue);
            // A changed default carries the value along unless "value" is given: {"default": 70}
            // on contrast sets both to 70, while {"max": 80} leaves the value at 50.
            setting.value = integer(
                v, "value", w, existing && !v.contains("default") ? setting.value : setting.defaultValue);
            // Tested on the merged result, so giving only "min" is still compared with the default
            // max. Equal bounds pass.
            if (setting.min > setting.max) fail(w, "min must not exceed max");
            if (existing) {
                *existing = setting;
            } else {
                s.settings.append(setting);
            }
        }
    }
    if (j.contains("models")) {
        if (!j["models"].is_array()) fail(where + ".models", "must be a list");
        // Cleared even for an empty list, which is how a scenario describes a camera without
        // models.
        s.models.clear();
        for (size_t i = 0; i < j["models"].size(); ++i) {
            s.models << model(j["models"][i], where + ".models[" + std::to_string(i) + "]");
        }
    }
    if (j.contains("profileConfig")) {
        if (!j["profileConfig"].is_object()) fail(where + ".profileConfig", "must be an object");
        // An empty object is stored as the two bytes {}, which differs from the empty array that
        // stands for no profile.
        s.profileConfig = bytesOf(j["profileConfig"]);
    }
    if (j.contains("ospProfile")) {
        if (!j["ospProfile"].is_object()) fail(where + ".ospProfile", "must be an object");
        s.ospProfile = bytesOf(j["ospProfile"]);
    }
    s.ospFlag = text(j, "ospFlag", where, s.ospFlag);
    // Checks the final value, whether it came from the scenario or from the default, against the
    // exact spellings; case matters.
    if (!QStringList{"disabled", "enabled", "enabled_and_save"}.contains(s.ospFlag)) {
        fail(where + ".ospFlag", "must be disabled, enabled or enabled_and_save");
    }
    s.clampWrites = boolean(j, "clampWrites", where, false);
    s.acceptInvalidPackages = boolean(j, "acceptInvalidPackages", where, false);
    s.rtspHostLocalhost = boolean(j, "rtspHostLocalhost", where, false);
    s.rtspUrlHost = text(j, "rtspUrlHost", where, {});
    s.startNeverRuns = boolean(j, "startNeverRuns", where, false);
    s.startWithoutUrl = boolean(j, "startWithoutUrl", where, false);
    s.stopKeepsRunning = boolean(j, "stopKeepsRunning", where, false);
    s.sseIntervalMs = integer(j, "sseIntervalMs", where, s.sseIntervalMs);
    if (s.sseIntervalMs < 1) fail(where + ".sseIntervalMs", "must be at least 1");
    s.rtspRefused = boolean(j, "rtspRefused", where, false);
    s.rtspStallAfterFrames = integer(j, "rtspStallAfterFrames", where, -1);
    // -1 is the one negative value with a meaning; 0 is accepted as a frame count.
    if (s.rtspStallAfterFrames < -1) fail(where + ".rtspStallAfterFrames", "must be -1 (never) or more");
    s.rtspDescribeDelayMs = integer(j, "rtspDescribeDelayMs", where, 0);
    if (s.rtspDescribeDelayMs < 0) fail(where + ".rtspDescribeDelayMs", "must not be negative");
    s.rtspEndlessHead = endlessHead(j, "rtspEndlessHead", where);
    if (j.contains("faults")) {
        if (!j["faults"].is_object()) fail(where + ".faults", "must be an object");
        const QStringList routes = routeKeys();
        for (const auto& item : j["faults"].items()) {
            const QString route = QString::fromStdString(item.key());
            // "*" is let through separately because it is not looked up among the route keys.
            // Refusing other names exposes a mistyped route, which would otherwise be a fault that
            // never applies.
            if (route != "*" && !routes.contains(route))
                fail(where + ".faults." + item.key(), "unknown route");
            plan.faults.append({route, fault(item.value(), where + ".faults." + item.key())});
        }
    }
    if (j.contains("sse")) {
        if (!j["sse"].is_array()) fail(where + ".sse", "must be a list");
        // List order is kept through to queueSseScript, and so decides which script is queued
        // first.
        for (size_t i = 0; i < j["sse"].size(); ++i) {
            plan.scripts << sseScript(j["sse"][i], where + ".sse[" + std::to_string(i) + "]");
        }
    }
    return plan;
}

}  // namespace

// The UDP address and port are settled by precedence: a value in defaults beats the scenario,
// which beats the initial value. An error in the scenario's own value is still reported even when
// defaults would override it.
bool applyScenario(BralixCameraSim& sim, const QByteArray& json, const ScenarioDefaults& defaults,
                   QString* error) {
    try {
        // Blank text is replaced by an empty object because it would not parse. The final false
        // turns off parser exceptions, so bad syntax yields a discarded value and the short
        // message below.
        const Json root = json.trimmed().isEmpty()
                              ? Json::object()
                              : Json::parse(json.constData(), json.constData() + json.size(), nullptr, false);
        if (root.is_discarded()) fail("scenario", "is not valid JSON");
        checkKeys(root, {"udp", "cameras"}, "scenario");

        QString udpAddress = sim.udpAddress();
        quint16 udpPort = 9999;
        bool onePerCamera = true;
        QList<Json> replies;
        if (root.contains("udp")) {
            const Json& udp = root["udp"];
            checkKeys(udp, {"address", "port", "onePerCamera", "replies"}, "udp");
            udpAddress = loopback(text(udp, "address", "udp", udpAddress), "udp.address");
            udpPort = port(udp, "port", "udp", udpPort);
            onePerCamera = boolean(udp, "onePerCamera", "udp", true);
            if (udp.contains("replies")) {
                if (!udp["replies"].is_array()) fail("udp.replies", "must be a list");
                for (size_t i = 0; i < udp["replies"].size(); ++i) {
                    const Json& r = udp["replies"][i];
                    const std::string w = "udp.replies[" + std::to_string(i) + "]";
                    if (r.is_string()) {
                        // Preset names are checked now, so that an unknown one stops the scenario
                        // before any camera is added.
                        if (!BralixCameraSim::udpReplyPresetNames().contains(
                                QString::fromStdString(r.get<std::string>()))) {
                            fail(w, "unknown preset " + r.get<std::string>());
                        }
                    } else if (r.is_array()) {
                        // An empty list passes and is later queued as a reply with no datagrams.
                        for (const Json& d : r) {
                            if (!d.is_string()) fail(w, "datagrams must be texts");
                        }
                    } else {
                        fail(w, "must be a preset name or a list of datagram texts");
                    }
                    // Kept as JSON until the second pass, which can read the texts without further
                    // checks because their types have been verified here.
                    replies << r;
                }
            }
        }
        if (defaults.udpAddress) udpAddress = loopback(*defaults.udpAddress, "udp address");
        if (defaults.udpPort) udpPort = *defaults.udpPort;

        QList<CameraPlan> plans;
        if (root.contains("cameras")) {
            // Only a missing "cameras" key brings in the default cameras; an empty list is taken
            // literally and adds none.
            if (!root["cameras"].is_array()) fail("cameras", "must be a list");
            for (size_t i = 0; i < root["cameras"].size(); ++i) {
                plans << camera(root["cameras"][i], int(i), defaults, "cameras[" + std::to_string(i) + "]");
            }
        } else {
            if (defaults.cameras < 1 || defaults.cameras > 250) fail("cameras", "between 1 and 250 cameras");
            for (int i = 0; i < defaults.cameras; ++i) {
                // Default cameras go through the same function with an empty object, so they get
                // the same addressing, ports and checks as listed ones.
                plans << camera(Json::object(), i, defaults, "cameras[" + std::to_string(i) + "]");
            }
        }

        // The second pass starts here. Everything above only reads from the simulation, so keep
        // any new check that can fail before this line.
        sim.setUdpEndpoint(udpAddress, udpPort);
        sim.setUdpOnePerCamera(onePerCamera);
        for (const CameraPlan& plan : plans) {
            SimCamera* c = sim.addCamera(plan.config, error);
            if (!c) return false;
            // Faults and scripts need the camera that addCamera returned, hence the order within
            // the loop.
            for (const auto& [route, f] : plan.faults) c->setFault(route, f);
            for (const SseScript& script : plan.scripts) c->queueSseScript(script);
        }
        for (const Json& r : replies) {
            if (r.is_string()) {
                sim.queueUdpReplyPreset(QString::fromStdString(r.get<std::string>()));
            } else {
                QList<QByteArray> datagrams;
                // The conversion goes by the string's length, so a datagram containing zero bytes
                // is not cut short.
                for (const Json& d : r) datagrams << QByteArray::fromStdString(d.get<std::string>());
                sim.queueUdpReply(datagrams);
            }
        }
        return true;
    } catch (const std::exception& e) {
        // The caller may pass a null error pointer and rely on the return value alone.
        if (error) *error = QString::fromStdString(e.what());
        return false;
    }
}

}  // namespace bralixsim
