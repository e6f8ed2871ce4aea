/*
 * Pins the tables behind the property controls by comparing them with literal expectations,
 * starting from the identifier lists and moving on to SDK enums, setting names, profile keys,
 * labels, value mappings, item configs and whole sections. The identifier lists come first because
 * later cases walk them by position, so a reordered member shows up as a mismatch in several
 * tests. Cases up to the eHDR flags read the shared standard tables and leave them unchanged. The
 * remaining ones run on a fixture holding private copies, break one table entry at a time or pass
 * an unsuitable item, and compare the resulting configuration error text.
 */
#include <QStringList>

#include <gtest/gtest.h>

#include "features/property_controls/data/mappers/bralix_property_mapper.h"
#include "features/property_controls/data/mappers/isp_sdk_mapper.h"
#include "features/property_controls/data/mappers/property_profile_keys.h"
#include "features/property_controls/data/mappers/uvc_sdk_mapper.h"
#include "features/property_controls/domain/entities/property_value_mapping.h"
#include "features/property_controls/domain/services/property_control_property_set_resolver.h"
#include "features/property_controls/presentation/config/property_configuration_error.h"
#include "features/property_controls/presentation/config/property_display_config.h"
#include "features/property_controls/presentation/config/property_item_config.h"
#include "features/property_controls/presentation/config/property_section_config.h"

namespace zv {
namespace {

using U = UvcPropertyId;
using I = IspPropertyId;
using R = RealtimePropertyId;
using Kind = PropertyItemConfig::Kind;

// Gives bare member names, so a UVC and an ISP member called brightness look alike here. Use it to
// check one enumeration at a time; idTexts keeps the enumeration name for the cases where the two
// could be mixed up.
template <class E>
QStringList namesOf(const std::vector<E>& members) {
    QStringList out;
    for (E e : members) out << PropertyIdentifier(e).name();
    return out;
}

// Uses the qualified text, so a property set that returned IspPropertyId.gamma in place of
// UvcPropertyId.gamma would fail the comparison.
QStringList idTexts(const std::vector<PropertyIdentifier>& ids) {
    QStringList out;
    for (const auto& id : ids) out << id.toString();
    return out;
}

// The order matters as much as the names: the mapper tests below index these lists row by row, and
// the property set test cuts the ISP list at a fixed position.
TEST(PropertyIdentifiers, MembersInOrderWithNamesAndQualifiedTexts) {
    EXPECT_EQ(namesOf(allUvcPropertyIds()),
              (QStringList{"brightness", "contrast", "hue", "saturation", "sharpness", "gamma", "colorEnable",
                           "whiteBalance", "whiteBalanceMode", "backlightCompensation", "gain", "pan", "tilt",
                           "roll", "zoom", "exposure", "exposureMode", "iris", "focus"}));
    // There are 27 ISP members. triggerMode sits at index 21, directly before the five eHDR
    // members, and PropertySets relies on that placement when it takes the leading 21 names.
    EXPECT_EQ(namesOf(allIspPropertyIds()), (QStringList{"brightness",
                                                         "contrast",
                                                         "saturation",
                                                         "whiteBalanceMode",
                                                         "whiteBalanceTemperature",
                                                         "exposureMode",
                                                         "exposureTime",
                                                         "exposureMinTime",
                                                         "exposureMaxTime",
                                                         "exposureGain",
                                                         "gamma",
                                                         "sharpness",
                                                         "backlightCompensation",
                                                         "specialEffectMode",
                                                         "denoise",
                                                         "flipMode",
                                                         "pan",
                                                         "tilt",
                                                         "zoom",
                                                         "flickMode",
                                                         "jpegQuality",
                                                         "triggerMode",
                                                         "ehdrMode",
                                                         "ehdrExposureMinNumber",
                                                         "ehdrExposureMaxNumber",
                                                         "ehdrRatioMin",
                                                         "ehdrRatioMax"}));
    EXPECT_EQ(namesOf(allRealtimePropertyIds()), (QStringList{"currentExposureTime", "currentGain"}));

    // The qualified text is the enumeration name, a dot and the member name. It reappears inside
    // the configuration error messages checked further down, so changing its form changes those
    // texts too.
    EXPECT_EQ(PropertyIdentifier(I::exposureTime).toString(), "IspPropertyId.exposureTime");
    EXPECT_EQ(PropertyIdentifier(U::brightness).toString(), "UvcPropertyId.brightness");
    EXPECT_EQ(PropertyIdentifier(R::currentGain).toString(), "RealtimePropertyId.currentGain");
    // Equal only as the same member of the same enumeration.
    EXPECT_NE(PropertyIdentifier(U::brightness), PropertyIdentifier(I::brightness));
    // These two both stand first in their own lists, and the pair before shares a name as well.
    // Neither the position nor the name may decide equality without the enumeration.
    EXPECT_NE(PropertyIdentifier(U::brightness), PropertyIdentifier(R::currentExposureTime));
    EXPECT_EQ(PropertyIdentifier(I::gamma), PropertyIdentifier(I::gamma));
}

// Checks the SDK tables row by row against the member lists, and also checks that the lookup by
// identifier agrees with the row it should have come from.
TEST(PropertySdkIdentifiers, EveryMemberMapsAndTheUvcModesShareTheirValuesIdentifier) {
    // The size check is an ASSERT because the loop indexes both lists with the same counter; a
    // longer table would read past the end of the member list.
    ASSERT_EQ(UvcSdkMapper::table().size(), allUvcPropertyIds().size());
    for (std::size_t i = 0; i < UvcSdkMapper::table().size(); ++i) {
        const auto [id, sdk] = UvcSdkMapper::table()[i];
        EXPECT_EQ(id, allUvcPropertyIds()[i]) << "row " << i << " out of member order";
        EXPECT_EQ(UvcSdkMapper::toSdkEnum(id), sdk);
        // The two mode members map to the SDK identifier of the value they govern, so for them the
        // SDK name is whiteBalance or exposure and the name comparison would fail. Their targets
        // are checked explicitly after the loop.
        if (id == U::whiteBalanceMode || id == U::exposureMode) continue;
        EXPECT_EQ(znName(sdk), propertyIdName(id));
    }
    EXPECT_EQ(UvcSdkMapper::toSdkEnum(U::whiteBalanceMode), ZnUvcImageProperties::whiteBalance);
    EXPECT_EQ(UvcSdkMapper::toSdkEnum(U::exposureMode), ZnUvcImageProperties::exposure);
    // Ties the enum to a concrete number. Eighteen members come before focus, two of them are
    // modes that share an identifier, and 18 - 2 leaves 16 distinct SDK identifiers ahead of it.
    EXPECT_EQ(znValue(UvcSdkMapper::toSdkEnum(U::focus)), 16);

    ASSERT_EQ(IspSdkMapper::table().size(), allIspPropertyIds().size());
    // The ISP side has no exceptions: its mode members have SDK identifiers of their own, so the
    // names must agree in all rows.
    for (std::size_t i = 0; i < IspSdkMapper::table().size(); ++i) {
        const auto [id, sdk] = IspSdkMapper::table()[i];
        EXPECT_EQ(id, allIspPropertyIds()[i]) << "row " << i << " out of member order";
        EXPECT_EQ(IspSdkMapper::toSdkEnum(id), sdk);
        EXPECT_EQ(znName(sdk), propertyIdName(id));
    }
}

// Looks up a setting name for each ISP member in member order, so a missing entry, a wrong name or
// a swapped pair changes the resulting list.
TEST(PropertyNetworkSettingNames, TotalOverIspPropertyId) {
    // The names cannot be derived by a plain camel case to snake case conversion: whiteBalanceMode
    // would become white_balance_mode, while the setting is whitebalance_mode. That is why the
    // full list is spelled out.
    const QStringList expected{"brightness",
                               "contrast",
                               "saturation",
                               "whitebalance_mode",
                               "whitebalance_temperature",
                               "exposure_mode",
                               "exposure_time",
                               "exposure_min_time",
                               "exposure_max_time",
                               "exposure_gain",
                               "gamma",
                               "sharpness",
                               "backlight_compensation",
                               "special_effect_mode",
                               "denoise",
                               "flip_mode",
                               "pan",
                               "tilt",
                               "zoom",
                               "flick_mode",
                               "jpeg_quality",
                               "trigger_mode",
                               "ehdr_mode",
                               "ehdr_exposure_min_number",
                               "ehdr_exposure_max_number",
                               "ehdr_ratio_min",
                               "ehdr_ratio_max"};
    QStringList names;
    for (I id : allIspPropertyIds()) names << BralixPropertyMapper::toSettingName(id);
    EXPECT_EQ(names, expected);
    // The lookup above finds a row by its identifier and would hide a change in row order. This
    // loop goes by position and pins the order itself.
    for (std::size_t i = 0; i < BralixPropertyMapper::table().size(); ++i) {
        EXPECT_EQ(BralixPropertyMapper::table()[i].first, allIspPropertyIds()[i]);
    }
}

// Covers both profile objects, where a member may have no key at all. The lookups return an
// optional, and the test writes a dash for an empty one so that the gaps keep their place in the
// list.
TEST(PropertyProfileKeysTable, KeysOfBothProfileObjects) {
    // Five UVC members have no key: hue, colorEnable, roll, iris and focus. Three others use the
    // same key as their ISP counterpart and not their own name: whiteBalance is
    // WhiteBalanceTemperature, gain is ExposureGain and exposure is ExposureTime.
    const QStringList uvcExpected{"Brightness",
                                  "Contrast",
                                  "-",
                                  "Saturation",
                                  "Sharpness",
                                  "Gamma",
                                  "-",
                                  "WhiteBalanceTemperature",
                                  "WhiteBalanceMode",
                                  "BacklightCompensation",
                                  "ExposureGain",
                                  "Pan",
                                  "Tilt",
                                  "-",
                                  "Zoom",
                                  "ExposureTime",
                                  "ExposureMode",
                                  "-",
                                  "-"};
    QStringList uvc;
    for (U id : allUvcPropertyIds()) uvc << PropertyProfileKeys::uvcProfileKey(id).value_or("-");
    EXPECT_EQ(uvc, uvcExpected);

    // Only triggerMode lacks a key here. JpegQual and the eHDR spellings differ from the
    // capitalised member names, so generating keys from names would not reproduce this list.
    const QStringList ispExpected{"Brightness",
                                  "Contrast",
                                  "Saturation",
                                  "WhiteBalanceMode",
                                  "WhiteBalanceTemperature",
                                  "ExposureMode",
                                  "ExposureTime",
                                  "ExposureMinTime",
                                  "ExposureMaxTime",
                                  "ExposureGain",
                                  "Gamma",
                                  "Sharpness",
                                  "BacklightCompensation",
                                  "SpecialEffectMode",
                                  "Denoise",
                                  "FlipMode",
                                  "Pan",
                                  "Tilt",
                                  "Zoom",
                                  "FlickMode",
                                  "JpegQual",
                                  "-",
                                  "eHDRMode",
                                  "eHDRExposureMinNumber",
                                  "eHDRExposureMaxNumber",
                                  "eHDRRatioMin",
                                  "eHDRRatioMax"};
    QStringList isp;
    for (I id : allIspPropertyIds()) isp << PropertyProfileKeys::ispProfileKey(id).value_or("-");
    EXPECT_EQ(isp, ispExpected);
}

// Covers three outcomes of a name lookup: a label from the table, the member name when the table
// has no label, and Unknown for an item that is not an identifier.
TEST(PropertyDisplayNames, TableWithMemberNameAndUnknownFallbacks) {
    const auto& d = PropertyDisplayConfig::standard();
    QStringList uvc;
    for (U id : allUvcPropertyIds()) uvc << d.getDisplayName(id);
    // whiteBalanceMode and exposureMode appear here under their raw member names, which is the
    // fallback at work. Their ISP counterparts below do have labels.
    EXPECT_EQ(uvc, (QStringList{"Brightness", "Contrast", "Hue", "Saturation", "Sharpness", "Gamma",
                                "Color Enable", "CCT", "whiteBalanceMode", "Backlight", "Gain", "Pan", "Tilt",
                                "Roll", "Zoom", "Exposure", "exposureMode", "Iris", "Focus"}));
    QStringList isp;
    for (I id : allIspPropertyIds()) isp << d.getDisplayName(id);
    // The minimum and maximum members of each eHDR range share one label, the same text that the
    // range slider configuration gives for the pair.
    EXPECT_EQ(isp, (QStringList{"Brightness",
                                "Contrast",
                                "Saturation",
                                "White Balance Mode",
                                "CCT",
                                "Exposure Mode",
                                "Exposure",
                                "Exposure Min Time",
                                "Exposure Max Time",
                                "Gain",
                                "Gamma",
                                "Sharpness",
                                "Backlight",
                                "Filter",
                                "Denoise",
                                "Flip Mode",
                                "Pan",
                                "Tilt",
                                "Zoom",
                                "Flick Mode",
                                "Mjpg Quality",
                                "Trigger Mode",
                                "eHDR Mode",
                                "eHDR Exposure",
                                "eHDR Exposure",
                                "eHDR Ratio",
                                "eHDR Ratio"}));
    // The realtime exposure is labelled Unit, and the realtime pair item takes this name from its
    // first member.
    EXPECT_EQ(d.getDisplayName(R::currentExposureTime), "Unit");
    EXPECT_EQ(d.getDisplayName(R::currentGain), "Gain");
    // Not unique: three "Gain"s, two "CCT"s.
    EXPECT_EQ(d.getDisplayName(U::gain), d.getDisplayName(I::exposureGain));
    // Because labels repeat, a display name cannot serve as a key that leads back to an
    // identifier.
    EXPECT_EQ(d.getDisplayName(U::whiteBalance), d.getDisplayName(I::whiteBalanceTemperature));
    // Anything that is no identifier.
    EXPECT_EQ(d.getDisplayName(PropertySectionItem{}), "Unknown");
    // A pair has no name under this lookup, even though it is a known range. Its title comes from
    // getRangeSliderConfig instead.
    EXPECT_EQ(d.getDisplayName(RangePropertyPair::ehdrRatio), "Unknown");
}

// One expected row per property with a fixed set of values. The domain side supplies the values,
// their order and the switch meaning, while the presentation side supplies the labels.
struct MappingRow {
    PropertyIdentifier id;
    const char* mappingName;
    std::vector<int> valid;
    // The order in which options are offered, which may differ from numeric order. For ISP
    // exposure, {1, 2, 0} puts Auto first, then AGC, then Manual.
    std::vector<int> order;
    QStringList labels;  // by value
    // Filled only for the property shown as a switch. Toggles and dropdowns leave it empty, and a
    // switch built from a mapping without it is rejected.
    std::optional<SwitchSemantics> switchSemantics;
};

// Compares the mapping factory and the label tables in one pass, so a value added on one side
// without the other is caught here as well as when an item is built.
TEST(PropertyValueMappings, ValidValuesLabelsDisplayOrdersAndSwitchSemantics) {
    const std::vector<MappingRow> rows{
        {I::exposureMode, "IspExposureModeMapping", {0, 1, 2}, {1, 2, 0}, {"Manual", "Auto", "AGC"}, {}},
        {U::exposureMode, "UvcExposureModeMapping", {0, 1}, {1, 0}, {"Manual", "Auto"}, {}},
        {I::whiteBalanceMode, "IspWhiteBalanceModeMapping", {0, 1}, {1, 0}, {"Manual", "Auto"}, {}},
        {U::whiteBalanceMode, "UvcWhiteBalanceModeMapping", {0, 1}, {1, 0}, {"Manual", "Auto"}, {}},
        {I::specialEffectMode,
         "SpecialEffectModeMapping",
         {0, 1, 2, 3, 4},
         {0, 1, 2, 3, 4},
         {"Normal", "Black and White", "Grayscale", "Negative", "Sketch"},
         {}},
        {I::flickMode,
         "FlickerModeMapping",
         {0, 1, 2, 3},
         {0, 1, 2, 3},
         {"Disable", "50Hz", "60Hz", "Auto"},
         {}},
        // eHDR is on at 0 ("Enable").
        {I::ehdrMode, "EhdrModeMapping", {0, 1}, {0, 1}, {"Enable", "Disable"}, SwitchSemantics{1, 0}},
        {I::flipMode,
         "FlipModeMapping",
         {0, 1, 2, 3},
         {0, 1, 2, 3},
         {"Normal", "Horizontal Flip", "Vertical Flip", QString::fromUtf8("Rotate 180°")},
         {}},
    };
    const auto& factory = PropertyValueMappingFactory::standard();
    const auto& display = PropertyDisplayConfig::standard();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id.toString().toStdString());
        // The factory hands out a pointer, with null meaning that the property has no mapping. The
        // ASSERT below must come before the dereferences.
        const PropertyValueMapping* m = factory.getMapping(row.id);
        ASSERT_NE(m, nullptr);
        // Compares addresses, not contents: repeated lookups must return the same object.
        EXPECT_EQ(m, factory.getMapping(row.id)) << "one shared instance";
        EXPECT_EQ(m->name(), row.mappingName);
        EXPECT_EQ(m->getValidValues(), row.valid);
        EXPECT_EQ(m->getDisplayOrder(), row.order);
        EXPECT_EQ(m->getSwitchSemantics(), row.switchSemantics);
        // The label map is sorted by its integer key, so keys and labels come out in numeric order
        // whatever the display order is. For ISP exposure that gives Manual, Auto, AGC.
        const auto labels = display.getValueLabelMap(row.id);
        EXPECT_EQ(labels.values(), row.labels);
        EXPECT_EQ(labels.keys(), QList<int>(row.valid.begin(), row.valid.end()));
    }
    // A plain numeric property has no mapping and an empty label map. That is a normal result of
    // the lookup, and becomes an error only when a control kind needs the mapping.
    EXPECT_EQ(factory.getMapping(I::brightness), nullptr);
    EXPECT_TRUE(display.getValueLabelMap(I::brightness).isEmpty());
    EXPECT_EQ(factory.getMapping(U::gain), nullptr);
}

// A range slider needs two entries: a configuration keyed by the pair, which gives a title and the
// governing mode property, and the mode values keyed by that property.
TEST(PropertyRangeSliders, ConfigurationsAndModeValues) {
    const auto& d = PropertyDisplayConfig::standard();
    EXPECT_EQ(d.getRangeSliderConfig(RangePropertyPair::ehdrExposureNumber),
              (RangeSliderLabelConfig{"eHDR Exposure", I::ehdrMode}));
    EXPECT_EQ(d.getRangeSliderConfig(RangePropertyPair::ehdrRatio),
              (RangeSliderLabelConfig{"eHDR Ratio", I::ehdrMode}));
    EXPECT_EQ(d.getRangeSliderConfig(RangePropertyPair::exposureTime),
              (RangeSliderLabelConfig{"Duration", I::exposureMode}));
    // The pair is ordered, minimum before maximum. The same two members the other way round are a
    // different pair and have no configuration.
    EXPECT_EQ(d.getRangeSliderConfig(RangePropertyPair{I::ehdrRatioMax, I::ehdrRatioMin}), std::nullopt);
    // The second number is the mode value at which the range applies: 0 for eHDR, which is on at
    // 0, and 1 for automatic exposure. The range slider items report it as activeModeValue.
    EXPECT_EQ(d.getRangeSliderModeValues(I::ehdrMode), (RangeSliderModeValues{1, 0}));
    EXPECT_EQ(d.getRangeSliderModeValues(I::exposureMode), (RangeSliderModeValues{0, 1}));
    // Being a mode property with a value mapping is not enough. White balance governs no range, so
    // it has no entry.
    EXPECT_EQ(d.getRangeSliderModeValues(I::whiteBalanceMode), std::nullopt);
    EXPECT_EQ(RangePropertyPair::ehdrRatio.toString(),
              "RangePropertyPair(min: IspPropertyId.ehdrRatioMin, max: IspPropertyId.ehdrRatioMax)");
}

// Kind and, for sliders, whether the range labels show.
std::pair<Kind, bool> kindOf(const PropertyItemConfigPtr& c) {
    // The label flag exists on the slider type, so it has to be read through a cast. Other kinds
    // report false, which is why the special rows of the next test carry false.
    if (auto s = std::dynamic_pointer_cast<const SliderPropertyItemConfig>(c))
        return {Kind::slider, s->showRangeLabels()};
    return {c->kind(), false};
}

// Builds an item for each UVC and ISP identifier. Slider with range labels is the default
// expectation, and the table of special rows overrides it.
TEST(PropertyItemConfigs, KindPerIdentifier) {
    const auto& f = PropertyItemConfigFactory::standard();
    // The complete list of exceptions to the slider default. An identifier given another control
    // kind in the standard tables needs a row here too.
    const std::vector<std::pair<PropertyIdentifier, std::pair<Kind, bool>>> special{
        {I::exposureMode, {Kind::toggle, false}},     {I::whiteBalanceMode, {Kind::toggle, false}},
        {U::whiteBalanceMode, {Kind::toggle, false}}, {U::exposureMode, {Kind::toggle, false}},
        {I::ehdrMode, {Kind::switchControl, false}},  {I::specialEffectMode, {Kind::dropdown, false}},
        {I::flickMode, {Kind::dropdown, false}},      {I::flipMode, {Kind::dropdown, false}},
        {I::exposureTime, {Kind::unitAdjust, false}},
    };
    std::vector<PropertyIdentifier> all(allUvcPropertyIds().begin(), allUvcPropertyIds().end());
    all.insert(all.end(), allIspPropertyIds().begin(), allIspPropertyIds().end());
    for (const auto& id : all) {
        SCOPED_TRACE(id.toString().toStdString());
        // Every slider shows its range labels.
        std::pair<Kind, bool> expected{Kind::slider, true};
        for (const auto& [key, kind] : special) {
            if (key == id) expected = kind;
        }
        const auto config = f.from(id);
        EXPECT_EQ(kindOf(config), expected);
        EXPECT_EQ(config->propertyId(), id);
        // Items take their title from the display table, including the member name fallback, so
        // the UVC mode toggles are expected to show their raw names.
        EXPECT_EQ(config->displayName(), PropertyDisplayConfig::standard().getDisplayName(id));
    }
}

// Checks what each specialised item adds to the common fields. The casts are asserted before use
// because a wrong item kind yields a null pointer.
TEST(PropertyItemConfigs, ExtraFieldsOfTogglesSwitchesDropdownsAndPairs) {
    const auto& f = PropertyItemConfigFactory::standard();
    auto ispExposure = std::dynamic_pointer_cast<const TogglePropertyItemConfig>(f.from(I::exposureMode));
    ASSERT_TRUE(ispExposure);
    // Options are the display order joined with the labels: {1, 2, 0} with 0 Manual, 1 Auto and 2
    // AGC gives Auto 1, AGC 2, Manual 0.
    EXPECT_EQ(ispExposure->options(),
              (std::vector<ToggleItemOption>{{"Auto", 1}, {"AGC", 2}, {"Manual", 0}}));
    EXPECT_FALSE(ispExposure->isModeSelection());
    auto uvcWb = std::dynamic_pointer_cast<const TogglePropertyItemConfig>(f.from(U::whiteBalanceMode));
    ASSERT_TRUE(uvcWb);
    EXPECT_EQ(uvcWb->options(), (std::vector<ToggleItemOption>{{"Auto", 1}, {"Manual", 0}}));
    EXPECT_TRUE(uvcWb->isModeSelection());
    EXPECT_EQ(uvcWb->displayName(), "whiteBalanceMode");

    auto ehdr = std::dynamic_pointer_cast<const SwitchPropertyItemConfig>(f.from(I::ehdrMode));
    ASSERT_TRUE(ehdr);
    // On is 0 and off is 1, the reverse of the usual reading. Code that treats a nonzero value as
    // enabled would invert this switch.
    EXPECT_EQ(ehdr->onValue(), 0);
    EXPECT_EQ(ehdr->offValue(), 1);

    auto flick = std::dynamic_pointer_cast<const DropdownPropertyItemConfig>(f.from(I::flickMode));
    ASSERT_TRUE(flick);
    // Dropdown options hold labels without their values. For this property the display order is 0
    // to 3, so the position in the list happens to equal the value.
    EXPECT_EQ(flick->options(), (QStringList{"Disable", "50Hz", "60Hz", "Auto"}));

    auto duration = std::dynamic_pointer_cast<const RangeSliderPropertyItemConfig>(
        f.from(RangePropertyPair::exposureTime));
    ASSERT_TRUE(duration);
    // A range slider reports the governing mode as its identifier, not its minimum or maximum
    // member. Those are reached through pair().
    EXPECT_EQ(duration->propertyId(), PropertyIdentifier(I::exposureMode));
    EXPECT_EQ(duration->label(), "Duration");
    EXPECT_EQ(duration->activeModeValue(), 1);
    EXPECT_EQ(duration->pair(), RangePropertyPair::exposureTime);
    auto ratio =
        std::dynamic_pointer_cast<const RangeSliderPropertyItemConfig>(f.from(RangePropertyPair::ehdrRatio));
    ASSERT_TRUE(ratio);
    EXPECT_EQ(ratio->propertyId(), PropertyIdentifier(I::ehdrMode));
    EXPECT_EQ(ratio->label(), "eHDR Ratio");
    EXPECT_EQ(ratio->activeModeValue(), 0);

    auto live = std::dynamic_pointer_cast<const RealtimePropertyPairItemConfig>(
        f.from(RealtimePropertyPair::currentExposureWithGain));
    ASSERT_TRUE(live);
    // The paired readout is identified and titled by its first member. The gain half does not show
    // in either field.
    EXPECT_EQ(live->propertyId(), PropertyIdentifier(R::currentExposureTime));
    EXPECT_EQ(live->displayName(), "Unit");
}

// "<Kind>:<identifier member>" per item, to compare whole sections.
QStringList describe(const PropertySectionConfig& s) {
    QStringList out;
    for (const auto& item : s.items()) {
        QString kind;
        switch (item->kind()) {
            case Kind::toggle:
                kind = "toggle";
                break;
            case Kind::switchControl:
                kind = "switch";
                break;
            case Kind::dropdown:
                kind = "dropdown";
                break;
            case Kind::unitAdjust:
                kind = "unitAdjust";
                break;
            case Kind::slider:
                kind = "slider";
                break;
            case Kind::rangeSlider:
                // The label is added because both eHDR range sliders report ehdrMode as their
                // identifier and would otherwise give identical text. The static cast relies on
                // kind() naming the actual type.
                kind = "range(" +
                       std::static_pointer_cast<const RangeSliderPropertyItemConfig>(item)->label() + ")";
                break;
            case Kind::realtimePair:
                kind = "realtime";
                break;
        }
        out << kind + ":" + item->propertyId().toString();
    }
    return out;
}

// Compares each section as a whole, so a missing, extra, moved or differently rendered item fails.
// Section order is its own choice and does not follow the member order.
TEST(PropertySections, ItemsInOrderAndSubtitles) {
    using S = PropertySectionConfigs;
    // The mode toggle comes before the value it governs, although whiteBalance precedes
    // whiteBalanceMode in the enumeration.
    EXPECT_EQ(describe(S::uvcWhiteBalance()),
              (QStringList{"toggle:UvcPropertyId.whiteBalanceMode", "slider:UvcPropertyId.whiteBalance"}));
    EXPECT_EQ(describe(S::uvcExposure()),
              (QStringList{"toggle:UvcPropertyId.exposureMode", "slider:UvcPropertyId.exposure",
                           "slider:UvcPropertyId.gain"}));
    // Together the four UVC sections place 17 of the 19 members; colorEnable and roll appear in
    // none of them.
    QStringList uvcAdjust;
    for (const char* m : {"contrast", "saturation", "sharpness", "gamma", "brightness", "hue",
                          "backlightCompensation", "focus", "iris"}) {
        uvcAdjust << QStringLiteral("slider:UvcPropertyId.") + m;
    }
    EXPECT_EQ(describe(S::uvcImageAdjust()), uvcAdjust);
    EXPECT_EQ(
        describe(S::uvcRegionOfInterest()),
        (QStringList{"slider:UvcPropertyId.zoom", "slider:UvcPropertyId.pan", "slider:UvcPropertyId.tilt"}));
    EXPECT_EQ(describe(S::ispWhiteBalance()), (QStringList{"toggle:IspPropertyId.whiteBalanceMode",
                                                           "slider:IspPropertyId.whiteBalanceTemperature"}));
    // The switch and both ranges carry the same identifier, so within this section an item cannot
    // be found by its identifier alone.
    EXPECT_EQ(describe(S::ehdr()),
              (QStringList{"switch:IspPropertyId.ehdrMode", "range(eHDR Exposure):IspPropertyId.ehdrMode",
                           "range(eHDR Ratio):IspPropertyId.ehdrMode"}));
    EXPECT_EQ(describe(S::ispImageAdjust()),
              (QStringList{"slider:IspPropertyId.contrast", "slider:IspPropertyId.saturation",
                           "slider:IspPropertyId.sharpness", "slider:IspPropertyId.gamma",
                           "slider:IspPropertyId.denoise", "slider:IspPropertyId.backlightCompensation",
                           "slider:IspPropertyId.brightness", "slider:IspPropertyId.jpegQuality",
                           "dropdown:IspPropertyId.specialEffectMode", "dropdown:IspPropertyId.flickMode"}));
    EXPECT_EQ(describe(S::ispRegionOfInterest()),
              (QStringList{"slider:IspPropertyId.zoom", "slider:IspPropertyId.pan",
                           "slider:IspPropertyId.tilt", "dropdown:IspPropertyId.flipMode"}));

    EXPECT_EQ(S::uvcImageAdjust().subtitle(), QString("Real-time dynamic adjustment"));
    EXPECT_EQ(S::ispImageAdjust().subtitle(), QString("Real-time dynamic adjustment"));
    EXPECT_EQ(S::ehdr().subtitle(), std::nullopt);
    // Equal addresses show that the accessor returns one lasting object and does not rebuild the
    // section on each call.
    EXPECT_EQ(&S::ehdr(), &S::ehdr()) << "built once";
}

// The exposure section is the one whose contents depend on a current value: the toggle always
// leads, and the items after it follow the ISP exposure mode.
TEST(PropertySections, IspExposureFollowsTheExposureMode) {
    const QStringList manual{"toggle:IspPropertyId.exposureMode", "unitAdjust:IspPropertyId.exposureTime",
                             "slider:IspPropertyId.exposureGain"};
    // Manual (0) and AGC (2) give the same items, with exposure time and gain set by the user.
    // Auto (1) swaps them for the live readout and the permitted duration range.
    EXPECT_EQ(describe(PropertySectionConfigs::ispExposureForMode(0)), manual);
    EXPECT_EQ(describe(PropertySectionConfigs::ispExposureForMode(2)), manual);
    EXPECT_EQ(
        describe(PropertySectionConfigs::ispExposureForMode(1)),
        (QStringList{"toggle:IspPropertyId.exposureMode", "realtime:RealtimePropertyId.currentExposureTime",
                     "range(Duration):IspPropertyId.exposureMode"}));
    // An unknown mode keeps the toggle alone, so a known mode can still be chosen from the
    // section.
    EXPECT_EQ(describe(PropertySectionConfigs::ispExposureForMode(5)),
              (QStringList{"toggle:IspPropertyId.exposureMode"}));
    EXPECT_EQ(PropertySectionConfigs::ispExposureForMode(1).subtitle(), std::nullopt);
}

// The two flags are UVC support and eHDR support, in that order. The chosen control mode is a
// request that gives way when UVC is not supported.
TEST(PropertySets, ByControlModeAndCapabilities) {
    // Only 11 of the 19 UVC members belong to the set, and they follow an order of their own: each
    // mode comes before its value, unlike in the enumeration.
    const QStringList uvc{"UvcPropertyId.brightness",   "UvcPropertyId.contrast",
                          "UvcPropertyId.saturation",   "UvcPropertyId.sharpness",
                          "UvcPropertyId.gamma",        "UvcPropertyId.whiteBalanceMode",
                          "UvcPropertyId.whiteBalance", "UvcPropertyId.backlightCompensation",
                          "UvcPropertyId.exposureMode", "UvcPropertyId.exposure",
                          "UvcPropertyId.gain"};
    QStringList isp;
    for (I id : allIspPropertyIds()) {
        if (id != I::triggerMode) isp << PropertyIdentifier(id).toString();
    }
    // With triggerMode left out, ehdrMode moves to index 21, so the first 21 entries run from
    // brightness to jpegQuality. A new member inserted before the eHDR group shifts this cut.
    const QStringList ispWithoutEhdr = isp.mid(0, 21);
    using Resolver = PropertyControlPropertySetResolver;
    EXPECT_EQ(idTexts(Resolver::propertiesFor({true, false}, ControlMode::uvc)), uvc);
    // eHDR support makes no difference while UVC mode is in effect; it matters only once an ISP
    // set is returned.
    EXPECT_EQ(idTexts(Resolver::propertiesFor({true, true}, ControlMode::uvc)), uvc);
    // UVC mode without UVC support falls back to an ISP set.
    EXPECT_EQ(idTexts(Resolver::propertiesFor({false, true}, ControlMode::uvc)), isp);
    EXPECT_EQ(idTexts(Resolver::propertiesFor({false, false}, ControlMode::uvc)), ispWithoutEhdr);
    EXPECT_EQ(idTexts(Resolver::propertiesFor({true, true}, ControlMode::isp)), isp);
    EXPECT_EQ(idTexts(Resolver::propertiesFor({true, false}, ControlMode::isp)), ispWithoutEhdr);
    // 27 members less triggerMode leaves 26, and the five eHDR members bring the shorter set down
    // to 21.
    EXPECT_EQ(isp.size(), 26);
    EXPECT_FALSE(ispWithoutEhdr.join(",").contains("ehdr"));
}

// Collects the flagged members across the whole enumeration, so a member flagged by mistake fails
// as surely as one left out.
TEST(PropertyEhdrFlags, OnlyTheFiveEhdrMembers) {
    QStringList related;
    for (I id : allIspPropertyIds()) {
        if (isEHDRRelated(id)) related << propertyIdName(id);
    }
    EXPECT_EQ(related, (QStringList{"ehdrMode", "ehdrExposureMinNumber", "ehdrExposureMaxNumber",
                                    "ehdrRatioMin", "ehdrRatioMax"}));
}

// A factory over copies of the program's tables that a case breaks.
struct BrokenTables : ::testing::Test {
    // A test fixture is constructed afresh for each test, so these copies start whole and a break
    // made in one case cannot reach the next or the shared tables.
    std::vector<PropertyValueMappingDefinition> mappings = PropertyValueMappingFactory::standardDefinitions();
    PropertyDisplayConfig::Tables display = PropertyDisplayConfig::standardTables();
    PropertyItemConfigFactory::ControlKinds kinds = PropertyItemConfigFactory::standardControlKinds();

    // Returns a reference into the fixture's own copy, so assigning through it changes what the
    // next build sees. An absent row throws, which keeps a case from passing without having broken
    // anything.
    PropertyValueMappingDefinition& mappingOf(PropertyIdentifier id) {
        for (auto& m : mappings) {
            if (m.id == id) return m;
        }
        throw std::logic_error("no mapping row");
    }
    // The loop binds by reference, so the returned map is the stored one and edits to it take
    // effect.
    QMap<int, QString>& labelsOf(PropertyIdentifier id) {
        for (auto& [key, labels] : display.valueLabels) {
            if (key == id) return labels;
        }
        throw std::logic_error("no label row");
    }
    // Removes the rows whose first element equals the key, and does nothing if there are none. It
    // suits the tables of pairs; mapping definitions are keyed by their id field and are erased
    // directly.
    template <class Row>
    static void drop(std::vector<Row>& rows, const auto& key) {
        std::erase_if(rows, [&](const Row& r) { return r.first == key; });
    }

    // The text a section of items fails with when built over the (broken) tables.
    std::string failureOf(const std::vector<PropertySectionItem>& items) {
        // The factories are rebuilt on each call from the tables as they stand, so a case can
        // break an entry, check the message, repair it and break another.
        const PropertyValueMappingFactory mappingFactory(mappings);
        const PropertyDisplayConfig displayConfig(display);
        const PropertyItemConfigFactory factory(mappingFactory, displayConfig, kinds);
        try {
            // Constructing the section is the whole trial, since its items are built there. The
            // section itself is discarded.
            PropertySectionConfig section(items, std::nullopt, factory);
        } catch (const PropertyConfigurationError& e) {
            // Only configuration errors become text. Another exception type would escape and fail
            // the test through the framework.
            return e.toText().toStdString();
        }
        // An ordinary string stands for success, so a build that wrongly succeeds shows up as a
        // readable difference from the expected message.
        return "built without failure";
    }
};

// The baseline for the cases below: the unmodified copies must build, so a failure there comes
// from the break or from the item passed in.
TEST_F(BrokenTables, UnbrokenCopiesBuildEverySection) {
    for (const auto& section : PropertySectionConfigs::definitions()) {
        EXPECT_EQ(failureOf(section.items), "built without failure");
    }
    // The exposure items depend on the mode and are obtained by a separate call, so the three
    // known modes are built here as well.
    for (int mode : {0, 1, 2}) {
        EXPECT_EQ(failureOf(PropertySectionConfigs::ispExposureItemsForMode(mode)), "built without failure");
    }
}

// Toggles, switches and dropdowns need a mapping, and each reports its absence with its own
// control kind. The toggle message also puts the identifier in parentheses, so the texts are not
// interchangeable.
TEST_F(BrokenTables, MissingMappingPerControlKind) {
    // One property of each kind is removed at once. The checks stay independent because each build
    // below asks for a single property.
    std::erase_if(mappings, [](const auto& m) {
        return m.id == I::flipMode || m.id == I::ehdrMode || m.id == I::whiteBalanceMode;
    });
    EXPECT_EQ(failureOf({I::flipMode}),
              "IspPropertyId.flipMode has no mapping in PropertyValueMapping. Add a mapping before creating "
              "dropdown "
              "control.");
    EXPECT_EQ(
        failureOf({I::ehdrMode}),
        "IspPropertyId.ehdrMode has no mapping in PropertyValueMapping. Add a mapping before creating switch "
        "control.");
    EXPECT_EQ(failureOf({I::whiteBalanceMode}),
              "(IspPropertyId.whiteBalanceMode) has no mapping in PropertyValueMapping. Add a mapping before "
              "creating "
              "toggle control.");
    // A table that makes a plain property a dropdown.
    kinds.emplace_back(I::brightness, PropertyItemControlKind::dropdown);
    // contrast comes first and builds as a slider, which needs no mapping. The message must
    // therefore name the second item, which the added row has turned into a dropdown.
    EXPECT_EQ(failureOf({I::contrast, I::brightness}),
              "IspPropertyId.brightness has no mapping in PropertyValueMapping. Add a mapping before "
              "creating dropdown "
              "control.");
}

// The valid values and the label keys must be the same set, and the message lists the differences
// in both directions.
TEST_F(BrokenTables, LabelMismatchNamesTheMissingAndExtraValues) {
    // One label is removed and another added, so both sides still hold three entries: {0, 1, 2}
    // against {0, 1, 7}. A comparison of counts would miss this; comparing the sets reports 2 as
    // missing and 7 as extra.
    labelsOf(I::exposureMode).remove(2);
    labelsOf(I::exposureMode).insert(7, "Seven");
    EXPECT_EQ(failureOf({I::exposureMode}),
              "Label mismatch for (IspPropertyId.exposureMode):\n"
              "  Valid values from domain: {0, 1, 2}\n"
              "  Label values from presentation: {0, 1, 7}\n"
              "  Missing labels: {2}\n"
              "  Extra labels: {7}\n"
              "\n"
              "Fix: Update PropertyDisplayConfig.getValueLabelMap() to include all valid values for "
              "IspPropertyId.exposureMode.");
    // Dropdowns are checked the same way; order does not count.
    labelsOf(I::flickMode).remove(3);
    // With nothing added, the extra set is empty and prints as a bare pair of braces.
    EXPECT_EQ(failureOf({I::flickMode}),
              "Label mismatch for (IspPropertyId.flickMode):\n"
              "  Valid values from domain: {0, 1, 2, 3}\n"
              "  Label values from presentation: {0, 1, 2}\n"
              "  Missing labels: {3}\n"
              "  Extra labels: {}\n"
              "\n"
              "Fix: Update PropertyDisplayConfig.getValueLabelMap() to include all valid values for "
              "IspPropertyId.flickMode.");
}

// The label check compares valid values with labels and leaves the display order out. A stray
// value there does not stop the build; it becomes an option with a placeholder label.
TEST_F(BrokenTables, DisplayOrderValueWithoutLabelShowsUnknown) {
    // 9 is neither a valid value nor labelled, while 0 and 1 still match on both sides, so the
    // toggle builds with three options in exactly this order.
    mappingOf(U::exposureMode).displayOrder = {1, 0, 9};
    // The factories are built by hand because this case inspects the finished item, and failureOf
    // returns only text.
    const PropertyValueMappingFactory mappingFactory(mappings);
    const PropertyDisplayConfig displayConfig(display);
    const PropertyItemConfigFactory factory(mappingFactory, displayConfig, kinds);
    auto toggle = std::dynamic_pointer_cast<const TogglePropertyItemConfig>(factory.from(U::exposureMode));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->options(), (std::vector<ToggleItemOption>{{"Auto", 1}, {"Manual", 0}, {"Unknown", 9}}));
}

// A switch has two conditions beyond having a mapping: exactly two valid values, and semantics
// that say which one means on.
TEST_F(BrokenTables, SwitchNeedsTwoValuesAndSemantics) {
    // The labels still cover only 0 and 1, yet the expected message is the one about the count,
    // with the offending values listed.
    mappingOf(I::ehdrMode).validValues = {0, 1, 2};
    EXPECT_EQ(
        failureOf({I::ehdrMode}),
        "IspPropertyId.ehdrMode must have exactly 2 valid values for switch control, but has 3: [0, 1, 2]");
    // Restoring the two values first leaves the missing semantics as the only fault, so the second
    // message cannot come from the count check.
    mappingOf(I::ehdrMode).validValues = {0, 1};
    mappingOf(I::ehdrMode).switchSemantics.reset();
    EXPECT_EQ(failureOf({I::ehdrMode}),
              "IspPropertyId.ehdrMode mapping must implement getSwitchSemantics() for switch controls");
}

// Realtime identifiers are accepted in a section only as one particular pair, so a single one and
// a differently ordered pair both fail.
TEST_F(BrokenTables, RealtimeIdentifiersOnlyAsTheOnePair) {
    // The exposure toggle ahead of it is valid, so the failure comes from the lone realtime
    // identifier and the message points to the pair to use.
    EXPECT_EQ(failureOf({I::exposureMode, R::currentGain}),
              "(RealtimePropertyId.currentGain) should not be used individually. Use "
              "RealtimePropertyId.currentExposureWithGain for paired display.");
    // Both members are the right ones but swapped. Order counts, since the first member gives the
    // pair item its identifier and title.
    EXPECT_EQ(failureOf({RealtimePropertyPair{R::currentGain, R::currentExposureTime}}),
              "Invalid realtime property pair: (RealtimePropertyId.currentGain, "
              "RealtimePropertyId.currentExposureTime). "
              "Valid pairs: [(RealtimePropertyId.currentExposureTime, RealtimePropertyId.currentGain)]");
}

// Breaks the two lookups of a range slider in turn: first the configuration for the pair, then the
// mode values of the property that the configuration names.
TEST_F(BrokenTables, RangeSliderNeedsItsConfigurationAndModeValues) {
    // Both members exist but form no configured pair. Nothing in the tables has been changed yet,
    // so the failure is due to the pair itself.
    EXPECT_EQ(
        failureOf({RangePropertyPair{I::exposureMinTime, I::exposureGain}}),
        "No range slider configuration for PropertyIdPair(IspPropertyId.exposureMinTime, "
        "IspPropertyId.exposureGain). Add configuration in PropertyDisplayConfig.getRangeSliderConfig().");
    // The eHDR ratio keeps its configuration, which leads to ehdrMode; only the mode values are
    // gone. The message therefore names ehdrMode and not the pair.
    drop(display.rangeSliderModeValues, PropertyIdentifier(I::ehdrMode));
    EXPECT_EQ(failureOf({RangePropertyPair::ehdrRatio}),
              "Property IspPropertyId.ehdrMode is not configured as a range slider mode property. Add it to "
              "PropertyDisplayConfig.getRangeSliderModeValues().");
}

// A default item holds neither an identifier nor a pair. The display name lookup answers Unknown
// for it, but building a section from it is an error, even after a valid first item.
TEST_F(BrokenTables, ItemThatIsNeitherIdentifierNorPair) {
    EXPECT_EQ(failureOf({I::gamma, PropertySectionItem{}}),
              "Item must be PropertyIdentifier or PropertyIdPair, got: Null");
}

}  // namespace
}  // namespace zv
