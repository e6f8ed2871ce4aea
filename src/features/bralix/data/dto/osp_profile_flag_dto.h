#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace zv {

enum class ZnOspProfileFlag;

// The on-sensor profile flag as a Bralix camera carries it: "disabled", "enabled" or
// "enabled_and_save".
class OspProfileFlagDto {
public:
    static constexpr const char* kDisabled = "disabled";
    static constexpr const char* kEnabled = "enabled";
    static constexpr const char* kEnabledAndSave = "enabled_and_save";

    explicit OspProfileFlagDto(QString flag) : flag_(std::move(flag)) {}
    const QString& flag() const { return flag_; }

    // Reads "flag": FormatException "Invalid OSP profile flag payload" when it is not a text, and
    // "Unsupported OSP profile flag: <text>" for a text other than the three. Other keys are ignored.
    static OspProfileFlagDto fromJson(const nlohmann::ordered_json& json);
    // {"flag": <text>}
    nlohmann::ordered_json toJson() const;

    static OspProfileFlagDto fromFlag(ZnOspProfileFlag flag);
    // FormatException "Unsupported OSP profile flag: <text>" for a text other than the three.
    ZnOspProfileFlag toFlag() const;

    bool operator==(const OspProfileFlagDto&) const = default;

private:
    QString flag_;
};

}  // namespace zv
