#pragma once

#include <nlohmann/json_fwd.hpp>

#include "features/bralix/domain/entities/bralix_entity.h"

namespace zv {

// A Bralix camera as its discovery reply describes it.
class BralixModel : public BralixEntity {
public:
    explicit BralixModel(BralixEntityFields fields) : BralixEntity(std::move(fields)) {}

    // Reads a reply object: "ip", "device_name", "mac" (texts), "initialized" (boolean) and "port"
    // (integer), all required. The address must be a dotted IPv4 address and the port 1..65535, so
    // a stray reply cannot point the application at another kind of host. FormatException otherwise.
    // Not connected, not streaming, no format, codec or status.
    static BralixModel fromJson(const nlohmann::ordered_json& json);
    // {"ip", "device_name", "mac", "initialized", "port"}
    nlohmann::ordered_json toJson() const;
    BralixEntity toEntity() const { return BralixEntity(fields()); }

    BralixModel copyWith(const BralixEntityChanges& changes) const {
        return BralixModel(changedFields(changes));
    }
};

// "192.168.1.20": four decimal parts 0-255 without leading zeros, nothing else.
bool isDottedIpv4(const QString& text);

}  // namespace zv
