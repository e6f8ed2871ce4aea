/*
 * Checks how a property record becomes the configuration a control row draws. A Property goes into
 * PropertyViewModel, or a pair of them into RangeSliderConfigFactory, and out comes a
 * PropertyControlConfig whose kind holds the settings of one control type; DisabledConfigFactory
 * builds the same type from an item description alone. Most checks read that configuration
 * directly through kindOf, and a few build a real PropertyControl from it. Tests that expect log
 * entries start a LogCapture before calling the factory.
 */
#include "features/property_controls/presentation/view_models/property_view_model.h"

#include <QTest>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "features/property_controls/presentation/config/property_item_config.h"
#include "features/property_controls/presentation/widgets/property_control.h"
#include "features/property_controls/presentation/widgets/property_slider.h"
#include "presentation/theme/predefined_themes.h"
#include "presentation/theme/theme.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using I = IspPropertyId;
using U = UvcPropertyId;

// Fills every field, with step 1 and the default equal to min, so the record is complete and
// editing depends on the mode and on whether value lies within min and max.
Property complete(PropertyIdentifier id, int value, int min, int max,
                  PropertyMode mode = PropertyMode::manual) {
    return Property{id, value, min, max, 1, min, mode};
}

PropertyItemConfigPtr itemFor(const PropertySectionItem& item) {
    return PropertyItemConfigFactory::standard().from(item);
}

// Returns a reference into c, so c has to outlive it; the tests therefore store each config in a
// named variable first. std::get throws std::bad_variant_access when the config holds another
// kind, which fails the test.
template <class K>
const K& kindOf(const PropertyControlConfig& c) {
    return std::get<K>(c.kind);
}
// A reference into a temporary config would dangle at the end of the statement.
template <class K>
const K& kindOf(PropertyControlConfig&&) = delete;

TEST(PropertyViewModelTest, AutoModeShowsAutoInDisabledWhiteAndTheSliderIgnoresClicks) {
    const PropertyViewModel vm(complete(I::brightness, 40, 0, 100, PropertyMode::auto_));
    const PropertyControlConfig config = vm.toSliderPropertyConfig(true);
    const auto& s = kindOf<SliderPropertyConfig>(config);
    EXPECT_EQ(s.valueDisplay.text, "Auto");
    EXPECT_EQ(s.valueDisplay.color, AppTheme::disabledWhite);
    EXPECT_FALSE(s.valueDisplay.isEnabled);
    EXPECT_FALSE(s.slider.isEnabled);
    EXPECT_TRUE(s.showRangeLabels);

    ProviderContainer container;
    QList<int> sent;
    PropertyControl row(container, config, [&](int v) { sent << v; });
    row.resize(500, 60);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    auto* slider = row.findChild<PropertySlider*>();
    ASSERT_NE(slider, nullptr);
    // A quarter of the bar is far from the current value 40 on a 0 to 100 scale, so a slider that
    // did react would have a different value to send. An empty list therefore shows that the click
    // was ignored.
    QTest::mouseClick(slider->bar(), Qt::LeftButton, {}, QPoint(slider->bar()->width() / 4, 12));
    test::settle();
    EXPECT_TRUE(sent.isEmpty());

    const PropertyViewModel manual(complete(I::brightness, 40, 0, 100));
    const PropertyControlConfig manualConfig = manual.toSliderPropertyConfig(false);
    const auto& m = kindOf<SliderPropertyConfig>(manualConfig);
    EXPECT_EQ(m.valueDisplay.text, "40");
    // No colour means the view model leaves the choice to the widget; it sets one only for the
    // disabled look above.
    EXPECT_EQ(m.valueDisplay.color, std::nullopt);
    EXPECT_TRUE(m.slider.isEnabled);
}

TEST(PropertyViewModelTest, SafeNumbersFillWhatARecordLacks) {
    const PropertyViewModel empty(Property{I::gamma});
    EXPECT_EQ(empty.safeMin(), 0);
    EXPECT_EQ(empty.safeMax(), 100);
    EXPECT_EQ(empty.safeStep(), 1);
    EXPECT_EQ(empty.safeValue(), 0);
    // The third field is min, so a missing value falls back to the property's own minimum, 7, and
    // not to a fixed 0.
    EXPECT_EQ(PropertyViewModel(Property{I::gamma, std::nullopt, 7}).safeValue(), 7);
    // A value outside its range is shown but not editable.
    const PropertyControlConfig outside =
        PropertyViewModel(complete(I::gamma, 120, 0, 100)).toSliderPropertyConfig(false);
    const auto& s = kindOf<SliderPropertyConfig>(outside);
    EXPECT_EQ(s.valueDisplay.text, "120");
    EXPECT_FALSE(s.slider.isEnabled);
}

TEST(PropertyViewModelTest, ModeTogglesSelectByModeAndStayUsableInAuto) {
    // static_pointer_cast checks nothing at run time; it holds because the standard factory
    // returns a toggle item for this identifier. Mapping the identifier to another item kind would
    // make the cast invalid.
    const auto item = std::static_pointer_cast<const TogglePropertyItemConfig>(itemFor(U::whiteBalanceMode));
    ASSERT_TRUE(item->isModeSelection());
    // The value is 0 while the mode is auto. The "Auto" label is selected from the mode, and the
    // toggle stays enabled in auto because it is the control that leads back to manual.
    const PropertyViewModel uvcAuto(complete(U::whiteBalanceMode, 0, 0, 1, PropertyMode::auto_));
    EXPECT_TRUE(uvcAuto.isEditableInUI());
    const PropertyControlConfig uvcConfig = uvcAuto.toTogglePropertyConfig(item->options(), true);
    const auto& t = kindOf<TogglePropertyConfig>(uvcConfig);
    EXPECT_TRUE(t.toggle.isEnabled);
    ASSERT_TRUE(t.toggle.selectedIndex.has_value());
    EXPECT_EQ(t.toggle.labels.at(*t.toggle.selectedIndex), "Auto");

    // The exception for mode toggles still requires a complete record: taking away just the
    // default makes the toggle unusable.
    Property incomplete = complete(U::exposureMode, 0, 0, 1, PropertyMode::auto_);
    incomplete.defaultValue.reset();
    EXPECT_FALSE(PropertyViewModel(incomplete).isEditableInUI());
    // Other identifiers follow the plain editable rule.
    EXPECT_FALSE(
        PropertyViewModel(complete(I::whiteBalanceMode, 1, 0, 1, PropertyMode::auto_)).isEditableInUI());

    // This toggle selects by value instead of mode. Value 2 is found in the list of option values,
    // while 9 below is within its range of 0 to 9 but matches no option, so nothing is selected.
    const auto ispItem = std::static_pointer_cast<const TogglePropertyItemConfig>(itemFor(I::exposureMode));
    const PropertyControlConfig byValueConfig = PropertyViewModel(complete(I::exposureMode, 2, 0, 2))
                                                    .toTogglePropertyConfig(ispItem->options(), false);
    const auto& byValue = kindOf<TogglePropertyConfig>(byValueConfig);
    ASSERT_TRUE(byValue.toggle.selectedIndex.has_value());
    EXPECT_EQ(byValue.values.at(*byValue.toggle.selectedIndex), 2);
    const PropertyControlConfig noneConfig = PropertyViewModel(complete(I::exposureMode, 9, 0, 9))
                                                 .toTogglePropertyConfig(ispItem->options(), false);
    const auto& none = kindOf<TogglePropertyConfig>(noneConfig);
    EXPECT_EQ(none.toggle.selectedIndex, std::nullopt);
}

TEST(PropertyViewModelTest, OtherKindsCarryTheirOwnFields) {
    const auto sw = std::static_pointer_cast<const SwitchPropertyItemConfig>(itemFor(I::ehdrMode));
    // Passing the item's own onValue keeps the check independent of which number means on for this
    // property.
    const PropertyControlConfig swConfig =
        PropertyViewModel(complete(I::ehdrMode, sw->onValue(), 0, 1)).toSwitchPropertyConfig(*sw);
    const auto& s = kindOf<SwitchPropertyConfig>(swConfig);
    EXPECT_TRUE(s.switchConfig.value);
    EXPECT_EQ(s.switchConfig.colors, PredefinedThemes::oceanBlue());
    EXPECT_EQ(s.enabledValue, sw->onValue());
    EXPECT_FALSE(swConfig.showLabel);

    const PropertyControlConfig dropConfig =
        PropertyViewModel(complete(I::flipMode, 2, 0, 3)).toDropdownPropertyConfig({"a", "b", "c", "d"});
    const auto& d = kindOf<DropdownPropertyConfig>(dropConfig);
    // The property value serves directly as the item index, so 2 selects "c".
    EXPECT_EQ(d.dropdown.selectedIndex, 2);
    EXPECT_FALSE(d.dropdown.isLoading);

    Property time = complete(I::exposureTime, 1500, 10, 40000, PropertyMode::auto_);
    // The step is raised to 5 so that the scaling shows: step 5 times the factor 1000 gives the
    // increment 5000. With the helper's step of 1 the increment would simply equal the factor.
    time.step = 5;
    const PropertyControlConfig ms = PropertyViewModel(time).toUnitAdjustPropertyConfig(3, 1000);
    const auto& u = kindOf<UnitAdjustPropertyConfig>(ms);
    EXPECT_EQ(ms.displayName, "Duration");
    EXPECT_EQ(u.unitKey, "IspPropertyId.exposureTime");
    EXPECT_EQ(u.adjust.increment, 5000);
    EXPECT_EQ(u.adjust.decimals, 3);
    EXPECT_EQ(u.adjust.color, AppTheme::disabledWhite);
    EXPECT_FALSE(u.adjust.isEnabled);
}

TEST(RangeSliderConfigFactoryTest, SpansBothEndsAndWarnsOnceForCrossedValues) {
    test::LogCapture logs;
    const PropertyControlConfig c = RangeSliderConfigFactory::create(
        "eHDR Ratio", complete(I::ehdrRatioMin, 3, 0, 8), complete(I::ehdrRatioMax, 10, 2, 16));
    const auto& r = kindOf<RangeSliderPropertyConfig>(c).rangeSlider;
    // The track covers both ranges together: 0 comes from the lower property's 0 to 8 and 16 from
    // the upper property's 2 to 16. Each end keeps its own limits, so the lower one stops at 8 and
    // the upper one cannot go below 2. Differing ranges give one log entry for the pair, not one
    // per bound.
    EXPECT_EQ(r.min, 0);
    EXPECT_EQ(r.max, 16);
    EXPECT_EQ(r.values, (RangeValue{3, 10}));
    EXPECT_EQ(r.minUpperBound, 8);
    EXPECT_EQ(r.maxLowerBound, 2);
    EXPECT_EQ(r.minPropertyId, PropertyIdentifier(I::ehdrRatioMin));
    EXPECT_EQ(r.maxPropertyId, PropertyIdentifier(I::ehdrRatioMax));
    EXPECT_TRUE(r.isEnabled);
    EXPECT_EQ(c.labelWidth, 75);
    EXPECT_EQ(logs.withMessage("Property range has mismatched bounds").size(), 1u);

    // Drops the entry about mismatched bounds, so the count below covers the next call alone. Both
    // ranges are 0 to 100 from here on, which leaves the crossed values as the one thing to warn
    // about.
    logs.clear();
    const PropertyControlConfig crossed = RangeSliderConfigFactory::create(
        "Duration", complete(I::exposureMinTime, 80, 0, 100), complete(I::exposureMaxTime, 20, 0, 100));
    // Crossed values are passed on as they are, neither swapped nor clamped, so the slider shows
    // what the camera reported.
    EXPECT_EQ(kindOf<RangeSliderPropertyConfig>(crossed).rangeSlider.values, (RangeValue{80, 20}));
    const auto warnings = logs.withTag("PropertyPair");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "Property range: min value exceeds max value");
    EXPECT_EQ(warnings[0].level, LogLevel::warning);

    const PropertyControlConfig autoEnd = RangeSliderConfigFactory::create(
        "Duration", complete(I::exposureMinTime, 10, 0, 100, PropertyMode::auto_),
        complete(I::exposureMaxTime, 20, 0, 100));
    // One end in auto mode disables the whole slider and its label, although the other end is
    // manual and in range.
    EXPECT_FALSE(kindOf<RangeSliderPropertyConfig>(autoEnd).rangeSlider.isEnabled);
    EXPECT_TRUE(autoEnd.isLabelDisabled);
    EXPECT_EQ(kindOf<RangeSliderPropertyConfig>(autoEnd).minValueDisplay.text, "Auto");
}

TEST(RangeSliderConfigFactoryTest, OnePropertyOnBothEndsIsLoggedAndRaised) {
    test::LogCapture logs;
    try {
        RangeSliderConfigFactory::create("eHDR Ratio", complete(I::ehdrRatioMin, 3, 0, 8),
                                         complete(I::ehdrRatioMin, 3, 0, 8));
        // FAIL returns from the test, so the log checks after the catch run only when the
        // exception was thrown.
        FAIL() << "no exception";
    } catch (const PropertyPairException& e) {
        EXPECT_EQ(e.toText(),
                  "PropertyPairException: Min and max properties must be different: "
                  "IspPropertyId.ehdrRatioMin");
    }
    const auto errors = logs.withTag("RangeSliderConfigFactory");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, LogLevel::error);
    EXPECT_EQ(errors[0].message,
              "Range slider configuration error: Min and max properties must be different: "
              "IspPropertyId.ehdrRatioMin");
}

TEST(DisabledControlTest, EveryItemKindHasItsPlaceholder) {
    // The live readout pair has no placeholder, so asking for one raises an error instead of
    // returning an empty row.
    EXPECT_THROW(DisabledConfigFactory::create(*itemFor(RealtimePropertyPair::currentExposureWithGain)),
                 StateError);

    const PropertyControlConfig time = DisabledConfigFactory::create(*itemFor(I::exposureTime));
    EXPECT_EQ(time.displayName, "Exposure");
    // The placeholder has value 0, a range of 0 to 0, increment 1 and no decimals, so it carries
    // nothing that looks like a camera value.
    EXPECT_EQ(kindOf<UnitAdjustPropertyConfig>(time).adjust,
              (AdjustableValueDisplayConfig{0, false, 0, 0, std::nullopt, 1, std::nullopt}));

    const PropertyControlConfig dropConfig = DisabledConfigFactory::create(*itemFor(I::flipMode));
    const auto& drop = kindOf<DropdownPropertyConfig>(dropConfig);
    EXPECT_EQ(drop.dropdown.items, QStringList{"---"});
    EXPECT_TRUE(drop.dropdown.isLoading);

    const PropertyControlConfig range = DisabledConfigFactory::create(*itemFor(RangePropertyPair::ehdrRatio));
    EXPECT_EQ(range.displayName, "eHDR Ratio");
    const auto& r = kindOf<RangeSliderPropertyConfig>(range);
    // The thumb positions and the displayed text are independent in the placeholder: the thumbs
    // sit at 20 and 85 while the text reads 0.
    EXPECT_EQ(r.rangeSlider.values, (RangeValue{20, 85}));
    EXPECT_TRUE(r.rangeSlider.isDisabledStyle);
    EXPECT_FALSE(r.rangeSlider.isEnabled);
    EXPECT_EQ(r.rangeSlider.maxPropertyId, PropertyIdentifier(I::ehdrRatioMax));
    EXPECT_EQ(r.minValueDisplay.text, "0");

    const PropertyControlConfig sliderConfig = DisabledConfigFactory::create(*itemFor(I::gamma));
    const auto& slider = kindOf<SliderPropertyConfig>(sliderConfig);
    EXPECT_EQ(slider.slider, (SliderConfig{0, 100, 50, 1, std::nullopt, false, true}));

    const PropertyControlConfig sw = DisabledConfigFactory::create(*itemFor(I::ehdrMode));
    EXPECT_TRUE(sw.displayName.isEmpty());
    EXPECT_FALSE(kindOf<SwitchPropertyConfig>(sw).switchConfig.isEnabled);

    const PropertyControlConfig toggleConfig = DisabledConfigFactory::create(*itemFor(I::exposureMode));
    const auto& toggle = kindOf<TogglePropertyConfig>(toggleConfig);
    // With no property value there is nothing to select, yet the option values are still filled
    // in, so labels and values stay paired.
    EXPECT_EQ(toggle.toggle.selectedIndex, std::nullopt);
    EXPECT_FALSE(toggle.toggle.isEnabled);
    EXPECT_EQ(toggle.values, (QList<int>{0, 1, 2}));

    for (const PropertySectionItem& item :
         {PropertySectionItem(I::exposureTime), PropertySectionItem(I::flipMode),
          PropertySectionItem(I::gamma), PropertySectionItem(I::ehdrMode),
          PropertySectionItem(RangePropertyPair::ehdrRatio)}) {
        const PropertyControlConfig c = DisabledConfigFactory::create(*itemFor(item));
        EXPECT_TRUE(c.isLabelDisabled);
        // The placeholder greys its label but does not dim the row; the two flags are separate.
        EXPECT_FALSE(c.isDimmed);
    }

    // The placeholder row ignores input.
    ProviderContainer container;
    // The unique_ptr takes ownership of the returned row. It is declared after container, so the
    // row is destroyed before the container it was built with.
    std::unique_ptr<PropertyControl> row(
        DisabledControlExtensions::toDisabledControl(container, *itemFor(I::gamma)));
    EXPECT_EQ(row->config(), DisabledConfigFactory::create(*itemFor(I::gamma)));
}

}  // namespace
}  // namespace zv
