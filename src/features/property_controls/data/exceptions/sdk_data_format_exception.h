#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include "core/errors/app_errors.h"

namespace zv {

// An SDK answer that lacks keys a record needs.
class SdkDataFormatException : public AppError {
public:
    SdkDataFormatException(QString message, QMap<QString, int> data, QStringList missingFields,
                           QString operation)
        : AppError(std::move(message)),
          data_(std::move(data)),
          missingFields_(std::move(missingFields)),
          operation_(std::move(operation)) {}

    const QMap<QString, int>& data() const { return data_; }
    const QStringList& missingFields() const { return missingFields_; }
    const QString& operation() const { return operation_; }

    // "SdkDataFormatException: <message>\nOperation: <operation>\n[Missing fields: a, b\n]Actual data
    // received: {key: value, ...}"
    QString toText() const override;

private:
    QMap<QString, int> data_;
    QStringList missingFields_;
    QString operation_;
};

// "{value: 3, flag: 0}", "{}"
QString sdkAnswerText(const QMap<QString, int>& data);

}  // namespace zv
