/*
 * Turns one typed line, such as "SR, 0x10, 0x3000", into a command with named 64-bit integer
 * parameters, or into nullopt with a readable reason. parseCommand normalises and splits the line,
 * and its first part selects the parser. Five of the codes have a fixed number of parts and share
 * parseFixed; GW has its own path because its data varies in length and may be packed into one
 * number. Number errors are thrown by parseInteger and turned into nullopt and a reason before
 * parseCommand returns.
 */
#include "features/local_camera/domain/services/i2c_command_parser.h"

#include <limits>

#include <QRegularExpression>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"

namespace zv {

namespace {

const QString kI2cParserTag = QStringLiteral("I2CCommandParser");

// An integer prints in decimal even if it was typed in hex, and a list prints as "[18, 52]".
QString valueText(const I2CParameterValue& value) {
    if (const auto* n = std::get_if<qint64>(&value)) return QString::number(*n);
    QStringList items;
    for (qint64 v : std::get<QList<qint64>>(value)) items.append(QString::number(v));
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Returns -1 for a character that is no digit in the given base: 'A' is 10 in base 16, but in base
// 10 it fails the final comparison. Only ASCII digits count, so digits of other scripts are
// refused as well.
int digitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int d = -1;
    if (u >= u'0' && u <= u'9') {
        d = u - u'0';
    } else if (u >= u'a' && u <= u'f') {
        d = u - u'a' + 10;
    } else if (u >= u'A' && u <= u'F') {
        d = u - u'A' + 10;
    }
    return d < base ? d : -1;
}

}  // namespace

QString toString(I2CCommandType type) {
    switch (type) {
        case I2CCommandType::genericRead:
            return QStringLiteral("I2CCommandType.genericRead");
        case I2CCommandType::genericWrite:
            return QStringLiteral("I2CCommandType.genericWrite");
        case I2CCommandType::sensorRegisterRead:
            return QStringLiteral("I2CCommandType.sensorRegisterRead");
        case I2CCommandType::sensorRegisterWrite:
            return QStringLiteral("I2CCommandType.sensorRegisterWrite");
        case I2CCommandType::ap1302Read:
            return QStringLiteral("I2CCommandType.ap1302Read");
        case I2CCommandType::ap1302Write:
            return QStringLiteral("I2CCommandType.ap1302Write");
    }
    // Reached only when the value is none of the enumerators.
    return QStringLiteral("I2CCommandType.unknown");
}

// Keeps names unique: a repeated name has its value replaced in its old position, so keys() and
// toString() list names in the order they were first inserted.
void I2CParameters::insert(const QString& name, I2CParameterValue value) {
    for (auto& [k, v] : entries_) {
        if (k == name) {
            v = std::move(value);
            return;
        }
    }
    entries_.emplace_back(name, std::move(value));
}

bool I2CParameters::contains(const QString& name) const {
    for (const auto& [k, v] : entries_) {
        if (k == name) return true;
    }
    return false;
}

// Throws StateError both for a missing name and for one that holds a list, so a caller that cannot
// be sure of the name should ask contains() first.
qint64 I2CParameters::integer(const QString& name) const {
    for (const auto& [k, v] : entries_) {
        if (k == name) {
            if (const auto* n = std::get_if<qint64>(&v)) return *n;
            throw StateError(QStringLiteral("Parameter %1 is a list").arg(name));
        }
    }
    throw StateError(QStringLiteral("Missing parameter %1").arg(name));
}

// The counterpart of integer(): a single number is not wrapped into a one-element list but throws
// StateError.
QList<qint64> I2CParameters::list(const QString& name) const {
    for (const auto& [k, v] : entries_) {
        if (k == name) {
            if (const auto* l = std::get_if<QList<qint64>>(&v)) return *l;
            throw StateError(QStringLiteral("Parameter %1 is not a list").arg(name));
        }
    }
    throw StateError(QStringLiteral("Missing parameter %1").arg(name));
}

QStringList I2CParameters::keys() const {
    QStringList out;
    for (const auto& [k, v] : entries_) out.append(k);
    return out;
}

QString I2CParameters::toString() const {
    QStringList items;
    for (const auto& [k, v] : entries_) items.append(k + QStringLiteral(": ") + valueText(v));
    return QLatin1Char('{') + items.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString I2CCommand::toString() const {
    return QStringLiteral("I2CCommand(type: ") + zv::toString(type) + QStringLiteral(", parameters: ") +
           parameters.toString() + QStringLiteral(", original: ") + original + QLatin1Char(')');
}

// Reads an optional sign, an optional 0x prefix and then digits up to the end of the text, so
// "-0x10" gives -16. Anything left over, such as a blank or a semicolon inside the text, throws
// FormatException. The value is built as an unsigned magnitude and given its sign last, which lets
// the whole qint64 range through.
qint64 I2CCommandParser::parseInteger(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    // Both prefix characters must be there, so a plain "0" stays decimal. Leading zeros do not
    // mean octal: "010" is 10.
    if (t.size() - i >= 2 && t.at(i) == QLatin1Char('0') &&
        (t.at(i + 1) == QLatin1Char('x') || t.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Catches an empty text, a lone sign and a bare "0x", which would otherwise come out as 0
    // because the digit loop never runs.
    if (i >= t.size()) throw FormatException(QStringLiteral("Invalid number: ") + text);

    // The magnitude of the most negative value is one more than the largest positive one.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (; i < t.size(); ++i) {
        const int d = digitValue(t.at(i), base);
        if (d < 0) throw FormatException(QStringLiteral("Invalid number: ") + text);
        // Tests before multiplying, so the magnitude itself never overflows. For a positive number
        // whose first digits are 922337203685477580, a last digit of 7 gives a bound of
        // 922337203685477580 and passes; an 8 lowers the bound to 922337203685477579 and throws.
        if (magnitude > (limit - quint64(d)) / quint64(base)) {
            throw FormatException(QStringLiteral("Number out of 64-bit range: ") + text);
        }
        magnitude = magnitude * quint64(base) + quint64(d);
    }
    if (!negative) return qint64(magnitude);
    // The lowest value has no positive counterpart in qint64, so it cannot be reached by negating
    // and is returned directly.
    if (magnitude == limit) return std::numeric_limits<qint64>::min();
    return -qint64(magnitude);
}

std::optional<I2CCommand> I2CCommandParser::parseCommand(const QString& line) {
    return parseCommand(line, nullptr);
}

// whyNot may be null. The parsers write to a local reason instead, so they can set it without
// checking the pointer.
std::optional<I2CCommand> I2CCommandParser::parseCommand(const QString& line, QString* whyNot) {
    QString reason;
    std::optional<I2CCommand> command;
    try {
        // Upper-casing lets "gr" work like "GR" and also turns "0x" into "0X", which is why
        // parseInteger accepts both. The untouched line is passed on separately and becomes the
        // command's original text.
        const QString upper = line.trimmed().toUpper();
        devLogInfo(QStringLiteral("Parsing I2C command: ") + upper, kI2cParserTag);

        // Empty parts are kept, so the list has at least one element and first() is valid even for
        // an empty line, which then ends as an unknown command "".
        QStringList parts = upper.split(QLatin1Char(','));
        for (QString& p : parts) p = p.trimmed();
        const QString& code = parts.first();

        if (code == QLatin1String("GR")) {
            command = _parseGenericRead(parts, line, &reason);
        } else if (code == QLatin1String("GW")) {
            command = _parseGenericWrite(parts, line, &reason);
        } else if (code == QLatin1String("SR")) {
            command = _parseSensorRegisterRead(parts, line, &reason);
        } else if (code == QLatin1String("SW")) {
            command = _parseSensorRegisterWrite(parts, line, &reason);
        } else if (code == QLatin1String("AR")) {
            command = _parseAP1302Read(parts, line, &reason);
        } else if (code == QLatin1String("AW")) {
            command = _parseAP1302Write(parts, line, &reason);
        } else {
            devLogWarning(QStringLiteral("Unknown I2C command type: ") + code, kI2cParserTag);
            reason = QStringLiteral(
                         "Unknown command \"%1\": a line starts with GR, GW, SR, SW, AR or AW, and "
                         "its parts are separated by commas")
                         .arg(code);
        }
    } catch (const std::exception& e) {
        devLogError(QStringLiteral("Error parsing I2C command: ") + errorText(e), kI2cParserTag);
        reason = errorText(e);
    } catch (...) {
        devLogError(QStringLiteral("Error parsing I2C command: unknown error"), kI2cParserTag);
        reason = QStringLiteral("unknown error");
    }
    // On success the reason is cleared, so text from an earlier call does not linger in the
    // caller's string.
    if (whyNot) *whyNot = command ? QString() : reason;
    return command;
}

namespace {

// "SR, sid, addr": the shape a command's line takes, for the one who typed it wrongly.
QString commandShape(const QString& code, const QStringList& names) {
    QStringList shape{code};
    for (const QString& name : names) shape << name.toLower();
    return shape.join(QStringLiteral(", "));
}

// The reason alone, without the error's class name.
QString reasonOf(const std::exception& e) {
    // An AppError carries a bare message; other exceptions fall back to errorText.
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
    return errorText(e);
}

}  // namespace

// Parses the commands that have one integer per name. The names are matched to the parts by
// position and become the parameter keys, so their order in each caller is the order in which the
// user types the values. whyNot is written without a check and must not be null.
std::optional<I2CCommand> I2CCommandParser::parseFixed(const QString& code, I2CCommandType type,
                                                       const QStringList& names, const QStringList& parts,
                                                       const QString& original, QString* whyNot) {
    // The extra one is the command code itself: SR has two names and so needs three parts. A
    // trailing comma adds an empty part, so "SR, 1, 2," counts four and is refused.
    const qsizetype expected = names.size() + 1;
    if (parts.size() != expected) {
        devLogWarning(QStringLiteral("Invalid %1 command format. Expected %2 parts, got %3")
                          .arg(code)
                          .arg(expected)
                          .arg(parts.size()),
                      kI2cParserTag);
        *whyNot = QStringLiteral("%1 takes %2 parts (%3), got %4")
                      .arg(code)
                      .arg(expected)
                      .arg(commandShape(code, names))
                      .arg(parts.size());
        return std::nullopt;
    }
    try {
        I2CParameters parameters;
        // Shifted by one because part 0 is the code. An empty part makes parseInteger throw, so no
        // parameter is silently taken as 0.
        for (qsizetype i = 0; i < names.size(); ++i)
            parameters.insert(names.at(i), parseInteger(parts.at(i + 1)));
        return I2CCommand{type, std::move(parameters), original};
    } catch (const std::exception& e) {
        devLogError(QStringLiteral("Error parsing %1 command parameters: ").arg(code) + errorText(e),
                    kI2cParserTag);
        *whyNot = code + QStringLiteral(": ") + reasonOf(e);
        return std::nullopt;
    }
}

// The names given here and in the sibling parsers are the keys for I2CParameters::integer();
// renaming one makes lookups by the old name throw.
std::optional<I2CCommand> I2CCommandParser::_parseGenericRead(const QStringList& parts,
                                                              const QString& original, QString* whyNot) {
    return parseFixed(QStringLiteral("GR"), I2CCommandType::genericRead,
                      {QStringLiteral("slvAddr"), QStringLiteral("regLen"), QStringLiteral("regAddr"),
                       QStringLiteral("dataLen")},
                      parts, original, whyNot);
}

std::optional<I2CCommand> I2CCommandParser::_parseSensorRegisterRead(const QStringList& parts,
                                                                     const QString& original,
                                                                     QString* whyNot) {
    return parseFixed(QStringLiteral("SR"), I2CCommandType::sensorRegisterRead,
                      {QStringLiteral("sid"), QStringLiteral("addr")}, parts, original, whyNot);
}

std::optional<I2CCommand> I2CCommandParser::_parseSensorRegisterWrite(const QStringList& parts,
                                                                      const QString& original,
                                                                      QString* whyNot) {
    return parseFixed(QStringLiteral("SW"), I2CCommandType::sensorRegisterWrite,
                      {QStringLiteral("sid"), QStringLiteral("addr"), QStringLiteral("data")}, parts,
                      original, whyNot);
}

std::optional<I2CCommand> I2CCommandParser::_parseAP1302Read(const QStringList& parts,
                                                             const QString& original, QString* whyNot) {
    return parseFixed(QStringLiteral("AR"), I2CCommandType::ap1302Read, {QStringLiteral("regAddr")}, parts,
                      original, whyNot);
}

std::optional<I2CCommand> I2CCommandParser::_parseAP1302Write(const QStringList& parts,
                                                              const QString& original, QString* whyNot) {
    return parseFixed(QStringLiteral("AW"), I2CCommandType::ap1302Write,
                      {QStringLiteral("regAddr"), QStringLiteral("data")}, parts, original, whyNot);
}

// Parses a write whose data is either one value per byte or a single packed number. After the
// optional expansion, the number of values must equal dataLen, so a command that is returned has a
// list of exactly that length.
std::optional<I2CCommand> I2CCommandParser::_parseGenericWrite(const QStringList& parts,
                                                               const QString& original, QString* whyNot) {
    // Six is the code, four numbers and at least one data part; more parts simply continue the
    // data.
    if (parts.size() < 6) {
        devLogWarning(QStringLiteral("Invalid GW command format. Expected at least 6 parts, got ") +
                          QString::number(parts.size()),
                      kI2cParserTag);
        *whyNot =
            QStringLiteral("GW takes at least 6 parts (GW, slvaddr, reglen, regaddr, datalen, data), got ") +
            QString::number(parts.size());
        return std::nullopt;
    }
    try {
        const qint64 slvAddr = _parseNumber(parts.at(1));
        const qint64 regLen = _parseNumber(parts.at(2));
        const qint64 regAddr = _parseNumber(parts.at(3));
        const qint64 dataLen = _parseNumber(parts.at(4));
        // Everything from part 5 on is data, so "0x12, 0x34" and "0x12 0x34" give the same two
        // values.
        QList<qint64> data = _parseByteList(parts.mid(5));

        // A lone value with a larger dataLen is read as a packed number: 0x1234 with dataLen 2
        // becomes 0x12, 0x34. With dataLen 1 the value is already the whole list and is left as it
        // is.
        if (data.size() == 1 && dataLen > 1) {
            auto expanded = _expandPackedData(data.first(), dataLen);
            if (!expanded) {
                devLogWarning(QStringLiteral("Invalid packed GW data. value=%1, dataLen=%2")
                                  .arg(data.first())
                                  .arg(dataLen),
                              kI2cParserTag);
                *whyNot = QStringLiteral("GW: the data value %1 does not fit in %2 bytes (datalen)")
                              .arg(data.first())
                              .arg(dataLen);
                return std::nullopt;
            }
            data = std::move(*expanded);
        }
        // Runs after the expansion, so that a packed value is counted by its bytes. It also
        // refuses a zero or negative dataLen with data present, and empty data with a positive
        // dataLen.
        if (qint64(data.size()) != dataLen) {
            devLogWarning(QStringLiteral("GW data length mismatch. dataLen=%1, actual=%2")
                              .arg(dataLen)
                              .arg(data.size()),
                          kI2cParserTag);
            *whyNot =
                QStringLiteral("GW: datalen is %1 but %2 data value(s) follow").arg(dataLen).arg(data.size());
            return std::nullopt;
        }

        // The insertion order is the order in which keys() and toString() show the parameters.
        I2CParameters parameters;
        parameters.insert(QStringLiteral("slvAddr"), slvAddr);
        parameters.insert(QStringLiteral("regLen"), regLen);
        parameters.insert(QStringLiteral("regAddr"), regAddr);
        parameters.insert(QStringLiteral("dataLen"), dataLen);
        parameters.insert(QStringLiteral("data"), std::move(data));
        return I2CCommand{I2CCommandType::genericWrite, std::move(parameters), original};
    } catch (const std::exception& e) {
        devLogError(QStringLiteral("Error parsing GW command parameters: ") + errorText(e), kI2cParserTag);
        *whyNot = QStringLiteral("GW: ") + reasonOf(e);
        return std::nullopt;
    }
}

// Drops semicolons before parsing, so "0x10;" reads as 16. The four leading GW numbers pass
// through here, whereas parseFixed calls parseInteger directly.
qint64 I2CCommandParser::_parseNumber(const QString& text) {
    QString t = text.trimmed();
    t.remove(QLatin1Char(';'));
    return parseInteger(t);
}

// Flattens the comma-separated parts, each of which may hold several values split by blanks. Empty
// parts are skipped, so a doubled or trailing comma in the data adds no value; the caller's length
// check judges the resulting count.
QList<qint64> I2CCommandParser::_parseByteList(const QStringList& parts) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QList<qint64> values;
    for (const QString& part : parts) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty()) continue;
        for (const QString& value : trimmed.split(blanks, Qt::SkipEmptyParts)) {
            QString t = value.trimmed();
            if (t.isEmpty()) continue;
            t.remove(QLatin1Char(';'));
            values.append(parseInteger(t));
        }
    }
    return values;
}

// Splits a non-negative value into dataLen bytes, highest first, and returns nullopt when it does
// not fit. Two bytes hold at most 65535, so 0x10000 with dataLen 2 is refused, while 0x12 with
// dataLen 2 is padded to 0, 0x12.
std::optional<QList<qint64>> I2CCommandParser::_expandPackedData(qint64 value, qint64 dataLen) {
    // The upper limit on dataLen also bounds the memory reserved below, since the number comes
    // straight from the typed line.
    if (value < 0 || dataLen > kMaxPackedDataLength) return std::nullopt;
    // 256^dataLen - 1 only needs checking while it stays below the 64-bit range.
    if (dataLen < 8 && value > (qint64(1) << (8 * dataLen)) - 1) return std::nullopt;
    QList<qint64> bytes;
    bytes.reserve(dataLen);
    for (qint64 i = 0; i < dataLen; ++i) {
        // The first byte gets the largest shift: for dataLen 2 the shifts are 8 and then 0.
        const qint64 shift = 8 * (dataLen - 1 - i);
        // From nine bytes on, the leading shifts reach 64, which is undefined for a 64-bit value,
        // so those bytes are set to 0 without shifting.
        bytes.append(shift >= 64 ? 0 : (value >> shift) & 0xFF);
    }
    return bytes;
}

}  // namespace zv
