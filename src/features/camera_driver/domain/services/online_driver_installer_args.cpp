/*
 * Flattens an installer contract into arguments: the fixed ones first, then each option's flag,
 * followed by a value when one is found. Contract order is kept throughout, and an option with a
 * blank flag is left out.
 */
#include "features/camera_driver/domain/services/online_driver_installer_args.h"

namespace zv {

namespace {

bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

QStringList OnlineDriverInstallerArgs::build(const DriverInstallerContract& contract,
                                             const QMap<QString, QString>& userChoices) {
    QStringList arguments;
    for (const DriverInstallerFixedArg& fixed : contract.fixedArgs) arguments << fixed.tokens();
    for (const DriverInstallerOption& option : contract.options) {
        if (isBlank(option.flag)) continue;
        const QString flag = option.flag->trimmed();
        // A value set on the option itself wins, and the user's choice is not looked at.
        if (!isBlank(option.value)) {
            arguments << flag << option.value->trimmed();
            continue;
        }
        std::optional<QString> valueId;
        // The user's choice comes before the preselected value, and that before the default.
        if (userChoices.contains(option.id))
            valueId = userChoices.value(option.id);
        else if (option.selectedValueId)
            valueId = option.selectedValueId;
        else
            valueId = option.defaultValueId;
        arguments << flag;
        if (!valueId) continue;
        // An id that matches no value, or one whose argument is blank, leaves the flag standing
        // alone.
        for (const DriverInstallerOptionValue& value : option.values) {
            if (value.id != *valueId) continue;
            if (!isBlank(value.argValue)) arguments << value.argValue->trimmed();
            break;
        }
    }
    return arguments;
}

}  // namespace zv
