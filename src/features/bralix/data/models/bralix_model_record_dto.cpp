/*
 * Reads an AI model record from JSON and writes it back. The helpers differ in how strict they
 * are: required texts and flags throw when missing, null or mistyped, while optional texts turn
 * missing or null into an empty value but still throw on a wrong type. The entries of the
 * validation errors may take any form and are flattened to text.
 */
#include "features/bralix/data/models/bralix_model_record_dto.h"

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"

namespace zv {

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void wrong(const char* key, const char* what) {
    throw FormatException(QStringLiteral("Field \"") + QLatin1String(key) + QStringLiteral("\" must be ") +
                          QLatin1String(what));
}

// The pointer leads into json, so it is good only while that object lives unchanged.
const Json* find(const Json& json, const char* key) {
    const auto it = json.find(key);
    return it == json.end() ? nullptr : &*it;
}

QString text(const Json& json, const char* key) {
    const Json* v = find(json, key);
    if (!v || !v->is_string()) wrong(key, "a string");
    return QString::fromStdString(v->get<std::string>());
}

std::optional<QString> optionalText(const Json& json, const char* key) {
    const Json* v = find(json, key);
    // Missing and null read the same, so the null that toJson writes for an empty value reads back
    // as empty.
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) wrong(key, "a string");
    return QString::fromStdString(v->get<std::string>());
}

bool boolean(const Json& json, const char* key) {
    const Json* v = find(json, key);
    if (!v || !v->is_boolean()) wrong(key, "a bool");
    return v->get<bool>();
}

// For places where a wrong type is no error: null stands for missing and for non-text alike.
const Json* textMember(const Json& object, const char* key) {
    const Json* v = find(object, key);
    return v && v->is_string() ? v : nullptr;
}

QString plainText(const Json& value) {
    // Text is taken directly because dump would put it in quotes; the number 7 or an object goes
    // through dump.
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

QString validationText(const Json& e) {
    if (e.is_object()) {
        const Json* code = textMember(e, "code");
        const Json* message = textMember(e, "message");
        // {"code":"E1","message":"bad"} gives "E1: bad"; with the number 7 as code it gives just
        // "bad".
        if (code && message) return plainText(*code) + QStringLiteral(": ") + plainText(*message);
        if (message) return plainText(*message);
    }
    // An object without a text message lands here too and is shown as its JSON.
    return plainText(e);
}

QStringList validationErrorsOf(const Json& json) {
    const Json* v = find(json, "validation_errors");
    if (!v || v->is_null()) return {};
    if (!v->is_array()) wrong("validation_errors", "a list");
    QStringList out;
    for (const Json& e : *v) out << validationText(e);
    return out;
}

// Naming Json on both branches gives the conditional expression one type.
Json optionalJson(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(nullptr); }

}  // namespace

BralixModelRecordDto BralixModelRecordDto::fromJson(const Json& json) {
    if (!json.is_object()) throw FormatException(QStringLiteral("A model record must be a JSON object"));
    BralixModelRecordDto d;
    d.id = text(json, "id");
    d.name = text(json, "name");
    d.type = text(json, "type");
    d.source = text(json, "source");
    d.status = text(json, "status");
    d.supportLevel = text(json, "support_level");
    d.canLoad = boolean(json, "can_load");
    d.loaded = boolean(json, "loaded");
    d.adapter = optionalText(json, "adapter");
    d.pipelineSupported = boolean(json, "pipeline_supported");
    d.metadataSupported = boolean(json, "metadata_supported");
    d.metadataType = optionalText(json, "metadata_type");
    d.validationErrors = validationErrorsOf(json);
    return d;
}

Json BralixModelRecordDto::toJson() const {
    Json j = Json::object();
    j["id"] = id.toStdString();
    j["name"] = name.toStdString();
    j["type"] = type.toStdString();
    j["source"] = source.toStdString();
    j["status"] = status.toStdString();
    j["support_level"] = supportLevel.toStdString();
    j["can_load"] = canLoad;
    j["loaded"] = loaded;
    j["adapter"] = optionalJson(adapter);
    j["pipeline_supported"] = pipelineSupported;
    j["metadata_supported"] = metadataSupported;
    j["metadata_type"] = optionalJson(metadataType);
    Json errors = Json::array();
    // The entries are already flat, so "E1: bad" goes out as one string and reads back the same.
    for (const QString& e : validationErrors) errors.push_back(e.toStdString());
    j["validation_errors"] = std::move(errors);
    return j;
}

}  // namespace zv
