/*
 * Builds the error text for an incomplete SDK answer, including the data that did arrive.
 */
#include "features/property_controls/data/exceptions/sdk_data_format_exception.h"

namespace zv {

QString sdkAnswerText(const QMap<QString, int>& data) {
    QStringList pairs;
    // QMap iterates in ascending key order, so "max" prints before "min" however they were
    // inserted.
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        pairs.append(it.key() + QStringLiteral(": ") + QString::number(it.value()));
    return QLatin1Char('{') + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString SdkDataFormatException::toText() const {
    QString text = QStringLiteral("SdkDataFormatException: ") + message() + QLatin1Char('\n');
    text += QStringLiteral("Operation: ") + operation_ + QLatin1Char('\n');
    // The line is left out entirely when no field is named.
    if (!missingFields_.isEmpty())
        text += QStringLiteral("Missing fields: ") + missingFields_.join(QStringLiteral(", ")) +
                QLatin1Char('\n');
    text += QStringLiteral("Actual data received: ") + sdkAnswerText(data_);
    return text;
}

}  // namespace zv
