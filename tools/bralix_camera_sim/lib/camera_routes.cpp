/*
 * Answers a simulated camera's HTTP requests from its CameraState, as JSON. A request runs in two
 * steps: matchRoute turns method and path segments into a key and parameters using the kRoutes
 * table, then runRoute compares that key, checks the body and reads or changes the state. Handlers
 * check all input before they write, so a refused request leaves the camera's state as it was. The
 * state is what links requests: a start, a model load or a profile upload shows in the answers to
 * later ones. Settings, profiles and uploads share the helpers in the unnamed namespace.
 */
#include "camera_routes.h"

#include <algorithm>

#include <QDateTime>

#include <nlohmann/json.hpp>

#include "http_connection.h"
#include "inference_events.h"
#include "model_package.h"
#include "sim_camera.h"

namespace bralixsim {

using Json = nlohmann::ordered_json;

namespace {

// One supported request. A path segment that begins with '{' takes any text and is captured as a
// parameter; the others must match exactly. Method and path joined by a space form the key that
// runRoute compares with literal strings, so an entry changed only here ends in its final 404.
struct Route {
    const char* method;
    const char* path;
};

// Fixed order: the order of routeKeys().
constexpr Route kRoutes[] = {
    {"GET", "/system/status"},
    {"GET", "/stream/codecs"},
    {"GET", "/stream/formats"},
    {"GET", "/stream/status"},
    {"POST", "/stream/start"},
    {"POST", "/stream/stop"},
    {"PUT", "/stream/format"},
    {"PUT", "/stream/codec"},
    {"GET", "/ai/models"},
    {"POST", "/ai/models/{id}/load"},
    {"POST", "/ai/models/upload"},
    {"GET", "/ai/inference/stream"},
    {"GET", "/image/settings/{name}"},
    {"PUT", "/image/settings/{name}"},
    {"GET", "/image/settings/{name}/range"},
    {"POST", "/image/settings/reset"},
    {"GET", "/image/current-gain"},
    {"GET", "/image/current-exposure"},
    {"PUT", "/profile/config"},
    {"POST", "/profile/activate/image-processing"},
    {"GET", "/profile/osp/config"},
    {"GET", "/profile/osp/flag"},
    {"PUT", "/profile/osp/flag"},
};

// Profile keys of the image settings, in the order a profile record writes them.
constexpr std::pair<const char*, const char*> kProfileKeys[] = {
    {"BacklightCompensation", "backlight_compensation"},
    {"Brightness", "brightness"},
    {"Contrast", "contrast"},
    {"Denoise", "denoise"},
    {"ExposureGain", "exposure_gain"},
    {"ExposureMaxTime", "exposure_max_time"},
    {"ExposureMinTime", "exposure_min_time"},
    {"ExposureMode", "exposure_mode"},
    {"ExposureTime", "exposure_time"},
    {"FlickMode", "flick_mode"},
    {"FlipMode", "flip_mode"},
    {"Gamma", "gamma"},
    {"JpegQual", "jpeg_quality"},
    {"Pan", "pan"},
    {"Saturation", "saturation"},
    {"Sharpness", "sharpness"},
    {"SpecialEffectMode", "special_effect_mode"},
    {"Tilt", "tilt"},
    {"WhiteBalanceMode", "whitebalance_mode"},
    {"WhiteBalanceTemperature", "whitebalance_temperature"},
    {"Zoom", "zoom"},
    {"eHDRMode", "ehdr_mode"},
    {"eHDRExposureMinNumber", "ehdr_exposure_min_number"},
    {"eHDRExposureMaxNumber", "ehdr_exposure_max_number"},
    {"eHDRRatioMin", "ehdr_ratio_min"},
    {"eHDRRatioMax", "ehdr_ratio_max"},
};

// Written with the value 0 under UVCProfiles. No setting is looked up for these, and activating a
// profile reads only ISPProfiles, so they never carry camera values.
constexpr const char* kUvcProfileKeys[] = {"BacklightCompensation",
                                           "Brightness",
                                           "Contrast",
                                           "ExposureGain",
                                           "ExposureMode",
                                           "ExposureTime",
                                           "Gamma",
                                           "Pan",
                                           "Saturation",
                                           "Sharpness",
                                           "Tilt",
                                           "WhiteBalanceMode",
                                           "WhiteBalanceTemperature",
                                           "Zoom"};

// The accepted flag words, compared case-sensitively. "enabled_and_save" is also tested by name
// where the flag is set, to store a profile.
const QStringList kOspFlags = {"disabled", "enabled", "enabled_and_save"};

// JSON text must be UTF-8, which toStdString produces from the QString.
std::string str(const QString& s) { return s.toStdString(); }
// dump() without an indent gives compact JSON. Json is the ordered variant, so keys come out in
// the order the code inserted them.
QByteArray routeJsonBytes(const Json& j) { return QByteArray::fromStdString(j.dump()); }
RouteAnswer ok(const Json& j) { return {200, routeJsonBytes(j)}; }
// Success with nothing to report still sends the two bytes {}, so a client can parse each
// successful reply of this kind as JSON.
RouteAnswer empty() { return ok(Json::object()); }
RouteAnswer refuse(int status, const QString& message) { return {status, errorBody(message)}; }

// The last argument turns parse exceptions off: a malformed or empty body gives a discarded value
// instead. That value is neither object, string nor number, so the callers' type checks refuse it
// without a separate parse check.
Json parseBody(const QByteArray& body) {
    return Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

// A camera may lack a setting; the fallback then stands in for its value. isAuto relies on the
// default 0, which it treats as not automatic.
int settingValue(const CameraState& s, const char* name, int fallback = 0) {
    const ImageSetting* setting = s.setting(name);
    return setting ? setting->value : fallback;
}

// Which settings the automatic modes drive. A mode setting reports its own mode.
bool isAuto(const CameraState& s, const QString& name) {
    // Worked example: with exposure_mode 2, exposure_mode and exposure_gain report automatic but
    // exposure_time does not; with 1, all three do. A camera without the mode setting reads as 0,
    // so nothing it would drive is automatic.
    const int exposureMode = settingValue(s, "exposure_mode");
    const int whiteBalanceMode = settingValue(s, "whitebalance_mode");
    if (name == "exposure_mode") return exposureMode != 0;
    if (name == "exposure_time") return exposureMode == 1;
    if (name == "exposure_gain") return exposureMode == 1 || exposureMode == 2;
    if (name == "whitebalance_mode") return whiteBalanceMode != 0;
    if (name == "whitebalance_temperature") return whiteBalanceMode == 1;
    return false;
}

// An unsupported setting still reports its value, but has no is_auto key at all, rather than a
// false one.
Json settingJson(const CameraState& s, const ImageSetting& setting) {
    Json j = Json::object();
    j["id"] = setting.id;
    j["name"] = str(setting.name);
    j["supported"] = setting.supported;
    j["value"] = setting.value;
    if (setting.supported) j["is_auto"] = isAuto(s, setting.name);
    return j;
}

// The limits are left out for an unsupported setting, so a client has to look at "supported"
// before it reads min or max.
Json rangeJson(const ImageSetting& setting) {
    Json j = Json::object();
    j["name"] = str(setting.name);
    j["supported"] = setting.supported;
    if (setting.supported) {
        j["min"] = setting.min;
        j["max"] = setting.max;
        j["step"] = setting.step;
        j["default"] = setting.defaultValue;
    }
    return j;
}

// An unset text becomes an explicit null, which keeps the key in the reply.
Json optionalText(const std::optional<QString>& s) { return s ? Json(str(*s)) : Json(nullptr); }

// The same record shape serves the model list, the load reply and the upload reply, so a change
// here reaches all three. validation_errors is always an array, empty for a model without errors.
Json modelJson(const ModelRecord& m) {
    Json errors = Json::array();
    for (const ValidationError& e : m.validationErrors) {
        Json item = Json::object();
        // An error without a code carries only its message; the key is dropped rather than sent as
        // an empty text.
        if (!e.code.isEmpty()) item["code"] = str(e.code);
        item["message"] = str(e.message);
        errors.push_back(item);
    }
    Json j = Json::object();
    j["id"] = str(m.id);
    j["name"] = str(m.name);
    j["type"] = str(m.type);
    j["source"] = str(m.source);
    j["status"] = str(m.status);
    j["support_level"] = str(m.supportLevel);
    j["can_load"] = m.canLoad;
    j["loaded"] = m.loaded;
    j["adapter"] = optionalText(m.adapter);
    j["pipeline_supported"] = m.pipelineSupported;
    j["metadata_supported"] = m.metadataSupported;
    j["metadata_type"] = optionalText(m.metadataType);
    j["validation_errors"] = errors;
    return j;
}

// The on-sensor profile as the camera would save it now: its format and current settings.
Json profileFromSettings(const CameraState& s) {
    // Takes the selected format as it stands, whether or not the stream is running.
    Json camera = Json::object();
    camera["Framerate"] = s.selectedFormat.framerate;
    camera["Height"] = s.selectedFormat.height;
    camera["PixelFormat"] = str(s.selectedFormat.format.toUpper());
    camera["Width"] = s.selectedFormat.width;
    Json isp = Json::object();
    for (const auto& [key, name] : kProfileKeys) {
        const ImageSetting* setting = s.setting(name);
        // Every profile key is written, so the record has the same keys on every camera; a setting
        // the camera lacks or does not support becomes 0.
        isp[key] = setting && setting->supported ? setting->value : 0;
    }
    Json uvc = Json::object();
    for (const char* key : kUvcProfileKeys) uvc[key] = 0;
    Json j = Json::object();
    j["CameraProfile"] = camera;
    j["ControlMode"] = "ISP";
    // Taken at the moment of the call, so two profiles built from the same settings can still
    // differ in this field.
    j["GenerateDate"] = str(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    j["ProductName"] = str(s.deviceName);
    j["ProfileName"] = "On-sensor profile";
    j["ProfileVersion"] = "2";
    j["ISPProfiles"] = isp;
    j["UVCProfiles"] = uvc;
    return j;
}

// Gives a format only when all four fields are present with the right type; it does not ask
// whether the camera offers it, which is checkFormat's part. nullopt covers an unparsable body
// too.
std::optional<StreamFormat> formatFromBody(const Json& body) {
    if (!body.is_object()) return std::nullopt;
    for (const char* key : {"width", "height", "framerate"}) {
        // is_number_integer refuses 30.0 as well as "30", so a framerate must be written as a
        // plain 30. The type check has to come before the get calls below, which throw on a wrong
        // type.
        if (!body.contains(key) || !body[key].is_number_integer()) return std::nullopt;
    }
    if (!body.contains("format") || !body["format"].is_string()) return std::nullopt;
    return StreamFormat{QString::fromStdString(body["format"].get<std::string>()), body["width"].get<int>(),
                        body["height"].get<int>(), body["framerate"].get<int>()};
}

QString formatText(const StreamFormat& f) {
    return QString("%1 %2x%3 at %4").arg(f.format).arg(f.width).arg(f.height).arg(f.framerate);
}

// A codec the camera can encode with; the refusal text otherwise.
QString checkCodec(const CameraState& s, const Json& codec) {
    // Callers pass a null value when the body has no codec, so a missing codec and one of the
    // wrong type get the same refusal.
    if (!codec.is_string()) return "codec must be a text";
    const QString name = QString::fromStdString(codec.get<std::string>());
    for (const Codec& c : s.codecs) {
        // An empty text means accepted. A listed but unavailable codec gets its own message,
        // distinct from an unknown one.
        if (c.name == name) return c.available ? QString() : QString("Codec %1 is not available").arg(name);
    }
    return QString("Unknown codec %1").arg(name);
}

// Returns the refusal text, or an empty one when the format is good. Callers may dereference the
// optional only after an empty result, since a missing format always yields a text.
QString checkFormat(const CameraState& s, const std::optional<StreamFormat>& format) {
    if (!format) return "width, height and framerate must be integers and format a text";
    // The whole format must equal a listed one: a known size with a framerate that is not listed
    // for it is refused.
    if (!s.formats.contains(*format)) return QString("Unsupported stream format %1").arg(formatText(*format));
    return {};
}

// Takes the lowest free number: with uploaded-1 and uploaded-3 present, the result is uploaded-2.
// The id stays free only until a model is appended, so the caller must add its record before
// asking again.
QString uniqueUploadId(const CameraState& s) {
    for (int n = 1;; ++n) {
        const QString id = QString("uploaded-%1").arg(n);
        if (!s.model(id)) return id;
    }
}

// Works in stages: split the form, find the package, check the archive, then build a model record.
// The request record is filled along the way, so it shows what arrived even when the upload is
// refused later. The model is appended last, and no refusal leaves a trace in the model list.
RouteAnswer upload(CameraState& s, RequestRecord& record) {
    QString error;
    const auto parts = parseMultipart(record.header("Content-Type"), record.body, &error);
    if (!parts) return refuse(400, error);
    record.parts = *parts;
    const MultipartPart* package = nullptr;
    for (const MultipartPart& part : *parts) {
        // The first part with this name wins; later ones with the same name stay in the record but
        // are not checked.
        if (part.name == "package") {
            package = &part;
            break;
        }
    }
    if (!package) return refuse(400, "Missing form part \"package\"");
    const PackageCheck check = checkPackage(package->data);
    // Copied before the readability test, so that a refused archive still leaves whatever the
    // check found in the request record.
    record.zipEntries = check.entries;
    record.manifest = check.manifest;
    if (!check.readable) return refuse(400, "Package is not a readable ZIP archive: " + check.readError);

    ModelRecord model;
    model.id = uniqueUploadId(s);
    // The name comes from the package itself, then from the uploaded file's name, then from a
    // fixed text, so it is not left blank.
    model.name = !check.name.isEmpty()          ? check.name
                 : !package->fileName.isEmpty() ? QString::fromUtf8(package->fileName)
                                                : QString("Uploaded model");
    model.type = check.task.isEmpty() ? QString("unknown") : check.task;
    model.source = "uploaded";
    model.adapter = check.adapter;
    // The task decides the metadata type, and having a type is what counts as metadata support.
    // Both must agree, because the inference stream route requires both.
    model.metadataType = metadataTypeForTask(check.task);
    model.metadataSupported = model.metadataType.has_value();
    if (!check.errors.isEmpty()) {
        if (!s.acceptInvalidPackages) {
            Json body = Json::object();
            // "error" holds only the first problem, while validation_errors lists them all as
            // "code: message" texts. That differs from a model record, where each error is an
            // object.
            body["error"] = str(check.errors.first().message);
            Json list = Json::array();
            for (const ValidationError& e : check.errors) list.push_back(str(e.code + ": " + e.message));
            body["validation_errors"] = list;
            return {400, routeJsonBytes(body)};
        }
        // With acceptInvalidPackages the upload succeeds but the model is listed as unusable:
        // canLoad false makes the load route answer 409, and the metadata fields set above are
        // withdrawn. A package without errors skips this block and keeps the ModelRecord defaults
        // for status, support level and canLoad.
        model.status = "invalid";
        model.supportLevel = "unsupported";
        model.canLoad = false;
        model.pipelineSupported = false;
        model.metadataSupported = false;
        model.metadataType.reset();
        model.validationErrors = check.errors;
    }
    s.models.append(model);
    return ok(modelJson(model));
}

}  // namespace

// The common body of refusals, an object with one "error" text. It sits outside the unnamed
// namespace so other sources can build the same shape.
QByteArray errorBody(const QString& message) {
    Json j = Json::object();
    j["error"] = str(message);
    return routeJsonBytes(j);
}

// Builds the keys with the same format as matchRoute, so a listed key equals the one a matching
// request gets.
QStringList routeKeys() {
    QStringList keys;
    for (const Route& r : kRoutes) keys << QString("%1 %2").arg(r.method, r.path);
    return keys;
}

// Expects the path already split, without an empty first segment for the leading slash. The scan
// goes on after a path that fits with another method, since a later entry may fit both. If none
// does, wrongMethod stays true and the key is not set, which tells a wrong method from an unknown
// path.
RouteMatch matchRoute(const QByteArray& method, const QStringList& segments) {
    RouteMatch match;
    for (const Route& r : kRoutes) {
        // mid(1) drops the leading slash, which would otherwise give an empty first segment.
        // "/ai/models/{id}/load" becomes four segments, so it can't collide with the three of
        // "/ai/models/upload".
        const QStringList pattern = QString(r.path).mid(1).split('/');
        if (pattern.size() != segments.size()) continue;
        // Started afresh for each route, so captures from a pattern that failed halfway don't leak
        // into the result.
        QStringList parameters;
        bool same = true;
        for (qsizetype i = 0; i < pattern.size() && same; ++i) {
            if (pattern[i].startsWith('{')) {
                parameters << segments[i];
            } else {
                same = pattern[i] == segments[i];
            }
        }
        if (!same) continue;
        if (method != r.method) {
            match.wrongMethod = true;
            continue;
        }
        match.key = QString("%1 %2").arg(r.method, r.path);
        match.parameters = parameters;
        // Clears what earlier entries may have set: POST /image/settings/reset first fits the GET
        // and PUT patterns with {name} as "reset", and only then reaches its own entry.
        match.wrongMethod = false;
        return match;
    }
    return match;
}

// Expects a match from matchRoute. It does not look at wrongMethod, so a caller that wants to
// answer that case differently must do so before calling. The record is passed as changeable
// because an upload adds its parts, ZIP entries and manifest to it.
RouteAnswer runRoute(SimCamera& camera, const RouteMatch& match, RequestRecord& record) {
    // A reference, not a copy: assignments below change the camera itself and show in the next
    // request.
    CameraState& s = camera.state();
    const QString& key = match.key;
    // value(0) gives an empty text for routes without a parameter, where indexing an empty list
    // would be invalid.
    const QString param = match.parameters.value(0);

    if (key == "GET /system/status") {
        Json j = Json::object();
        j["initialized"] = s.initialized;
        j["device_name"] = str(s.deviceName);
        return ok(j);
    }
    if (key == "GET /stream/codecs") {
        Json list = Json::array();
        for (const Codec& c : s.codecs) {
            Json item = Json::object();
            item["name"] = str(c.name);
            item["description"] = str(c.description);
            item["available"] = c.available;
            list.push_back(item);
        }
        Json j = Json::object();
        j["codecs"] = list;
        return ok(j);
    }
    if (key == "GET /stream/formats") {
        Json list = Json::array();
        for (const StreamFormat& f : s.formats) {
            Json item = Json::object();
            item["format"] = str(f.format);
            item["width"] = f.width;
            item["height"] = f.height;
            item["framerate"] = f.framerate;
            list.push_back(item);
        }
        Json j = Json::object();
        j["formats"] = list;
        return ok(j);
    }
    if (key == "GET /stream/status") {
        // A width of 0 stands for no format selected yet; the three numbers are then null
        // together.
        const bool hasFormat = s.selectedFormat.width > 0;
        Json j = Json::object();
        j["running"] = s.running;
        j["width"] = hasFormat ? Json(s.selectedFormat.width) : Json(nullptr);
        j["height"] = hasFormat ? Json(s.selectedFormat.height) : Json(nullptr);
        j["framerate"] = hasFormat ? Json(s.selectedFormat.framerate) : Json(nullptr);
        j["codec"] = s.selectedCodec.isEmpty() ? Json(nullptr) : Json(str(s.selectedCodec));
        // rtsp_url has three forms: null while stopped, the address while running, and no key at
        // all when running with startWithoutUrl set.
        if (!s.running) {
            j["rtsp_url"] = nullptr;
        } else if (!s.startWithoutUrl) {
            j["rtsp_url"] = str(camera.rtspUrl());
        }
        return ok(j);
    }
    if (key == "POST /stream/start") {
        const Json body = parseBody(record.body);
        const auto format = formatFromBody(body);
        QString problem = checkFormat(s, format);
        if (problem.isEmpty())
            problem = checkCodec(s, body.is_object() && body.contains("codec") ? body["codec"] : Json());
        // Format and codec are both checked before either is stored, so a good format with a bad
        // codec changes nothing.
        if (!problem.isEmpty()) return refuse(400, problem);
        s.selectedFormat = *format;
        s.selectedCodec = QString::fromStdString(body["codec"].get<std::string>());
        // With startNeverRuns the reply is still a success and the selection is kept, but the
        // status goes on reporting the stream as it was.
        if (!s.startNeverRuns) s.running = true;
        Json j = Json::object();
        j["message"] = "Stream started";
        return ok(j);
    }
    if (key == "POST /stream/stop") {
        // Only the running flag changes. The selected format and codec stay, and the status still
        // reports them after a stop.
        if (!s.stopKeepsRunning) s.running = false;
        return empty();
    }
    if (key == "PUT /stream/format") {
        const auto format = formatFromBody(parseBody(record.body));
        const QString problem = checkFormat(s, format);
        if (!problem.isEmpty()) return refuse(400, problem);
        s.selectedFormat = *format;
        return empty();
    }
    if (key == "PUT /stream/codec") {
        const Json body = parseBody(record.body);
        const QString problem =
            checkCodec(s, body.is_object() && body.contains("codec") ? body["codec"] : Json());
        if (!problem.isEmpty()) return refuse(400, problem);
        s.selectedCodec = QString::fromStdString(body["codec"].get<std::string>());
        return empty();
    }
    if (key == "GET /ai/models") {
        Json list = Json::array();
        for (const ModelRecord& m : s.models) list.push_back(modelJson(m));
        Json j = Json::object();
        j["models"] = list;
        return ok(j);
    }
    if (key == "POST /ai/models/{id}/load") {
        // Both refusals come before the loop, so a failed load leaves the currently loaded model
        // in place.
        const ModelRecord* wanted = s.model(param);
        if (!wanted) return refuse(404, QString("Unknown model %1").arg(param));
        if (!wanted->canLoad) return refuse(409, QString("Model %1 cannot be loaded").arg(param));
        Json j = Json::object();
        for (ModelRecord& m : s.models) {
            // Sets the flag on every model, which unloads the previous one in the same pass. The
            // flag is set before modelJson runs, so the reply already shows the model as loaded.
            m.loaded = m.id == param;
            if (m.loaded) j["model"] = modelJson(m);
        }
        return ok(j);
    }
    if (key == "POST /ai/models/upload") return upload(s, record);
    if (key == "GET /ai/inference/stream") {
        const ModelRecord* model = s.loadedModel();
        // Needs a running stream and a loaded model with a recognised metadata type. The pointer
        // and the optional are tested before they are dereferenced, so the order of the conditions
        // matters.
        const bool live = s.running && model && model->metadataSupported && model->metadataType &&
                          isMetadataType(*model->metadataType);
        if (!live) return refuse(503, "No inference metadata: the stream is stopped or no model is loaded");
        // The one answer that sets the third field, and it leaves the body empty, where ok and
        // refuse always supply JSON.
        return {200, {}, true};
    }
    if (key == "GET /image/settings/{name}" || key == "PUT /image/settings/{name}" ||
        key == "GET /image/settings/{name}/range") {
        ImageSetting* setting = s.setting(param);
        if (!setting) return refuse(404, QString("Unknown setting %1").arg(param));
        // The range key also begins with GET, so it must be tested first, or a range request would
        // get the setting's value.
        if (key.endsWith("/range")) return ok(rangeJson(*setting));
        if (key.startsWith("GET")) return ok(settingJson(s, *setting));
        const Json body = parseBody(record.body);
        if (!body.is_object() || !body.contains("value") || !body["value"].is_number_integer()) {
            return refuse(400, "value must be an integer");
        }
        if (!setting->supported) return refuse(400, QString("Setting %1 is not supported").arg(param));
        // Read as 64 bits so the range test sees the number as sent: 4294967296 cut to 32 bits
        // first would become 0 and pass a range of 0 to 100.
        const qint64 wanted = body["value"].get<qint64>();
        if (wanted < setting->min || wanted > setting->max) {
            if (!s.clampWrites) {
                return refuse(400, QString("Value %1 is out of range [%2, %3] for %4")
                                       .arg(wanted)
                                       .arg(setting->min)
                                       .arg(setting->max)
                                       .arg(param));
            }
        }
        // With clampWrites, 150 for a range of 0 to 100 is stored as 100, and the reply shows the
        // stored value. Otherwise the value is already in range and the clamp changes nothing.
        // After it, the cast to int loses nothing.
        setting->value = int(std::clamp<qint64>(wanted, setting->min, setting->max));
        return ok(settingJson(s, *setting));
    }
    if (key == "POST /image/settings/reset") {
        // Covers every setting, the mode ones included, so is_auto can change with it. A loaded
        // profile config is kept.
        for (ImageSetting& setting : s.settings) setting.value = setting.defaultValue;
        return empty();
    }
    if (key == "GET /image/current-gain") {
        Json j = Json::object();
        j["current_gain"] = camera.nextCurrentGain();
        return ok(j);
    }
    if (key == "GET /image/current-exposure") {
        Json j = Json::object();
        j["current_exposure"] = camera.nextCurrentExposure();
        return ok(j);
    }
    if (key == "PUT /profile/config") {
        const Json body = parseBody(record.body);
        if (!body.is_object()) return refuse(400, "The profile must be a JSON object");
        // Stored only, as compact JSON; no setting changes until the profile is activated. Even {}
        // is stored as two bytes, so it counts as loaded.
        s.profileConfig = routeJsonBytes(body);
        Json j = Json::object();
        j["message"] = "Profile config loaded";
        return ok(j);
    }
    if (key == "POST /profile/activate/image-processing") {
        if (s.profileConfig.isEmpty()) return refuse(409, "No profile config loaded");
        const Json profile = parseBody(s.profileConfig);
        // find is called on an object only; anything else gives end(). A profile without an
        // ISPProfiles object still succeeds but changes no setting.
        const auto isp = profile.is_object() ? profile.find("ISPProfiles") : profile.end();
        if (profile.is_object() && isp != profile.end() && isp->is_object()) {
            for (const auto& [profileKey, name] : kProfileKeys) {
                ImageSetting* setting = s.setting(name);
                const auto v = isp->find(profileKey);
                // Tested before v is read, since a profile may hold just some of the keys.
                // Settings absent from it keep their values.
                if (!setting || !setting->supported || v == isp->end() || !v->is_number_integer()) continue;
                const qint64 value = v->get<qint64>();
                // Values the camera cannot take (outside the range or between its steps) are skipped;
                // the rest still apply.
                const bool onStep = setting->step <= 1 || (value - setting->min) % setting->step == 0;
                // Steps count from the minimum, not from 0: with minimum 1 and step 5, 11 is taken
                // and 12 is skipped. A step of 0 or 1 allows every value and also avoids a
                // division by zero.
                if (value >= setting->min && value <= setting->max && onStep) setting->value = int(value);
            }
        }
        return empty();
    }
    if (key == "GET /profile/osp/config") {
        // A saved profile is sent byte for byte. Without one, the reply is built from the present
        // settings and follows each change to them.
        if (!s.ospProfile.isEmpty()) return {200, s.ospProfile};
        return ok(profileFromSettings(s));
    }
    if (key == "GET /profile/osp/flag") {
        Json j = Json::object();
        j["flag"] = str(s.ospFlag);
        return ok(j);
    }
    if (key == "PUT /profile/osp/flag") {
        const Json body = parseBody(record.body);
        const auto flag = body.is_object() ? body.find("flag") : body.end();
        // The type test must precede the get call, which throws on anything but a string.
        if (!body.is_object() || flag == body.end() || !flag->is_string() ||
            !kOspFlags.contains(QString::fromStdString(flag->get<std::string>()))) {
            return refuse(400, "flag must be one of disabled, enabled, enabled_and_save");
        }
        s.ospFlag = QString::fromStdString(flag->get<std::string>());
        // Saving fixes the profile at this moment: later setting changes no longer show in it. A
        // loaded profile config takes precedence, even if it was never activated. The other two
        // flags leave a saved profile as it is.
        if (s.ospFlag == "enabled_and_save") {
            s.ospProfile =
                s.profileConfig.isEmpty() ? routeJsonBytes(profileFromSettings(s)) : s.profileConfig;
        }
        return empty();
    }
    // Reached when the key equals none of those above, including the unset key of a request that
    // matched no route.
    return refuse(404, "Not found");
}

}  // namespace bralixsim
