/*
 * Defines which properties each panel section holds and builds their control descriptions through
 * the item factory. Fixed sections come from a static table and are cached by id at first request.
 * The ISP exposure section is assembled anew for each call, because its items follow the exposure
 * mode.
 */
#include "features/property_controls/presentation/config/property_section_config.h"

#include <map>
#include <memory>

#include "features/property_controls/presentation/config/property_configuration_error.h"

namespace zv {

// Items keep the order given. If the factory throws for one of them, the exception leaves the
// constructor and no partial section exists.
PropertySectionConfig::PropertySectionConfig(const std::vector<PropertySectionItem>& items,
                                             std::optional<QString> subtitle,
                                             const PropertyItemConfigFactory& factory)
    : subtitle_(std::move(subtitle)) {
    items_.reserve(items.size());
    for (const auto& item : items) items_.push_back(factory.from(item));
}

const std::vector<PropertySectionDefinition>& PropertySectionConfigs::definitions() {
    using U = UvcPropertyId;
    using I = IspPropertyId;
    using S = PropertySectionId;
    const QString realtime = QStringLiteral("Real-time dynamic adjustment");
    // Rows that give no third element have no subtitle. Item order here is the order of the
    // controls, so each mode property stands ahead of the values listed with it in the white
    // balance, exposure and eHDR rows.
    static const std::vector<PropertySectionDefinition> table{
        {S::uvcWhiteBalance, {U::whiteBalanceMode, U::whiteBalance}},
        {S::uvcExposure, {U::exposureMode, U::exposure, U::gain}},
        {S::uvcImageAdjust,
         {U::contrast, U::saturation, U::sharpness, U::gamma, U::brightness, U::hue, U::backlightCompensation,
          U::focus, U::iris},
         realtime},
        {S::uvcRegionOfInterest, {U::zoom, U::pan, U::tilt}},
        {S::ispWhiteBalance, {I::whiteBalanceMode, I::whiteBalanceTemperature}},
        {S::ehdr, {I::ehdrMode, RangePropertyPair::ehdrExposureNumber, RangePropertyPair::ehdrRatio}},
        {S::ispImageAdjust,
         {I::contrast, I::saturation, I::sharpness, I::gamma, I::denoise, I::backlightCompensation,
          I::brightness, I::jpegQuality, I::specialEffectMode, I::flickMode},
         realtime},
        {S::ispRegionOfInterest, {I::zoom, I::pan, I::tilt, I::flipMode}},
    };
    return table;
}

const PropertySectionConfig& PropertySectionConfigs::section(PropertySectionId id) {
    // UI thread only, like the panel that reads them.
    static std::map<PropertySectionId, std::unique_ptr<const PropertySectionConfig>> built;
    // Indexing inserts an empty pointer for a new id. If building then throws, the slot stays
    // empty and the next call tries again.
    auto& slot = built[id];
    if (!slot) {
        for (const auto& d : definitions()) {
            if (d.id == id) {
                // Built with the standard factory, the constructor's default. The section lives on
                // the heap under a static map, so returned references stay valid as other sections
                // are added.
                slot = std::make_unique<const PropertySectionConfig>(d.items, d.subtitle);
                break;
            }
        }
        if (!slot)
            throw PropertyConfigurationError(QStringLiteral("No property section definition for this id"));
    }
    return *slot;
}

std::vector<PropertySectionItem> PropertySectionConfigs::ispExposureItemsForMode(int exposureMode) {
    std::vector<PropertySectionItem> items{IspPropertyId::exposureMode};
    switch (exposureMode) {
        case 0:
        case 2:
            items.insert(items.end(), {IspPropertyId::exposureTime, IspPropertyId::exposureGain});
            break;
        case 1:
            // In mode 1 the result is three items: the mode toggle, the live pair and the exposure
            // time range.
            items.insert(items.end(),
                         {RealtimePropertyPair::currentExposureWithGain, RangePropertyPair::exposureTime});
            break;
        default:
            break;
    }
    return items;
}

// Returns a new section by value without touching the cache, so a caller must ask again when the
// mode changes. The factory parameter allows other tables than the standard ones.
PropertySectionConfig PropertySectionConfigs::ispExposureForMode(int exposureMode,
                                                                 const PropertyItemConfigFactory& factory) {
    return PropertySectionConfig(ispExposureItemsForMode(exposureMode), std::nullopt, factory);
}

}  // namespace zv
