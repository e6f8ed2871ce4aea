/*
 * Converts the version document between JSON and AppVersionModel. readAppVersionDocument parses
 * the body within limits and passes the result to fromJson, which reads each key through small
 * typed helpers. The helpers treat a missing key and a null alike and throw FormatException naming
 * the key when a type is wrong, so one bad value fails the whole document. toJson writes the model
 * back with absent values as null.
 */
#include "features/app_update/data/models/app_version_model.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "core/utils/bounded_json.h"

namespace zv {

using Json = nlohmann::ordered_json;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

[[noreturn]] void wrongType(const char* key, const char* expected) {
    throw FormatException(QStringLiteral("Version document key \"%1\" is not %2")
                              .arg(QLatin1String(key), QLatin1String(expected)));
}

// The pointer leads into json and is valid only while json lives unchanged.
const Json* present(const Json& json, const char* key) {
    const auto it = json.find(key);
    return it == json.end() || it->is_null() ? nullptr : &*it;
}

std::optional<QString> optionalString(const Json& json, const char* key) {
    const Json* value = present(json, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) wrongType(key, "a string");
    return qs(value->get<std::string>());
}

std::optional<QStringList> readReleaseNotes(const Json& json) {
    const Json* value = present(json, "release_notes");
    if (!value) return std::nullopt;
    if (value->is_string()) return QStringList{qs(value->get<std::string>())};
    // An object, number or boolean is ignored here instead of failing, unlike a wrong type inside
    // the list.
    if (!value->is_array()) return std::nullopt;
    QStringList notes;
    for (const Json& note : *value) {
        if (!note.is_string()) wrongType("release_notes", "a list of strings");
        notes.append(qs(note.get<std::string>()));
    }
    // An empty list stays distinct from no list: toJson writes the first as [] and the second as
    // null.
    return notes;
}

std::optional<qint64> readFileSize(const Json& json) {
    const Json* value = present(json, "file_size_bytes");
    if (!value) return std::nullopt;
    // The parser stores non-negative integers as unsigned, so only this branch can exceed qint64.
    // 9223372036854775807 passes, while one more would turn negative in the cast and is refused.
    if (value->is_number_unsigned()) {
        const auto size = value->get<std::uint64_t>();
        if (size > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            wrongType("file_size_bytes", "an integer of 64 bits");
        }
        return static_cast<qint64>(size);
    }
    // Negative integers get past this test and are returned as they are; 1.5 and 1e3 are stored as
    // floating point and fail.
    if (!value->is_number_integer()) wrongType("file_size_bytes", "an integer");
    return value->get<qint64>();
}

Json orNull(const std::optional<QString>& value) {
    return value ? Json(value->toStdString()) : Json(nullptr);
}

}  // namespace

AppVersionModel AppVersionModel::fromJson(const Json& json, const QString& appVersion) {
    if (!json.is_object()) throw FormatException(QStringLiteral("The version document is not a JSON object"));
    AppVersionModel model;
    model.currentVersion = appVersion;
    // Without the key the latest version equals the application's own: for "2.1.0" both fields
    // hold "2.1.0". An empty string in the document is kept, since only a missing or null key
    // takes the default.
    model.latestVersion = optionalString(json, "latest_version").value_or(appVersion);
    model.downloadUrl = optionalString(json, "download_url").value_or(QString());
    model.updateUrl = optionalString(json, "update_url");
    model.supportUpdateMinVersion = optionalString(json, "support_update_min_version");
    model.releaseNotes = readReleaseNotes(json);
    model.fileSizeBytes = readFileSize(json);
    return model;
}

Json AppVersionModel::toJson() const {
    Json json = Json::object();
    // fromJson does not read this key back; it takes the current version from its argument.
    json["current_version"] = currentVersion.toStdString();
    json["latest_version"] = latestVersion.toStdString();
    json["download_url"] = downloadUrl.toStdString();
    json["update_url"] = orNull(updateUrl);
    json["support_update_min_version"] = orNull(supportUpdateMinVersion);
    if (releaseNotes) {
        Json notes = Json::array();
        for (const QString& note : *releaseNotes) notes.push_back(note.toStdString());
        json["release_notes"] = std::move(notes);
    } else {
        json["release_notes"] = nullptr;
    }
    json["file_size_bytes"] = fileSizeBytes ? Json(*fileSizeBytes) : Json(nullptr);
    return json;
}

QString AppVersionModel::toText() const {
    QString text = AppVersionEntity::toText();
    // sizeof counts the closing zero, hence the -1: the first 16 characters are replaced. They are
    // not compared, so the base text has to begin with that type name.
    text.replace(0, int(sizeof("AppVersionEntity") - 1), QStringLiteral("AppVersionModel"));
    return text;
}

AppVersionModel readAppVersionDocument(QByteArrayView body, const QString& appVersion) {
    JsonReadLimits limits;
    // 64 * 1024 is 65536 bytes; the other limits keep the defaults of JsonReadLimits.
    limits.maxBytes = AppVersionModel::kMaxDocumentBytes;
    const Json json = readBoundedJson(body, limits, QStringLiteral("version document"));
    return AppVersionModel::fromJson(json, appVersion);
}

}  // namespace zv
