/*
 * Turns section items into the immutable descriptions that controls are built from. An item
 * holding one identifier is routed through the control-kind table, while a pair goes straight to
 * its own builder. Builders for enumerated values take the permitted values and their order from
 * the mappings, and names come from the display tables. Whatever fails a check throws
 * PropertyConfigurationError before a description is created, so a caller gets a complete one or
 * none. The factory changes nothing after construction; its methods only read the tables.
 */
#include "features/property_controls/presentation/config/property_item_config.h"

#include <algorithm>

#include "features/property_controls/domain/entities/property_value_mapping.h"
#include "features/property_controls/presentation/config/property_configuration_error.h"
#include "features/property_controls/presentation/config/property_display_config.h"

namespace zv {

namespace {

// "{0, 1, 2}" in the given order.
QString setText(const std::vector<int>& values) {
    QStringList parts;
    for (int v : values) parts << QString::number(v);
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// "[0, 1, 2]"
QString listText(const std::vector<int>& values) {
    QStringList parts;
    for (int v : values) parts << QString::number(v);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The distinct values of a, in order, that b lacks.
std::vector<int> difference(const std::vector<int>& a, const std::vector<int>& b) {
    std::vector<int> out;
    for (int v : a) {
        if (std::find(b.begin(), b.end(), v) == b.end() &&
            std::find(out.begin(), out.end(), v) == out.end()) {
            out.push_back(v);
        }
    }
    return out;
}

// With nothing to subtract, only the duplicate test in difference() takes effect: {1, 0, 1}
// becomes {1, 0}.
std::vector<int> distinct(const std::vector<int>& values) { return difference(values, {}); }

// The two-argument arg() fills both places in one pass, so a percent sign inside the identifier's
// text is not taken for a placeholder.
QString noMappingText(const PropertyIdentifier& id, const char* control) {
    return QStringLiteral(
               "%1 has no mapping in PropertyValueMapping. Add a mapping before creating %2 control.")
        .arg(id.toString(), QLatin1String(control));
}

// The labels must cover exactly the valid values (order aside).
void checkLabels(const PropertyIdentifier& id, const PropertyValueMapping& mapping,
                 const QMap<int, QString>& labels) {
    // Duplicates are dropped so that the message lists each value once; the map's keys are unique
    // already and come out ascending.
    const std::vector<int> valid = distinct(mapping.getValidValues());
    const std::vector<int> labelled(labels.keyBegin(), labels.keyEnd());
    // Both directions are needed, since one difference alone would miss half of the mismatches.
    // Valid values {0, 1, 2} with labels for 0, 1 and 3 give missing {2} and extra {3}.
    const std::vector<int> missing = difference(valid, labelled);
    const std::vector<int> extra = difference(labelled, valid);
    if (missing.empty() && extra.empty()) return;
    const QString text =
        QStringList{
            QStringLiteral("Label mismatch for (%1):").arg(id.toString()),
            QStringLiteral("  Valid values from domain: ") + setText(valid),
            QStringLiteral("  Label values from presentation: ") + setText(labelled),
            QStringLiteral("  Missing labels: ") + setText(missing),
            QStringLiteral("  Extra labels: ") + setText(extra),
            QString(),
            QStringLiteral(
                "Fix: Update PropertyDisplayConfig.getValueLabelMap() to include all valid values for %1.")
                .arg(id.toString()),
        }
            .join(QLatin1Char('\n'));
    throw PropertyConfigurationError(text);
}

// checkLabels() compares labels with the valid values, not with the display order, so a value that
// appears only in the display order would be shown as "Unknown".
QString labelOf(const QMap<int, QString>& labels, int value) {
    return labels.value(value, QStringLiteral("Unknown"));
}

}  // namespace

// As the class's only virtual function that is neither pure nor inline, it ties the vtable to this
// source file on compilers that use the key-function rule.
PropertyItemConfig::~PropertyItemConfig() = default;

const PropertyItemConfigFactory::ControlKinds& PropertyItemConfigFactory::standardControlKinds() {
    using I = IspPropertyId;
    using U = UvcPropertyId;
    using K = PropertyItemControlKind;
    // Keys carry their enumeration, so the UVC and ISP members named exposureMode are separate
    // rows. A property listed here as toggle, switch or dropdown also needs a value mapping, or
    // building its control throws.
    static const ControlKinds kinds{
        {I::exposureMode, K::toggle}, {I::whiteBalanceMode, K::toggle}, {U::whiteBalanceMode, K::toggle},
        {U::exposureMode, K::toggle}, {I::ehdrMode, K::switchControl},  {I::specialEffectMode, K::dropdown},
        {I::flickMode, K::dropdown},  {I::flipMode, K::dropdown},       {I::exposureTime, K::unitAdjust},
    };
    return kinds;
}

const PropertyItemConfigFactory& PropertyItemConfigFactory::standard() {
    // Built at first use from the two standard sources, and kept for the rest of the run.
    static const PropertyItemConfigFactory factory(PropertyValueMappingFactory::standard(),
                                                   PropertyDisplayConfig::standard());
    return factory;
}

// Mappings and display are held by reference and must outlive the factory; the control kinds are
// its own copy.
PropertyItemConfigFactory::PropertyItemConfigFactory(const PropertyValueMappingFactory& mappings,
                                                     const PropertyDisplayConfig& display,
                                                     ControlKinds controlKinds)
    : mappings_(mappings), display_(display), controlKinds_(std::move(controlKinds)) {}

PropertyItemControlKind PropertyItemConfigFactory::controlKindOf(const PropertyIdentifier& id) const {
    // The first matching row wins, so a later duplicate has no effect. UvcPropertyId::gain, for
    // one, has no standard row and falls through to slider.
    for (const auto& [key, kind] : controlKinds_) {
        if (key == id) return kind;
    }
    return PropertyItemControlKind::slider;
}

// An item holds at most one of the three kinds, so the order of these tests does not matter. A
// default-constructed item matches none and is refused with the type name "Null".
PropertyItemConfigPtr PropertyItemConfigFactory::from(const PropertySectionItem& item) const {
    if (const auto* id = item.identifier()) return fromIdentifier(*id);
    if (const auto* pair = item.rangePair()) return rangeSlider(*pair);
    if (const auto* pair = item.realtimePair()) return realtimePair(*pair);
    throw PropertyConfigurationError(
        QStringLiteral("Item must be PropertyIdentifier or PropertyIdPair, got: ") + item.typeName());
}

PropertyItemConfigPtr PropertyItemConfigFactory::fromIdentifier(const PropertyIdentifier& id) const {
    // This has to come before the kind lookup: a live reading has no row in the standard table and
    // would otherwise get an ordinary slider.
    if (id.isRealtime()) {
        throw PropertyConfigurationError(
            QStringLiteral(
                "(%1) should not be used individually. Use RealtimePropertyId.currentExposureWithGain for "
                "paired display.")
                .arg(id.toString()));
    }
    // Used by the unit-adjust and slider cases below; the other builders look the name up
    // themselves.
    const QString name = display_.getDisplayName(id);
    switch (controlKindOf(id)) {
        case PropertyItemControlKind::toggle:
            return toggle(id);
        case PropertyItemControlKind::switchControl:
            return switchControl(id);
        case PropertyItemControlKind::dropdown:
            return dropdown(id);
        case PropertyItemControlKind::unitAdjust:
            return std::make_shared<const UnitAdjustPropertyItemConfig>(id, name);
        case PropertyItemControlKind::slider:
            break;
    }
    // Every slider says its range (and default) under its track: a typed value is then never a
    // guess.
    return std::make_shared<const SliderPropertyItemConfig>(id, name, true);
}

PropertyItemConfigPtr PropertyItemConfigFactory::toggle(const PropertyIdentifier& id) const {
    const PropertyValueMapping* mapping = mappings_.getMapping(id);
    if (!mapping) {
        throw PropertyConfigurationError(
            QStringLiteral(
                "(%1) has no mapping in PropertyValueMapping. Add a mapping before creating toggle control.")
                .arg(id.toString()));
    }
    const QMap<int, QString> labels = display_.getValueLabelMap(id);
    checkLabels(id, *mapping, labels);
    std::vector<ToggleItemOption> options;
    // Each option carries its value beside its label, so the display order can differ from the
    // numeric order: an order of {1, 0} puts the button for 1 first.
    for (int value : mapping->getDisplayOrder()) options.push_back({labelOf(labels, value), value});
    // The last argument is isModeSelection: true for UVC members, false for ISP members such as
    // IspPropertyId::exposureMode.
    return std::make_shared<const TogglePropertyItemConfig>(id, display_.getDisplayName(id),
                                                            std::move(options), id.isUvc());
}

PropertyItemConfigPtr PropertyItemConfigFactory::dropdown(const PropertyIdentifier& id) const {
    const PropertyValueMapping* mapping = mappings_.getMapping(id);
    if (!mapping) throw PropertyConfigurationError(noMappingText(id, "dropdown"));
    const QMap<int, QString> labels = display_.getValueLabelMap(id);
    checkLabels(id, *mapping, labels);
    QStringList options;
    // Only labels are stored, so a position in the list has meaning only through the mapping's
    // display order. With an order of {0, 2, 1}, the entry at index 1 stands for value 2, and code
    // that turns a selection into a value must go through that same order.
    for (int value : mapping->getDisplayOrder()) options << labelOf(labels, value);
    return std::make_shared<const DropdownPropertyItemConfig>(id, display_.getDisplayName(id),
                                                              std::move(options));
}

PropertyItemConfigPtr PropertyItemConfigFactory::switchControl(const PropertyIdentifier& id) const {
    const PropertyValueMapping* mapping = mappings_.getMapping(id);
    if (!mapping) throw PropertyConfigurationError(noMappingText(id, "switch"));
    // A switch description carries no value labels, so checkLabels() is not run here. The number
    // of valid values is checked instead: {0, 1, 2} is refused, with [0, 1, 2] in the message.
    const auto& valid = mapping->getValidValues();
    if (valid.size() != 2) {
        throw PropertyConfigurationError(
            QStringLiteral("%1 must have exactly 2 valid values for switch control, but has %2: %3")
                .arg(id.toString(), QString::number(valid.size()), listText(valid)));
    }
    // Two valid values do not tell which of them means on, so the mapping has to say it.
    const auto& semantics = mapping->getSwitchSemantics();
    if (!semantics) {
        throw PropertyConfigurationError(
            QStringLiteral("%1 mapping must implement getSwitchSemantics() for switch controls")
                .arg(id.toString()));
    }
    return std::make_shared<const SwitchPropertyItemConfig>(id, display_.getDisplayName(id),
                                                            semantics->onValue, semantics->offValue);
}

// Needs two lookups in a row: the pair gives the label and the mode property, then the mode
// property gives the values that switch the slider. Pairs governed by the same mode property
// therefore share one row of mode values.
PropertyItemConfigPtr PropertyItemConfigFactory::rangeSlider(const RangePropertyPair& pair) const {
    const auto config = display_.getRangeSliderConfig(pair);
    if (!config) {
        throw PropertyConfigurationError(
            QStringLiteral("No range slider configuration for PropertyIdPair(%1, %2). Add configuration in "
                           "PropertyDisplayConfig.getRangeSliderConfig().")
                .arg(pair.min.toString(), pair.max.toString()));
    }
    const auto modeValues = display_.getRangeSliderModeValues(config->modeProperty);
    if (!modeValues) {
        throw PropertyConfigurationError(
            QStringLiteral("Property %1 is not configured as a range slider mode property. Add it to "
                           "PropertyDisplayConfig.getRangeSliderModeValues().")
                .arg(config->modeProperty.toString()));
    }
    // The identifier and display name are those of the mode property, not of the pair; the
    // slider's own text is the label. Of the two mode values only the active one is passed on.
    return std::make_shared<const RangeSliderPropertyItemConfig>(
        config->modeProperty, display_.getDisplayName(config->modeProperty), pair, config->label,
        modeValues->activeValue);
}

PropertyItemConfigPtr PropertyItemConfigFactory::realtimePair(const RealtimePropertyPair& pair) const {
    // Exactly one pairing is accepted, compared as a whole, so its two members in any other
    // combination are refused too.
    const RealtimePropertyPair& valid = RealtimePropertyPair::currentExposureWithGain;
    if (!(pair == valid)) {
        const auto pairText = [](const RealtimePropertyPair& p) {
            return QStringLiteral("(%1, %2)")
                .arg(PropertyIdentifier(p.unit).toString(), PropertyIdentifier(p.raw).toString());
        };
        throw PropertyConfigurationError(
            QStringLiteral("Invalid realtime property pair: %1. Valid pairs: [%2]")
                .arg(pairText(pair), pairText(valid)));
    }
    // The unit member supplies the identifier and the name, while the raw member stays reachable
    // through the stored pair. Calling fromIdentifier() with it would throw, as it refuses
    // realtime identifiers.
    const PropertyIdentifier unit = pair.unit;
    return std::make_shared<const RealtimePropertyPairItemConfig>(unit, display_.getDisplayName(unit), pair);
}

}  // namespace zv
