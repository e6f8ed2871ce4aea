/*
 * Turns the values a camera did not take from an activated profile into readable text. describe()
 * is the base: it starts with the name from label(), adds the asked value, then the outcome for
 * that property's kind. details() and text() both run describe() over the list and differ only in
 * the joining, and log() puts details() into one warning. There is no shared state, so a wording
 * change in describe() shows in the warnings and the log alike.
 */
#include "features/os_profile/presentation/providers/untaken_profile_message.h"

#include <QStringList>

#include "core/utils/app_logger.h"
#include "features/property_controls/presentation/config/property_display_config.h"

namespace zv {

namespace {

// A negative lower end would read as a subtraction after the dash.
QString untakenRangeText(const PropertyRange& range) {
    // A range of 0 to 60 gives "0-60", while -10 to 10 gives "-10 to 10".
    const QString separator = range.min < 0 ? QStringLiteral(" to ") : QStringLiteral("-");
    return QString::number(range.min) + separator + QString::number(range.max);
}

}  // namespace

QString UntakenProfileMessage::label(const PropertyIdentifier& id) {
    if (id.isUvc()) {
        // The panel shows these as the switches of their value's section; it has no name of its own.
        if (id.uvc() == UvcPropertyId::exposureMode) return QStringLiteral("Exposure Mode");
        if (id.uvc() == UvcPropertyId::whiteBalanceMode) return QStringLiteral("White Balance Mode");
    }
    QString name = PropertyDisplayConfig::standard().getDisplayName(id);
    if (id.isIsp()) {
        switch (id.isp()) {
            case IspPropertyId::ehdrExposureMinNumber:
            case IspPropertyId::ehdrRatioMin:
                return name + QStringLiteral(" min");
            case IspPropertyId::ehdrExposureMaxNumber:
            case IspPropertyId::ehdrRatioMax:
                return name + QStringLiteral(" max");
            default:
                break;
        }
    }
    return name;
}

QString UntakenProfileMessage::describe(const UntakenProfileProperty& property) {
    QString line = label(property.id) + QStringLiteral(": ") + QString::number(property.asked) +
                   QStringLiteral(" asked, ");
    // Three kinds return here because they have no held value to show; only heldOther goes on to
    // the lines below.
    switch (property.kind) {
        case UntakenProfileProperty::Kind::noSuchControl:
            return line + QStringLiteral("the camera has no such control");
        case UntakenProfileProperty::Kind::readBackFailed:
            return line + QStringLiteral("the read-back failed: ") + property.failure;
        case UntakenProfileProperty::Kind::notRead:
            return line + kNotReadText;
        case UntakenProfileProperty::Kind::heldOther:
            break;
    }
    // With neither a step nor a range to show, the line ends after "held". The step branch reads
    // range without a test, so it relies on askedBetweenSteps() being true only when a range is
    // present.
    line += QString::number(property.held) + QStringLiteral(" held");
    // Between two steps the step says why; otherwise the range does.
    if (property.askedBetweenSteps()) {
        line += QStringLiteral(" (step ") + QString::number(property.range->step) + QLatin1Char(')');
    } else if (property.range) {
        line += QStringLiteral(" (range ") + untakenRangeText(*property.range) + QLatin1Char(')');
    }
    return line;
}

QString UntakenProfileMessage::details(const UntakenProfileProperties& properties) {
    QStringList described;
    for (const UntakenProfileProperty& property : properties) described << describe(property);
    return described.join(QStringLiteral("; "));
}

QString UntakenProfileMessage::text(const QString& heading, const UntakenProfileProperties& properties) {
    // The heading is the first element, so an empty property list still gives the heading alone.
    QStringList lines{heading};
    for (const UntakenProfileProperty& property : properties) lines << describe(property);
    return lines.join(QLatin1Char('\n'));
}

void UntakenProfileMessage::log(const QString& profileName, const QString& cameraName,
                                const UntakenProfileProperties& properties, const QString& tag) {
    // All three texts go into one arg() call, which fills the places in a single pass, so a
    // profile named "%2" is logged as it is.
    devLogWarning(
        QStringLiteral("Profile \"%1\" activated on %2, but the camera did not take every value: %3")
            .arg(profileName, cameraName, details(properties)),
        tag);
}

}  // namespace zv
