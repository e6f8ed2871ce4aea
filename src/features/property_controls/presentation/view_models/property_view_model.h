#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/errors/app_errors.h"
#include "features/property_controls/domain/entities/property.h"
#include "features/property_controls/presentation/config/property_item_config.h"
#include "features/property_controls/presentation/widgets/property_control_config.h"

namespace zv {

class PropertyControl;
class ProviderContainer;

// One end of a range slider.
struct RangeSliderComponent {
    double min = 0;
    double max = 0;
    double step = 1;
    double value = 0;
    PropertyIdentifier propertyId{IspPropertyId::exposureMinTime};
    bool isEditable = false;
    bool isAuto = false;

    QString toString() const;
    friend bool operator==(const RangeSliderComponent&, const RangeSliderComponent&) = default;
};

// The control configurations of one loaded property. Numbers that are absent fall back to a safe
// default so that a half-read record still draws.
class PropertyViewModel {
public:
    explicit PropertyViewModel(const Property& property) : property_(property) {}

    const Property& property() const { return property_; }

    double safeMin() const;
    double safeMax() const;
    double safeStep() const;
    double safeValue() const;
    bool isAuto() const;
    bool isEditable() const { return property_.isEditable(); }
    // The mode toggles of the UVC family must work in auto mode too.
    bool isEditableInUI() const;
    ValueDisplayConfig valueDisplay() const;

    PropertyControlConfig toSliderPropertyConfig(bool showRangeLabels) const;
    PropertyControlConfig toDropdownPropertyConfig(const QStringList& optionLabels) const;
    PropertyControlConfig toSwitchPropertyConfig(const SwitchPropertyItemConfig& item) const;
    PropertyControlConfig toTogglePropertyConfig(const std::vector<ToggleItemOption>& options,
                                                 bool isModeSelection) const;
    PropertyControlConfig toUnitAdjustPropertyConfig(std::optional<int> decimals, int unitMultiplier) const;
    RangeSliderComponent toRangeSliderComponent() const;

private:
    QString displayName() const;

    Property property_;
};

struct RangePropertyViewModel {
    QString displayName;
    PropertyViewModel min;
    PropertyViewModel max;
};

// "PropertyPairException: <message>"
class PropertyPairException : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return QStringLiteral("PropertyPairException: ") + message(); }
};

// A min and a max property shown on one range slider.
struct PropertyPair {
    Property min;
    Property max;

    bool isEditable() const { return min.isEditable() && max.isEditable(); }
    // Throws PropertyPairException for one property on both ends; logs a warning for ends with
    // different bounds or with crossed values, which still build.
    void validate() const;
    QString toString() const;
};

struct RangeSliderConfigFactory {
    static PropertyControlConfig create(const QString& displayName, const Property& minProperty,
                                        const Property& maxProperty);
};

// The greyed control of each kind, shown while a property is not loaded, not usable or failed.
struct DisabledConfigFactory {
    // Throws StateError for the live pair, which has its own builder.
    static PropertyControlConfig create(const PropertyItemConfig& item);
};

struct DisabledControlExtensions {
    static PropertyControl* toDisabledControl(ProviderContainer& container, const PropertyItemConfig& item,
                                              QWidget* parent = nullptr);
};

}  // namespace zv
