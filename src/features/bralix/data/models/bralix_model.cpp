/*
 * Builds a camera model from a discovery reply and writes it back as JSON. fromJson collects the
 * fields through helpers that throw on the first missing or mistyped one, then checks the address
 * and port, and constructs the model last, so a refused reply yields no model.
 */
#include "features/bralix/data/models/bralix_model.h"

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "features/bralix/data/dto/lenient_json_values.h"

namespace zv {

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void wrong(const char* key, const char* what) {
    throw FormatException(QStringLiteral("Field \"") + QLatin1String(key) + QStringLiteral("\" must be ") +
                          QLatin1String(what));
}

// The reference points into json, so it must not outlive that object.
const Json& field(const Json& json, const char* key, const char* what) {
    const auto it = json.find(key);
    if (it == json.end()) wrong(key, what);
    return *it;
}

QString text(const Json& json, const char* key) {
    const Json& v = field(json, key, "a string");
    if (!v.is_string()) wrong(key, "a string");
    return QString::fromStdString(v.get<std::string>());
}

}  // namespace

// split keeps empty parts, so "1.2.3." has four parts and fails on the empty last one.
bool isDottedIpv4(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    for (const QString& part : parts) {
        // The limit of three characters also keeps toInt below from overflowing.
        if (part.isEmpty() || part.size() > 3) return false;
        // "0" passes, "010" does not.
        if (part.size() > 1 && part.front() == QLatin1Char('0')) return false;
        for (const QChar c : part) {
            // Just ASCII digits pass; signs, spaces and the digits of other scripts fail.
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        }
        if (part.toInt() > 255) return false;
    }
    return true;
}

BralixModel BralixModel::fromJson(const Json& json) {
    if (!json.is_object()) throw FormatException(QStringLiteral("A device reply must be a JSON object"));
    BralixEntityFields f;
    f.ip = text(json, "ip");
    f.deviceName = text(json, "device_name");
    f.mac = text(json, "mac");
    const Json& initialized = field(json, "initialized", "a bool");
    if (!initialized.is_boolean()) wrong("initialized", "a bool");
    f.initialized = initialized.get<bool>();
    // strictInt refuses "80" and 80.0, which lenientInt would take as 80.
    const std::optional<int> port = strictInt(field(json, "port", "an integer"));
    if (!port) wrong("port", "an integer");
    f.port = *port;
    // Types come first: a reply with a bad address and no port is refused for the port.
    if (!isDottedIpv4(f.ip)) throw FormatException(QStringLiteral("Not an IPv4 address: ") + f.ip);
    if (f.port < 1 || f.port > 65535)
        throw FormatException(QStringLiteral("Port out of range: ") + QString::number(f.port));
    return BralixModel(std::move(f));
}

Json BralixModel::toJson() const {
    Json j = Json::object();
    j["ip"] = ip().toStdString();
    j["device_name"] = deviceName().toStdString();
    j["mac"] = mac().toStdString();
    j["initialized"] = initialized();
    j["port"] = port();
    return j;
}

}  // namespace zv
