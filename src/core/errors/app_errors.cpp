/*
 * Turns errors and values into the texts that users and logs see. Each error class builds its own
 * form in toText(), and what() and errorText() both draw on it, so the wording stays in one place.
 * The textForm() overloads do the same for values: the QVariant one picks by stored type and calls
 * itself for the items of lists and maps.
 */
#include "core/errors/app_errors.h"

#include <cmath>

#include <QLocale>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace zv {

const char* AppError::what() const noexcept {
    // The text is kept in the object because what() returns a bare pointer, which holds until the
    // next what() call or the error's end.
    what_ = toText().toStdString();
    return what_.c_str();
}

QString PlatformException::toText() const {
    // One arg() call fills all three places at once, so a "%2" inside the code or message stays as
    // it is.
    return QStringLiteral("PlatformException(%1, %2, %3, null)")
        .arg(code_, rawMessage_.value_or(nullText()), details_.value_or(nullText()));
}

QString ProcessException::toText() const {
    QString text = QStringLiteral("ProcessException: ") + message() + QStringLiteral("\n  Command: ") +
                   executable_ + u' ' + arguments_.join(u' ');
    if (exitCode_ != 0) text += QStringLiteral(", exit code ") + QString::number(exitCode_);
    return text;
}

QString errorText(const std::exception& e) {
    // Going through what() here would put a second "Exception: " before a text that already has
    // its own prefix.
    if (auto* app = dynamic_cast<const AppError*>(&e)) return app->toText();
    return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
}

QString errorText(const std::exception_ptr& e) {
    if (!e) return nullText();
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return errorText(ex);
    } catch (...) {
        return QStringLiteral("Exception: unknown error");
    }
}

QString textForm(double v) {
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Whole numbers below 1e21 are written out in full: 1188 gives "1188" and then ".0", while 0.5
    // falls through to the shortest form.
    if (v == std::floor(v) && std::fabs(v) < 1e21) {
        return QString::number(v, 'f', 0) + QStringLiteral(".0");
    }
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString textForm(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

QString textForm(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return nullText();
    switch (v.typeId()) {
        case QMetaType::Bool:
            return textForm(v.toBool());
        case QMetaType::Double:
        case QMetaType::Float:
            return textForm(v.toDouble());
        // A list or map in a log entry's data reads as its items; QVariant's own text of one is empty.
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            QStringList items;
            for (const QVariant& item : v.toList()) items << textForm(item);
            return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        case QMetaType::QVariantMap: {
            QStringList pairs;
            const QVariantMap map = v.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                pairs << it.key() + QStringLiteral(": ") + textForm(it.value());
            return QLatin1Char('{') + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
        }
        default:
            return v.toString();
    }
}

}  // namespace zv
