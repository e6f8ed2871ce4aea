/*
 * Implements partial copies, the editability test and the text forms of the property types. In the
 * text of a Property, absent fields appear as "null".
 */
#include "features/property_controls/domain/entities/property.h"

namespace zv {

namespace {

QString numberText(const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }

QString modeText(const std::optional<PropertyMode>& m) {
    return m ? propertyModeText(*m) : QStringLiteral("null");
}

}  // namespace

// An empty field in changes means keep the old one, so a copy can replace a value but never clear
// it.
Property Property::copyWith(const Changes& changes) const {
    Property copy = *this;
    if (changes.value) copy.value = changes.value;
    if (changes.max) copy.max = changes.max;
    if (changes.defaultValue) copy.defaultValue = changes.defaultValue;
    if (changes.mode) copy.mode = changes.mode;
    return copy;
}

bool Property::isEditable() const {
    // An absent mode also differs from manual, so such a property is not editable.
    if (mode != PropertyMode::manual) return false;
    if (!value || !min || !max) return false;
    // Both limits count as inside. With a range of 0 to 10, the values 0 and 10 are editable and
    // 11 is not; the step is not checked.
    return *min <= *value && *value <= *max;
}

QString Property::toString() const {
    // Passing all texts in one arg call fills the markers in a single pass, so a percent sign
    // inside one text is not taken for a marker.
    return QStringLiteral("Property(id: %1, value: %2, range: [%3-%4:%5], default: %6, mode: %7)")
        .arg(id.toString(), numberText(value), numberText(min), numberText(max), numberText(step),
             numberText(defaultValue), modeText(mode));
}

QString PropertyValue::toString() const {
    return QStringLiteral("PropertyValue(value: %1, mode: %2)").arg(QString::number(value), modeText(mode));
}

QString PropertyRange::toString() const {
    return QStringLiteral("PropertyRange(min: %1, max: %2, step: %3, default: %4)")
        .arg(QString::number(min), QString::number(max), QString::number(step),
             QString::number(defaultValue));
}

}  // namespace zv
