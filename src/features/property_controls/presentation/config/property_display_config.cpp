/*
 * Supplies display names, value labels and range slider settings for property controls.
 * standardTables builds the tables once, standard wraps a copy of them in a shared instance, and
 * the getters look up their rows through the find helper. A missing row is not an error: a name
 * falls back to the identifier's own name, labels to an empty map and slider settings to nullopt.
 * The getters are const and hand out copies, so callers cannot alter the tables through them.
 */
#include "features/property_controls/presentation/config/property_display_config.h"

namespace zv {

namespace {

// Searches from the front and returns the first match, so a second row with the same key would
// never be found. The pointer leads into rows and holds only as long as that vector exists
// unchanged; nullptr means there is no such row.
template <class Key, class Value>
const Value* find(const std::vector<std::pair<Key, Value>>& rows, const Key& key) {
    for (const auto& [k, v] : rows) {
        if (k == key) return &v;
    }
    return nullptr;
}

}  // namespace

// The tables are a function-local static: they are built on the first call, C++ guarantees that
// this happens once even with several threads, and the reference stays valid until static objects
// are destroyed at exit.
const PropertyDisplayConfig::Tables& PropertyDisplayConfig::standardTables() {
    using U = UvcPropertyId;
    using I = IspPropertyId;
    using R = RealtimePropertyId;
    // The designated initializers must keep the order in which Tables declares its members. Value
    // labels are keyed by the full identifier, so the ISP exposure mode can offer "AGC" while the
    // UVC one does not. Each slider row names a mode property, which needs its own row in
    // rangeSliderModeValues: the exposureTime pair names exposureMode, which leads to {0, 1}. The
    // second number of such a pair is the mode value in which the range applies.
    static const Tables tables{
        // The two UVC mode members have no row: they show their member names.
        .uvcDisplayNames =
            {
                {U::brightness, QStringLiteral("Brightness")},
                {U::contrast, QStringLiteral("Contrast")},
                {U::hue, QStringLiteral("Hue")},
                {U::saturation, QStringLiteral("Saturation")},
                {U::sharpness, QStringLiteral("Sharpness")},
                {U::gamma, QStringLiteral("Gamma")},
                {U::colorEnable, QStringLiteral("Color Enable")},
                {U::whiteBalance, QStringLiteral("CCT")},
                {U::backlightCompensation, QStringLiteral("Backlight")},
                {U::gain, QStringLiteral("Gain")},
                {U::pan, QStringLiteral("Pan")},
                {U::tilt, QStringLiteral("Tilt")},
                {U::roll, QStringLiteral("Roll")},
                {U::zoom, QStringLiteral("Zoom")},
                {U::exposure, QStringLiteral("Exposure")},
                {U::iris, QStringLiteral("Iris")},
                {U::focus, QStringLiteral("Focus")},
            },
        .ispDisplayNames =
            {
                {I::brightness, QStringLiteral("Brightness")},
                {I::contrast, QStringLiteral("Contrast")},
                {I::saturation, QStringLiteral("Saturation")},
                {I::whiteBalanceMode, QStringLiteral("White Balance Mode")},
                {I::whiteBalanceTemperature, QStringLiteral("CCT")},
                {I::exposureMode, QStringLiteral("Exposure Mode")},
                {I::exposureTime, QStringLiteral("Exposure")},
                {I::exposureMinTime, QStringLiteral("Exposure Min Time")},
                {I::exposureMaxTime, QStringLiteral("Exposure Max Time")},
                {I::exposureGain, QStringLiteral("Gain")},
                {I::gamma, QStringLiteral("Gamma")},
                {I::sharpness, QStringLiteral("Sharpness")},
                {I::backlightCompensation, QStringLiteral("Backlight")},
                {I::specialEffectMode, QStringLiteral("Filter")},
                {I::denoise, QStringLiteral("Denoise")},
                {I::flipMode, QStringLiteral("Flip Mode")},
                {I::pan, QStringLiteral("Pan")},
                {I::tilt, QStringLiteral("Tilt")},
                {I::zoom, QStringLiteral("Zoom")},
                {I::flickMode, QStringLiteral("Flick Mode")},
                {I::jpegQuality, QStringLiteral("Mjpg Quality")},
                {I::triggerMode, QStringLiteral("Trigger Mode")},
                {I::ehdrMode, QStringLiteral("eHDR Mode")},
                {I::ehdrExposureMinNumber, QStringLiteral("eHDR Exposure")},
                {I::ehdrExposureMaxNumber, QStringLiteral("eHDR Exposure")},
                {I::ehdrRatioMin, QStringLiteral("eHDR Ratio")},
                {I::ehdrRatioMax, QStringLiteral("eHDR Ratio")},
            },
        .realtimeDisplayNames =
            {
                {R::currentExposureTime, QStringLiteral("Unit")},
                {R::currentGain, QStringLiteral("Gain")},
            },
        .valueLabels =
            {
                {I::exposureMode,
                 {{0, QStringLiteral("Manual")}, {1, QStringLiteral("Auto")}, {2, QStringLiteral("AGC")}}},
                {U::exposureMode, {{0, QStringLiteral("Manual")}, {1, QStringLiteral("Auto")}}},
                {I::whiteBalanceMode, {{0, QStringLiteral("Manual")}, {1, QStringLiteral("Auto")}}},
                {U::whiteBalanceMode, {{0, QStringLiteral("Manual")}, {1, QStringLiteral("Auto")}}},
                {I::specialEffectMode,
                 {{0, QStringLiteral("Normal")},
                  {1, QStringLiteral("Black and White")},
                  {2, QStringLiteral("Grayscale")},
                  {3, QStringLiteral("Negative")},
                  {4, QStringLiteral("Sketch")}}},
                {I::flickMode,
                 {{0, QStringLiteral("Disable")},
                  {1, QStringLiteral("50Hz")},
                  {2, QStringLiteral("60Hz")},
                  {3, QStringLiteral("Auto")}}},
                {I::ehdrMode, {{0, QStringLiteral("Enable")}, {1, QStringLiteral("Disable")}}},
                {I::flipMode,
                 {{0, QStringLiteral("Normal")},
                  {1, QStringLiteral("Horizontal Flip")},
                  {2, QStringLiteral("Vertical Flip")},
                  {3, QStringLiteral("Rotate 180°")}}},
            },
        .rangeSliders =
            {
                {RangePropertyPair::ehdrExposureNumber, {QStringLiteral("eHDR Exposure"), I::ehdrMode}},
                {RangePropertyPair::ehdrRatio, {QStringLiteral("eHDR Ratio"), I::ehdrMode}},
                {RangePropertyPair::exposureTime, {QStringLiteral("Duration"), I::exposureMode}},
            },
        // eHDR is on at 0; the exposure range applies in auto exposure (1).
        .rangeSliderModeValues =
            {
                {I::ehdrMode, {1, 0}},
                {I::exposureMode, {0, 1}},
            },
    };
    return tables;
}

const PropertyDisplayConfig& PropertyDisplayConfig::standard() {
    // The constructor takes its tables by value, so this instance owns a copy, separate from the
    // static in standardTables.
    static const PropertyDisplayConfig config(standardTables());
    return config;
}

// Other tables can be passed in place of the standard ones; they are moved into the member and no
// reference to the caller's data is kept.
PropertyDisplayConfig::PropertyDisplayConfig(Tables tables) : tables_(std::move(tables)) {}

QString PropertyDisplayConfig::getDisplayName(const PropertySectionItem& item) const {
    // An item may have no single identifier, shown by a null pointer; it has to be caught here
    // because the family is read through that pointer next.
    const PropertyIdentifier* id = item.identifier();
    if (!id) return QStringLiteral("Unknown");
    const QString* name = nullptr;
    // Each family has its own enum and table, so the family must be known before the matching
    // accessor is called. This also lets families name alike members differently.
    switch (id->family()) {
        case PropertyIdentifier::Family::uvc:
            name = find(tables_.uvcDisplayNames, id->uvc());
            break;
        case PropertyIdentifier::Family::isp:
            name = find(tables_.ispDisplayNames, id->isp());
            break;
        case PropertyIdentifier::Family::realtime:
            name = find(tables_.realtimeDisplayNames, id->realtime());
            break;
    }
    // UvcPropertyId::exposureMode, for instance, has no row, so name stays null and the
    // identifier's own name is shown.
    return name ? *name : id->name();
}

QMap<int, QString> PropertyDisplayConfig::getValueLabelMap(const PropertyIdentifier& id) const {
    // An empty map tells the caller that the property has no named values. QMap keeps its keys
    // sorted, so iterating over the labels goes by ascending value, whatever the order of the
    // table rows.
    const auto* labels = find(tables_.valueLabels, id);
    return labels ? *labels : QMap<int, QString>{};
}

std::optional<RangeSliderLabelConfig> PropertyDisplayConfig::getRangeSliderConfig(
    const RangePropertyPair& pair) const {
    // The row is copied into the optional, so the result does not depend on the lifetime of this
    // config.
    const auto* config = find(tables_.rangeSliders, pair);
    if (!config) return std::nullopt;
    return *config;
}

std::optional<RangeSliderModeValues> PropertyDisplayConfig::getRangeSliderModeValues(
    const PropertyIdentifier& modeProperty) const {
    // Looked up by mode property and not by slider, so one row can serve several sliders: the eHDR
    // exposure and eHDR ratio pairs both name ehdrMode and share its values {1, 0}.
    const auto* values = find(tables_.rangeSliderModeValues, modeProperty);
    if (!values) return std::nullopt;
    return *values;
}

}  // namespace zv
