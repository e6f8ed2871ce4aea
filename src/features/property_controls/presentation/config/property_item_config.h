#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "features/property_controls/domain/entities/property_id_pair.h"
#include "features/property_controls/domain/entities/property_identifier.h"
#include "features/property_controls/presentation/config/property_section_item.h"

namespace zv {

class PropertyDisplayConfig;
class PropertyValueMappingFactory;

// What the panel builds one control from: the property it is about and its display name, plus what
// the control kind needs.
class PropertyItemConfig {
public:
    enum class Kind { toggle, switchControl, dropdown, unitAdjust, slider, rangeSlider, realtimePair };

    virtual ~PropertyItemConfig();
    virtual Kind kind() const = 0;

    const PropertyIdentifier& propertyId() const { return propertyId_; }
    const QString& displayName() const { return displayName_; }

protected:
    PropertyItemConfig(PropertyIdentifier propertyId, QString displayName)
        : propertyId_(propertyId), displayName_(std::move(displayName)) {}

private:
    PropertyIdentifier propertyId_;
    QString displayName_;
};

// shared: an immutable item, held by its section's table and by every builder that shows it.
using PropertyItemConfigPtr = std::shared_ptr<const PropertyItemConfig>;

struct ToggleItemOption {
    QString label;
    int value;

    friend bool operator==(const ToggleItemOption&, const ToggleItemOption&) = default;
};

// Buttons for the values of a mode property, in display order.
class TogglePropertyItemConfig final : public PropertyItemConfig {
public:
    TogglePropertyItemConfig(PropertyIdentifier id, QString displayName,
                             std::vector<ToggleItemOption> options, bool isModeSelection)
        : PropertyItemConfig(id, std::move(displayName)),
          options_(std::move(options)),
          isModeSelection_(isModeSelection) {}
    Kind kind() const override { return Kind::toggle; }

    const std::vector<ToggleItemOption>& options() const { return options_; }
    // The toggle selects by the property's auto/manual mode, not by its value (UVC mode members).
    bool isModeSelection() const { return isModeSelection_; }

private:
    std::vector<ToggleItemOption> options_;
    bool isModeSelection_;
};

class SwitchPropertyItemConfig final : public PropertyItemConfig {
public:
    SwitchPropertyItemConfig(PropertyIdentifier id, QString displayName, int onValue, int offValue)
        : PropertyItemConfig(id, std::move(displayName)), onValue_(onValue), offValue_(offValue) {}
    Kind kind() const override { return Kind::switchControl; }

    int onValue() const { return onValue_; }
    int offValue() const { return offValue_; }

private:
    int onValue_;
    int offValue_;
};

class DropdownPropertyItemConfig final : public PropertyItemConfig {
public:
    DropdownPropertyItemConfig(PropertyIdentifier id, QString displayName, QStringList options)
        : PropertyItemConfig(id, std::move(displayName)), options_(std::move(options)) {}
    Kind kind() const override { return Kind::dropdown; }

    // Labels in display order.
    const QStringList& options() const { return options_; }

private:
    QStringList options_;
};

// The exposure-time editor with its time unit.
class UnitAdjustPropertyItemConfig final : public PropertyItemConfig {
public:
    UnitAdjustPropertyItemConfig(PropertyIdentifier id, QString displayName)
        : PropertyItemConfig(id, std::move(displayName)) {}
    Kind kind() const override { return Kind::unitAdjust; }
};

class SliderPropertyItemConfig final : public PropertyItemConfig {
public:
    SliderPropertyItemConfig(PropertyIdentifier id, QString displayName, bool showRangeLabels)
        : PropertyItemConfig(id, std::move(displayName)), showRangeLabels_(showRangeLabels) {}
    Kind kind() const override { return Kind::slider; }

    // Minimum, "Default: <default>" and maximum under the track.
    bool showRangeLabels() const { return showRangeLabels_; }

private:
    bool showRangeLabels_;
};

// A min/max pair on one slider; its identifier is the mode property that switches it on.
class RangeSliderPropertyItemConfig final : public PropertyItemConfig {
public:
    RangeSliderPropertyItemConfig(PropertyIdentifier modeProperty, QString displayName,
                                  RangePropertyPair pair, QString label, int activeModeValue)
        : PropertyItemConfig(modeProperty, std::move(displayName)),
          pair_(pair),
          label_(std::move(label)),
          activeModeValue_(activeModeValue) {}
    Kind kind() const override { return Kind::rangeSlider; }

    const RangePropertyPair& pair() const { return pair_; }
    const QString& label() const { return label_; }
    int activeModeValue() const { return activeModeValue_; }

private:
    RangePropertyPair pair_;
    QString label_;
    int activeModeValue_;
};

// The live exposure and gain; its identifier is the live exposure.
class RealtimePropertyPairItemConfig final : public PropertyItemConfig {
public:
    RealtimePropertyPairItemConfig(PropertyIdentifier id, QString displayName, RealtimePropertyPair pair)
        : PropertyItemConfig(id, std::move(displayName)), pair_(pair) {}
    Kind kind() const override { return Kind::realtimePair; }

    const RealtimePropertyPair& pair() const { return pair_; }

private:
    RealtimePropertyPair pair_;
};

// The control an identifier gets when it stands alone in a section.
enum class PropertyItemControlKind { slider, toggle, switchControl, dropdown, unitAdjust };

// Turns section items into control descriptions, checking them against the value mappings and the
// display tables. A mismatch throws PropertyConfigurationError.
class PropertyItemConfigFactory {
public:
    using ControlKinds = std::vector<std::pair<PropertyIdentifier, PropertyItemControlKind>>;

    // Every UVC or ISP member without a row is a plain slider.
    static const ControlKinds& standardControlKinds();
    static const PropertyItemConfigFactory& standard();

    PropertyItemConfigFactory(const PropertyValueMappingFactory& mappings,
                              const PropertyDisplayConfig& display,
                              ControlKinds controlKinds = standardControlKinds());

    PropertyItemConfigPtr from(const PropertySectionItem& item) const;
    PropertyItemControlKind controlKindOf(const PropertyIdentifier& id) const;

private:
    PropertyItemConfigPtr fromIdentifier(const PropertyIdentifier& id) const;
    PropertyItemConfigPtr toggle(const PropertyIdentifier& id) const;
    PropertyItemConfigPtr dropdown(const PropertyIdentifier& id) const;
    PropertyItemConfigPtr switchControl(const PropertyIdentifier& id) const;
    PropertyItemConfigPtr rangeSlider(const RangePropertyPair& pair) const;
    PropertyItemConfigPtr realtimePair(const RealtimePropertyPair& pair) const;

    const PropertyValueMappingFactory& mappings_;
    const PropertyDisplayConfig& display_;
    ControlKinds controlKinds_;
};

}  // namespace zv
