/*
 * Turns a loaded property, or just an item description when there is nothing to show, into the
 * configuration that PropertyControl draws. PropertyViewModel replaces absent numbers with
 * defaults and builds the single-property controls from them. RangeSliderConfigFactory checks two
 * properties with PropertyPair::validate() and then merges their view models into one slider with
 * two ends. DisabledConfigFactory takes a separate path: it uses placeholder numbers and the item
 * configuration alone, and DisabledControlExtensions puts the result into a control whose callback
 * does nothing.
 */
#include "features/property_controls/presentation/view_models/property_view_model.h"

#include <algorithm>

#include "core/utils/app_logger.h"
#include "features/property_controls/presentation/config/property_display_config.h"
#include "features/property_controls/presentation/widgets/property_control.h"
#include "presentation/theme/predefined_themes.h"
#include "presentation/theme/theme.h"

namespace zv {

namespace {

constexpr double kRangeLabelWidth = 75;

// Returns a string because the multi-argument QString::arg() calls below take strings only.
QString boolWord(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Absent numbers are spelled out as null, so that they stay distinct from a real 0 in logs and
// text forms.
QString optionalNumber(const std::optional<int>& v) {
    return v ? QString::number(*v) : QStringLiteral("null");
}

QString displayNameOf(const PropertyIdentifier& id) {
    return PropertyDisplayConfig::standard().getDisplayName(PropertySectionItem(id));
}

ValueDisplayConfig disabledValueDisplay() {
    return ValueDisplayConfig{QStringLiteral("0"), false, 0, 0, std::nullopt};
}

// Fields not set here keep the defaults of PropertyControlConfig; callers then override the label
// settings where their control needs it.
PropertyControlConfig viewModelRow(QString displayName, PropertyControlKind kind) {
    PropertyControlConfig c;
    c.displayName = std::move(displayName);
    c.kind = std::move(kind);
    return c;
}

}  // namespace

QString RangeSliderComponent::toString() const {
    return QStringLiteral(
               "RangeSliderComponent(propertyId: %1, min: %2, max: %3, step: %4, value: %5, isEditable: %6, "
               "isAuto: %7)")
        .arg(propertyId.toString(), textForm(min), textForm(max), textForm(step), textForm(value),
             boolWord(isEditable), boolWord(isAuto));
}

// Each number falls back on its own: with only a maximum of 50 known the range is 0 to 50, and
// with nothing known it is 0 to 100 in steps of 1.
double PropertyViewModel::safeMin() const { return property_.min ? *property_.min : 0.0; }
double PropertyViewModel::safeMax() const { return property_.max ? *property_.max : 100.0; }
double PropertyViewModel::safeStep() const { return property_.step ? *property_.step : 1.0; }
// An absent value sits at the lower end: with a minimum of 16 it becomes 16. A present value is
// returned as it is, even outside the range.
double PropertyViewModel::safeValue() const {
    if (property_.value) return *property_.value;
    if (property_.min) return *property_.min;
    return 0.0;
}

// A property without a mode counts as not automatic.
bool PropertyViewModel::isAuto() const { return property_.mode == PropertyMode::auto_; }

// Two UVC mode properties need only a complete record; others follow isEditable(). The toggle
// builder uses this rule, while the other builders use isEditable() directly.
bool PropertyViewModel::isEditableInUI() const {
    const PropertyIdentifier& id = property_.id;
    if (id == PropertyIdentifier(UvcPropertyId::whiteBalanceMode) ||
        id == PropertyIdentifier(UvcPropertyId::exposureMode)) {
        return property_.isComplete();
    }
    return property_.isEditable();
}

QString PropertyViewModel::displayName() const { return displayNameOf(property_.id); }

ValueDisplayConfig PropertyViewModel::valueDisplay() const {
    ValueDisplayConfig d;
    // Automatic mode replaces the number with a word, but the limits below are still filled in.
    // Outside it, the cast drops any fraction.
    d.text = isAuto() ? QStringLiteral("Auto") : QString::number(static_cast<int>(safeValue()));
    d.isEnabled = isEditable();
    d.min = static_cast<int>(safeMin());
    d.max = static_cast<int>(safeMax());
    if (isAuto()) d.color = AppTheme::disabledWhite;
    return d;
}

PropertyControlConfig PropertyViewModel::toSliderPropertyConfig(bool showRangeLabels) const {
    SliderPropertyConfig s;
    // Filled by position: the value comes before the step here, but after it in
    // toRangeSliderComponent().
    s.slider = SliderConfig{safeMin(),    safeMax(), safeValue(), safeStep(), property_.defaultValue,
                            isEditable(), false};
    s.valueDisplay = valueDisplay();
    s.showRangeLabels = showRangeLabels;
    return viewModelRow(displayName(), s);
}

PropertyControlConfig PropertyViewModel::toDropdownPropertyConfig(const QStringList& optionLabels) const {
    DropdownPropertyConfig d;
    d.dropdown.items = optionLabels;
    // The value itself is the index, so the labels must follow the property's values from 0: a
    // value of 2 selects the third label.
    d.dropdown.selectedIndex = static_cast<int>(safeValue());
    // A dropdown that cannot be edited is marked as loading, not as disabled;
    // DisabledConfigFactory sets the same flag.
    d.dropdown.isLoading = !isEditable();
    d.dropdown.isDisabled = false;
    return viewModelRow(displayName(), d);
}

PropertyControlConfig PropertyViewModel::toSwitchPropertyConfig(const SwitchPropertyItemConfig& item) const {
    SwitchPropertyConfig s;
    // On means equal to onValue(), which need not be the larger number: if 0 is on, a value of 0
    // shows on and any other number shows off.
    s.switchConfig.value = static_cast<int>(safeValue()) == item.onValue();
    s.switchConfig.isEnabled = isEditable();
    // The switch keeps the default theme's colours whatever theme is chosen.
    s.switchConfig.colors = PredefinedThemes::oceanBlue();
    s.enabledValue = item.onValue();
    s.disabledValue = item.offValue();
    PropertyControlConfig c = viewModelRow(displayName(), s);
    c.showLabel = false;
    return c;
}

PropertyControlConfig PropertyViewModel::toTogglePropertyConfig(const std::vector<ToggleItemOption>& options,
                                                                bool isModeSelection) const {
    // The number to look for among the options: the property's value, or for a mode selection the
    // flag of its mode. Without a mode it stays empty and no option is selected.
    std::optional<int> selected;
    if (!isModeSelection) {
        selected = static_cast<int>(safeValue());
    } else if (property_.mode) {
        selected = propertyModeFlag(*property_.mode);
    }
    TogglePropertyConfig t;
    for (std::size_t i = 0; i < options.size(); ++i) {
        t.toggle.labels.append(options[i].label);
        t.values.append(options[i].value);
        // The first match wins if two options share a value. With option values 1 and 0 and a
        // selected 0, the index is 1; without a match it stays unset.
        if (selected && options[i].value == *selected && !t.toggle.selectedIndex) {
            t.toggle.selectedIndex = static_cast<int>(i);
        }
    }
    t.toggle.isEnabled = isEditableInUI();
    PropertyControlConfig c = viewModelRow(displayName(), t);
    c.showLabel = false;
    return c;
}

PropertyControlConfig PropertyViewModel::toUnitAdjustPropertyConfig(std::optional<int> decimals,
                                                                    int unitMultiplier) const {
    UnitAdjustPropertyConfig u;
    // DisabledConfigFactory forms its key in the same way from the item's property id.
    u.unitKey = property_.id.toString();
    u.adjust.value = static_cast<int>(safeValue());
    u.adjust.isEnabled = isEditable();
    u.adjust.min = static_cast<int>(safeMin());
    u.adjust.max = static_cast<int>(safeMax());
    if (isAuto()) u.adjust.color = AppTheme::disabledWhite;
    // The step is scaled to the size of one adjustment: a step of 10 with a multiplier of 1000
    // gives 10000, and an absent step counts as 1.
    u.adjust.increment = unitMultiplier * static_cast<int>(safeStep());
    u.adjust.decimals = decimals;
    // The label is fixed here instead of coming from displayName().
    return viewModelRow(QStringLiteral("Duration"), u);
}

RangeSliderComponent PropertyViewModel::toRangeSliderComponent() const {
    return RangeSliderComponent{safeMin(),    safeMax(),    safeStep(), safeValue(),
                                property_.id, isEditable(), isAuto()};
}

// The bounds shown are the lower bound of the min property and the upper bound of the max
// property, so a mismatch between the inner bounds is not visible in this text.
QString PropertyPair::toString() const {
    return QStringLiteral("PropertyPair(min: %1=%2, max: %3=%4, bounds: [%5-%6], isEditable: %7)")
        .arg(min.id.toString(), optionalNumber(min.value), max.id.toString(), optionalNumber(max.value),
             optionalNumber(min.min), optionalNumber(max.max), boolWord(isEditable()));
}

void PropertyPair::validate() const {
    // The only condition that throws; the checks after it just log, and the pair remains usable.
    if (min.id == max.id) {
        throw PropertyPairException(QStringLiteral("Min and max properties must be different: ") +
                                    min.id.toString());
    }
    const QString tag = QStringLiteral("PropertyPair");
    // These compare optionals, so a bound present on one end and absent on the other also counts
    // as a mismatch.
    if (min.min != max.min || min.max != max.max) {
        devLogWarning(
            QStringLiteral("Property range has mismatched bounds"), tag,
            LogData{{QStringLiteral("minPropertyId"), min.id.toString()},
                    {QStringLiteral("maxPropertyId"), max.id.toString()},
                    {QStringLiteral("minBounds"), optionalNumber(min.min) + "-" + optionalNumber(min.max)},
                    {QStringLiteral("maxBounds"), optionalNumber(max.min) + "-" + optionalNumber(max.max)}});
    }
    // Skipped unless both values are known. A pair of 80 and 40 is reported, a pair of 40 and 40
    // is not.
    if (min.value && max.value && *max.value < *min.value) {
        devLogWarning(QStringLiteral("Property range: min value exceeds max value"), tag,
                      LogData{{QStringLiteral("minPropertyId"), min.id.toString()},
                              {QStringLiteral("maxPropertyId"), max.id.toString()},
                              {QStringLiteral("minValue"), *min.value},
                              {QStringLiteral("maxValue"), *max.value}});
    }
}

// Validates first, then builds one view model per end and joins them. The absent-number defaults
// therefore apply to each end separately, before the ranges are merged.
PropertyControlConfig RangeSliderConfigFactory::create(const QString& displayName,
                                                       const Property& minProperty,
                                                       const Property& maxProperty) {
    const PropertyPair pair{minProperty, maxProperty};
    try {
        pair.validate();
    } catch (const PropertyPairException& e) {
        // Logged here to add the display name, which the exception does not carry. The rethrow
        // keeps the exception's type and leaves the caller without a configuration.
        devLogError(QStringLiteral("Range slider configuration error: ") + e.message(),
                    QStringLiteral("RangeSliderConfigFactory"), e.toText(), std::nullopt,
                    LogData{{QStringLiteral("displayName"), displayName},
                            {QStringLiteral("minPropertyId"), minProperty.id.toString()},
                            {QStringLiteral("maxPropertyId"), maxProperty.id.toString()}});
        throw;
    }
    devLog(QStringLiteral("Creating range slider config"), QStringLiteral("RangeSliderConfigFactory"),
           LogLevel::debug, std::nullopt, std::nullopt,
           LogData{{QStringLiteral("displayName"), displayName},
                   {QStringLiteral("minProperty"), minProperty.id.toString()},
                   {QStringLiteral("maxProperty"), maxProperty.id.toString()},
                   {QStringLiteral("minValue"), optionalNumber(minProperty.value)},
                   {QStringLiteral("maxValue"), optionalNumber(maxProperty.value)}});

    const PropertyViewModel minModel(minProperty);
    const PropertyViewModel maxModel(maxProperty);
    const RangeSliderComponent lo = minModel.toRangeSliderComponent();
    const RangeSliderComponent hi = maxModel.toRangeSliderComponent();

    RangeSliderPropertyConfig r;
    RangeSliderConfig& s = r.rangeSlider;
    // The track covers both ranges: ends of 0 to 100 and 50 to 255 give 0 to 255.
    s.min = std::min(lo.min, hi.min);
    s.max = std::max(lo.max, hi.max);
    // Values are limited to the joined track, not to their own end's range: on a track of 0 to
    // 255, 300 becomes 255. std::clamp needs s.min at or below s.max, which holds once either end
    // has an ordered range.
    s.values = RangeValue{std::clamp(lo.value, s.min, s.max), std::clamp(hi.value, s.min, s.max)};
    // Each end keeps its own limits, so the wider track does not widen what either property may
    // take.
    s.minLowerBound = lo.min;
    s.minUpperBound = lo.max;
    s.maxLowerBound = hi.min;
    s.maxUpperBound = hi.max;
    // The min property's step serves both ends; the max property's step is not used.
    s.step = lo.step;
    // One end that cannot be edited disables the whole slider, and its label further down.
    s.isEnabled = lo.isEditable && hi.isEditable;
    s.isDisabledStyle = false;
    s.minPropertyId = lo.propertyId;
    s.maxPropertyId = hi.propertyId;
    r.minValueDisplay = minModel.valueDisplay();
    r.maxValueDisplay = maxModel.valueDisplay();

    PropertyControlConfig c = viewModelRow(displayName, r);
    c.isLabelDisabled = !s.isEnabled;
    c.labelWidth = kRangeLabelWidth;
    return c;
}

// Reads nothing from a loaded property, so it works before the first reading or after a failed
// one. Each case fills in placeholder numbers that only give the greyed control a shape.
PropertyControlConfig DisabledConfigFactory::create(const PropertyItemConfig& item) {
    using Kind = PropertyItemConfig::Kind;
    PropertyControlConfig c;
    c.isDimmed = false;
    c.isLabelDisabled = true;
    c.showLabel = true;
    switch (item.kind()) {
        case Kind::realtimePair:
            throw StateError(QStringLiteral(
                "RealtimePropertyItemConfig should not be handled by SinglePropertyControlBuilder"));
        case Kind::unitAdjust: {
            UnitAdjustPropertyConfig u;
            u.unitKey = item.propertyId().toString();
            // By position: value 0, not enabled, an empty range of 0 to 0, no colour, increment 1
            // and no decimals.
            u.adjust = AdjustableValueDisplayConfig{0, false, 0, 0, std::nullopt, 1, std::nullopt};
            c.displayName = item.displayName();
            c.kind = u;
            break;
        }
        case Kind::dropdown: {
            DropdownPropertyConfig d;
            // One placeholder entry, so that the selected index 0 refers to an existing label.
            d.dropdown.items = QStringList{QStringLiteral("---")};
            d.dropdown.selectedIndex = 0;
            d.dropdown.isLoading = true;
            c.displayName = item.displayName();
            c.kind = d;
            break;
        }
        case Kind::rangeSlider: {
            // The cast is unchecked and relies on kind(): an item reporting rangeSlider must
            // really be a RangeSliderPropertyItemConfig.
            const auto& rangeItem = static_cast<const RangeSliderPropertyItemConfig&>(item);
            RangeSliderPropertyConfig r;
            // Both ends range over 0 to 100, with the values 20 and 85 only placing them apart.
            // The property ids are real and come from the item.
            r.rangeSlider = RangeSliderConfig{0,
                                              100,
                                              RangeValue{20, 85},
                                              0,
                                              100,
                                              0,
                                              100,
                                              1,
                                              false,
                                              true,
                                              rangeItem.pair().min,
                                              rangeItem.pair().max};
            r.minValueDisplay = disabledValueDisplay();
            r.maxValueDisplay = disabledValueDisplay();
            c.displayName = rangeItem.label();
            c.labelWidth = kRangeLabelWidth;
            c.kind = r;
            break;
        }
        case Kind::slider: {
            SliderPropertyConfig s;
            // A value of 50 puts the handle in the middle of the 0 to 100 track.
            s.slider = SliderConfig{0, 100, 50, 1, std::nullopt, false, true};
            s.valueDisplay = disabledValueDisplay();
            s.showRangeLabels = false;
            c.displayName = item.displayName();
            c.kind = s;
            break;
        }
        case Kind::switchControl: {
            SwitchPropertyConfig s;
            s.switchConfig = SwitchButtonConfig{false, false, PredefinedThemes::oceanBlue()};
            s.enabledValue = 0;
            s.disabledValue = 1;
            // The label is hidden for switches and toggles, so this case and the toggle case leave
            // displayName unset.
            c.showLabel = false;
            c.kind = s;
            break;
        }
        case Kind::toggle: {
            // Relies on kind() in the same way as the range slider cast.
            const auto& toggleItem = static_cast<const TogglePropertyItemConfig&>(item);
            TogglePropertyConfig t;
            for (std::size_t i = 0; i < toggleItem.options().size(); ++i) {
                t.toggle.labels.append(toggleItem.options()[i].label);
                // The values are plain positions, not the options' own values as in
                // toTogglePropertyConfig(), and no option is selected.
                t.values.append(static_cast<int>(i));
            }
            t.toggle.isEnabled = false;
            c.showLabel = false;
            c.kind = t;
            break;
        }
    }
    return c;
}

// Returns a new control, which the caller must take care of if parent is null. For the live pair,
// the StateError from create() passes through before a control is allocated.
PropertyControl* DisabledControlExtensions::toDisabledControl(ProviderContainer& container,
                                                              const PropertyItemConfig& item,
                                                              QWidget* parent) {
    PropertyControlConfig config = DisabledConfigFactory::create(item);
    // The empty callback ignores changes, and the timer factory is passed directly instead of
    // being read from controlTimerFactoryProvider.
    return new PropertyControl(
        container, std::move(config), [](int) {}, {}, makeQtControlTimer, parent);
}

}  // namespace zv
