#pragma once

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

namespace zv {

enum class I2CCommandType {
    genericRead,
    genericWrite,
    sensorRegisterRead,
    sensorRegisterWrite,
    ap1302Read,
    ap1302Write
};

// "I2CCommandType.genericRead", ...
QString toString(I2CCommandType type);

// Every parameter is one integer, except `data` of a generic write, a list of bytes.
using I2CParameterValue = std::variant<qint64, QList<qint64>>;

// Parameter name to value, kept in the order the command defines them (slvAddr before regLen ...),
// because the text form lists them in that order.
class I2CParameters {
public:
    using Entry = std::pair<QString, I2CParameterValue>;

    I2CParameters() = default;
    I2CParameters(std::initializer_list<Entry> entries) : entries_(entries) {}

    void insert(const QString& name, I2CParameterValue value);
    bool contains(const QString& name) const;
    // The named integer; throws StateError when absent or a list.
    qint64 integer(const QString& name) const;
    // The named list; throws StateError when absent or an integer.
    QList<qint64> list(const QString& name) const;
    const std::vector<Entry>& entries() const { return entries_; }
    QStringList keys() const;

    // "{slvAddr: 72, regLen: 1, data: [16, 32]}"
    QString toString() const;

    bool operator==(const I2CParameters&) const = default;

private:
    std::vector<Entry> entries_;
};

// One parsed line. `original` is the line as the caller handed it in, before trimming.
struct I2CCommand {
    I2CCommandType type;
    I2CParameters parameters;
    QString original;

    // "I2CCommand(type: I2CCommandType.ap1302Read, parameters: {regAddr: 4096}, original: AR, 0x1000)"
    QString toString() const;

    bool operator==(const I2CCommand&) const = default;
};

// Turns one typed line into a command. Pure: the only trace of a refused line is its reason in
// the application log (tag "I2CCommandParser"); it never throws.
//
// Integer literals outside the signed 64-bit range are refused as format errors (no wrap-around
// of large hexadecimal values into the negative range).
class I2CCommandParser {
public:
    static std::optional<I2CCommand> parseCommand(const QString& line);
    // The same, and for a refused line why, in words for the one who typed it (whyNot may be null).
    static std::optional<I2CCommand> parseCommand(const QString& line, QString* whyNot);

    // The largest dataLen a single packed value is expanded to: one 16-bit-length transfer.
    // Anything larger would allocate without bound for a one-value line.
    static constexpr qint64 kMaxPackedDataLength = 65535;

    // One literal: optional sign, then decimal digits or 0x/0X and hexadecimal digits, white space
    // around allowed. Throws FormatException otherwise (also on 64-bit overflow).
    static qint64 parseInteger(const QString& text);

private:
    // Each step sets *whyNot (never null here) when it refuses the line.
    static std::optional<I2CCommand> _parseGenericRead(const QStringList& parts, const QString& original,
                                                       QString* whyNot);
    static std::optional<I2CCommand> _parseGenericWrite(const QStringList& parts, const QString& original,
                                                        QString* whyNot);
    static std::optional<I2CCommand> _parseSensorRegisterRead(const QStringList& parts,
                                                              const QString& original, QString* whyNot);
    static std::optional<I2CCommand> _parseSensorRegisterWrite(const QStringList& parts,
                                                               const QString& original, QString* whyNot);
    static std::optional<I2CCommand> _parseAP1302Read(const QStringList& parts, const QString& original,
                                                      QString* whyNot);
    static std::optional<I2CCommand> _parseAP1302Write(const QStringList& parts, const QString& original,
                                                       QString* whyNot);

    // The shared shape of GR, SR, SW, AR, AW: a fixed count of parts, each after the code a number.
    static std::optional<I2CCommand> parseFixed(const QString& code, I2CCommandType type,
                                                const QStringList& names, const QStringList& parts,
                                                const QString& original, QString* whyNot);

    static qint64 _parseNumber(const QString& text);
    static QList<qint64> _parseByteList(const QStringList& parts);
    // dataLen bytes, most significant first; nothing when value does not fit.
    static std::optional<QList<qint64>> _expandPackedData(qint64 value, qint64 dataLen);
};

}  // namespace zv
