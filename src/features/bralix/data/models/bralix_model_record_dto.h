#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

namespace zv {

// One AI model as the camera sends it.
struct BralixModelRecordDto {
    QString id{};
    QString name{};
    QString type{};
    // As sent; the mapper reads it.
    QString source{};
    QString status{};
    QString supportLevel{};
    bool canLoad = false;
    bool loaded = false;
    std::optional<QString> adapter{};
    bool pipelineSupported = false;
    bool metadataSupported = false;
    std::optional<QString> metadataType{};
    QStringList validationErrors{};

    // Reads the keys in wire order; the first one that fails ends with FormatException
    // "Field \"<key>\" must be a string" / "... a bool" / "... a list". "adapter" and
    // "metadata_type" may be absent or null, "validation_errors" absent or null (no errors).
    // A validation error {"code", "message"} reads "code: message", {"message"} its message,
    // anything else its plain text form.
    static BralixModelRecordDto fromJson(const nlohmann::ordered_json& json);
    // Every key in wire order; the validation errors as texts.
    nlohmann::ordered_json toJson() const;

    friend bool operator==(const BralixModelRecordDto&, const BralixModelRecordDto&) = default;
};

}  // namespace zv
