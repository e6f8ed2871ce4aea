/*
 * Turns a loosely typed event map into a WindowEvent and writes events as text. fromMap checks the
 * stored type of each value it uses and throws on a wrong one, so the optional fields of a
 * returned event are either properly typed or empty. Reading and writing each keep their own table
 * of member names, and both tables must stay in step with the enum.
 */
#include "paneward/window_event.h"

#include "core/errors/app_errors.h"

namespace zv {

namespace {

// Tests the stored type, not whether a conversion exists: QVariant would turn the text "12" into
// 12.0, but here that text is no number.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
    }
}

// Absent (or null) answers nothing; present but not a number is an error.
std::optional<double> readNumber(const QVariantMap& map, const QString& key) {
    auto it = map.find(key);
    if (it == map.end() || it->isNull()) return std::nullopt;
    if (!isNumber(*it)) {
        throw FormatException(QStringLiteral("Window event value \"%1\" is not a number").arg(key));
    }
    return it->toDouble();
}

}  // namespace

QString toString(WindowEventType type) {
    // Indexed by the enumerator's value, so the order must match the enum: moved is 1 and picks
    // names[1]. A new member without an entry here would read past the end.
    static const char* names[] = {"resized", "moved", "maximized", "minimized", "restored", "focusChanged"};
    return QStringLiteral("WindowEventType.") + QString::fromLatin1(names[static_cast<int>(type)]);
}

WindowEvent WindowEvent::fromMap(const QVariantMap& map) {
    WindowEvent e;
    const QVariant type = map.value(QStringLiteral("type"));
    if (!type.isNull() && type.typeId() != QMetaType::QString) {
        throw FormatException(QStringLiteral("Window event \"type\" is not text"));
    }
    static const std::pair<const char*, WindowEventType> kTypes[] = {
        {"resized", WindowEventType::resized},     {"moved", WindowEventType::moved},
        {"maximized", WindowEventType::maximized}, {"minimized", WindowEventType::minimized},
        {"restored", WindowEventType::restored},   {"focusChanged", WindowEventType::focusChanged},
    };
    // An absent, null or unknown name matches no entry, so the event keeps its default type,
    // resized.
    const QString typeText = type.toString();
    for (const auto& [name, value] : kTypes) {
        if (typeText == QLatin1String(name)) {
            e.type = value;
            break;
        }
    }
    const auto width = readNumber(map, QStringLiteral("width"));
    const auto height = readNumber(map, QStringLiteral("height"));
    const auto x = readNumber(map, QStringLiteral("x"));
    const auto y = readNumber(map, QStringLiteral("y"));
    // A pair counts only when complete: a width of 800 with no height leaves size empty. The lone
    // value has still passed the number check above.
    if (width && height) e.size = QSizeF(*width, *height);
    if (x && y) e.position = QPointF(*x, *y);
    const QVariant focused = map.value(QStringLiteral("isFocused"));
    // Absent stays empty, which callers can tell apart from a reported false.
    if (!focused.isNull()) {
        if (focused.typeId() != QMetaType::Bool) {
            throw FormatException(QStringLiteral("Window event \"isFocused\" is not a flag"));
        }
        e.isFocused = focused.toBool();
    }
    return e;
}

QString WindowEvent::toString() const {
    const QString sizeText =
        size ? QStringLiteral("Size(%1, %2)").arg(textForm(size->width()), textForm(size->height()))
             : nullText();
    const QString positionText =
        position ? QStringLiteral("Offset(%1, %2)").arg(textForm(position->x()), textForm(position->y()))
                 : nullText();
    const QString focusText = isFocused ? textForm(*isFocused) : nullText();
    // The zv:: is needed because the member toString hides the free function. Passing all four
    // texts to one arg call fills the markers in a single pass, so a % inside an inserted text is
    // not taken for a marker.
    return QStringLiteral("WindowEvent(type: %1, size: %2, position: %3, isFocused: %4)")
        .arg(zv::toString(type), sizeText, positionText, focusText);
}

}  // namespace zv
