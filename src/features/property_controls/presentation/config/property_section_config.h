#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "features/property_controls/presentation/config/property_item_config.h"
#include "features/property_controls/presentation/config/property_section_item.h"

namespace zv {

// One section of the camera controls panel: an optional subtitle and its controls in item order.
class PropertySectionConfig {
public:
    // Builds every item's control now; a table mismatch throws PropertyConfigurationError.
    explicit PropertySectionConfig(
        const std::vector<PropertySectionItem>& items, std::optional<QString> subtitle = std::nullopt,
        const PropertyItemConfigFactory& factory = PropertyItemConfigFactory::standard());

    const std::vector<PropertyItemConfigPtr>& items() const { return items_; }
    const std::optional<QString>& subtitle() const { return subtitle_; }

private:
    std::vector<PropertyItemConfigPtr> items_;
    std::optional<QString> subtitle_;
};

enum class PropertySectionId {
    uvcWhiteBalance,
    uvcExposure,
    uvcImageAdjust,
    uvcRegionOfInterest,
    ispWhiteBalance,
    ehdr,
    ispImageAdjust,
    ispRegionOfInterest
};

// One row of the section table.
struct PropertySectionDefinition {
    PropertySectionId id;
    std::vector<PropertySectionItem> items;
    std::optional<QString> subtitle{};
};

// The panel's sections, each built at first use and kept for the run. The panel gives them their
// titles and order. The ISP exposure section depends on the exposure mode and is built on demand.
class PropertySectionConfigs {
public:
    static const std::vector<PropertySectionDefinition>& definitions();
    static const PropertySectionConfig& section(PropertySectionId id);

    static const PropertySectionConfig& uvcWhiteBalance() {
        return section(PropertySectionId::uvcWhiteBalance);
    }
    static const PropertySectionConfig& uvcExposure() { return section(PropertySectionId::uvcExposure); }
    static const PropertySectionConfig& uvcImageAdjust() {
        return section(PropertySectionId::uvcImageAdjust);
    }
    static const PropertySectionConfig& uvcRegionOfInterest() {
        return section(PropertySectionId::uvcRegionOfInterest);
    }
    static const PropertySectionConfig& ispWhiteBalance() {
        return section(PropertySectionId::ispWhiteBalance);
    }
    static const PropertySectionConfig& ehdr() { return section(PropertySectionId::ehdr); }
    static const PropertySectionConfig& ispImageAdjust() {
        return section(PropertySectionId::ispImageAdjust);
    }
    static const PropertySectionConfig& ispRegionOfInterest() {
        return section(PropertySectionId::ispRegionOfInterest);
    }

    // The items for the current value of IspPropertyId.exposureMode: the mode toggle, then for manual
    // (0) and AGC (2) exposure time and gain, for auto (1) the live pair and the duration range; for
    // any other value the toggle alone.
    static std::vector<PropertySectionItem> ispExposureItemsForMode(int exposureMode);
    static PropertySectionConfig ispExposureForMode(
        int exposureMode, const PropertyItemConfigFactory& factory = PropertyItemConfigFactory::standard());
};

}  // namespace zv
