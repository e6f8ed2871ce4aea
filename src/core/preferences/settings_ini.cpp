#include "core/preferences/settings_ini.h"

#include <algorithm>

#include <QDataStream>
#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

namespace zv {

namespace {

// A value whose binary form is not decoded: kept as the text the file held, to be written back so.
struct IniUndecodedValue {
    QString text;
    friend bool operator==(const IniUndecodedValue&, const IniUndecodedValue&) = default;
};

// ---- Lines ----------------------------------------------------------------------------------------

bool iniIsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool iniIsSpecial(char c) { return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\'; }

struct IniLine {
    qsizetype start = 0;
    qsizetype length = 0;
    // Of the first '=' outside quotes, counted from the start of the data; -1 when there is none.
    qsizetype equals = -1;
};

// The next line from pos on, leading white space and comment lines passed over. A line ends at a line
// break or a ';' outside quotes; a '\' takes the character after it (a line break included) into the
// line. False at the end of the data.
bool nextIniLine(QByteArrayView data, qsizetype& pos, IniLine& line) {
    const qsizetype size = data.size();
    bool inQuotes = false;
    line.equals = -1;
    qsizetype start = pos;
    while (start < size && iniIsSpace(data[start])) ++start;
    qsizetype i = start;
    while (i < size) {
        const char c = data[i];
        ++i;
        if (!iniIsSpecial(c)) continue;
        if (c == '=') {
            if (!inQuotes && line.equals == -1) line.equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                const char escaped = data[i++];
                if (i < size) {
                    const char after = data[i];
                    // "\r\n" and "\n\r" end a line as one.
                    if ((escaped == '\n' && after == '\r') || (escaped == '\r' && after == '\n')) ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (i == start + 1) {
            // ';' first on the line: a comment, up to the line's end.
            while (i < size && data[i] != '\n' && data[i] != '\r') ++i;
            while (i < size && iniIsSpace(data[i])) ++i;
            start = i;
        } else if (!inQuotes) {
            --i;
            break;
        }
    }
    pos = i;
    line.start = start;
    line.length = i - start;
    return line.length > 0;
}

// ---- Keys -----------------------------------------------------------------------------------------

QString unescapedIniKey(QByteArrayView key) {
    const QString decoded = QString::fromUtf8(key);
    const qsizetype size = decoded.size();
    QString result;
    result.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const QChar c = decoded[i];
        if (c == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        if (c != u'%' || i == size - 1) {
            result += c;
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        int digits = 2;
        if (decoded[i + 1] == u'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        const ushort code =
            first + digits > size ? 0 : QStringView(decoded).sliced(first, digits).toUShort(&ok, 16);
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

void appendEscapedIniKey(const QString& key, QByteArray& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const QChar qc : key) {
        const ushort c = qc.unicode();
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '-' || c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += kHex[c / 16];
            out += kHex[c % 16];
        } else {
            out += "%U";
            out += kHex[(c >> 12) & 0xF];
            out += kHex[(c >> 8) & 0xF];
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
        }
    }
}

// ---- Values as text -------------------------------------------------------------------------------

int iniHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
int iniOctDigit(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

// Spaces and tabs at the end of text, from limit on, go.
void chopIniSpaces(QString& text, qsizetype limit) {
    qsizetype n = text.size();
    while (n > limit && (text[n - 1] == u' ' || text[n - 1] == u'\t')) --n;
    text.truncate(n);
}

// The text of a value as the file holds it, after the '='. True with the items in list when it is a
// list (it holds a comma outside quotes), else false with the text in text. Unquoted spaces around an
// item go; an escape keeps what it stands for, an unknown one stands for nothing.
bool unescapeIniValue(QByteArrayView in, QString& text, QStringList& list) {
    const qsizetype size = in.size();
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    // The UTF-8 decoding runs on across escapes, as the text was written.
    QStringDecoder utf8(QStringDecoder::Utf8);
    qsizetype i = 0;
    const auto skipSpaces = [&] {
        while (i < size && (in[i] == ' ' || in[i] == '\t')) ++i;
    };
    skipSpaces();
    // Spaces before it came from escapes or quotes, and stay.
    qsizetype chopLimit = text.size();
    // An escape cut off by the end of the text keeps the spaces before it.
    bool chopAtEnd = true;
    // The rest of an escape of digits; false when the text ended in it.
    const auto readDigits = [&](char16_t value, int bits, int (*digit)(char)) {
        int d = -1;
        while (i < size && (d = digit(in[i])) != -1) {
            value = char16_t((value << bits) + d);
            ++i;
        }
        text += QChar(value);
        return i < size;
    };
    while (i < size) {
        const char c = in[i];
        if (c == '\\') {
            ++i;
            if (i >= size) {
                chopAtEnd = false;
                break;
            }
            const char e = in[i++];
            static constexpr char kSimple[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                                  {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                                  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            const auto* simple = std::find_if(std::begin(kSimple), std::end(kSimple),
                                              [e](const char(&code)[2]) { return code[0] == e; });
            if (simple != std::end(kSimple)) {
                text += QLatin1Char((*simple)[1]);
            } else if (e == 'x') {
                if (i >= size) {
                    chopAtEnd = false;
                    break;
                }
                if (iniHexDigit(in[i]) != -1 && !readDigits(0, 4, iniHexDigit)) {
                    chopAtEnd = false;
                    break;
                }
            } else if (iniOctDigit(e) != -1) {
                if (!readDigits(char16_t(iniOctDigit(e)), 3, iniOctDigit)) {
                    chopAtEnd = false;
                    break;
                }
            } else if (e == '\n' || e == '\r') {
                // A continued line: its break, "\r\n" and "\n\r" as one, stands for nothing.
                if (i < size && (in[i] == '\n' || in[i] == '\r') && in[i] != e) ++i;
            }
            chopLimit = text.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipSpaces();
                chopLimit = text.size();
            }
        } else if (c == ',' && !inQuotes) {
            if (!quoted) chopIniSpaces(text, chopLimit);
            if (!isList) {
                isList = true;
                list.clear();
            }
            list.append(text);
            text.clear();
            quoted = false;
            ++i;
            skipSpaces();
            chopLimit = 0;
        } else {
            qsizetype j = i + 1;
            while (j < size && in[j] != '\\' && in[j] != '"' && in[j] != ',') ++j;
            text += utf8(in.sliced(i, j - i));
            i = j;
        }
    }
    if (chopAtEnd && !quoted) chopIniSpaces(text, chopLimit);
    if (isList) list.append(text);
    return isList;
}

// decoding: whether the reader's UTF-8 decoding of the value has begun, items before this one
// counted. It passes over a byte order mark where it begins (as Qt's reader did): one written there as
// it is would be lost, so it is escaped; anywhere else it is written as it is, as before.
void appendEscapedIniString(const QString& text, QByteArray& out, bool& decoding) {
    const qsizetype start = out.size();
    // Binary forms are written byte by byte, everything else as UTF-8.
    const bool utf8 =
        !(text.startsWith(QLatin1String("@ByteArray(")) || text.startsWith(QLatin1String("@Variant(")) ||
          text.startsWith(QLatin1String("@DateTime(")));
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    bool needsQuotes = false;
    // After "\0" or "\x.." a hex digit would be read as part of the escape.
    bool escapeHexDigit = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar qc = text[i];
        const ushort c = qc.unicode();
        if (c == ';' || c == ',' || c == '=') needsQuotes = true;
        if (escapeHexDigit && c < 0x80 && iniHexDigit(char(c)) != -1) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeHexDigit = false;
        switch (c) {
            case '\0':
                out += "\\0";
                escapeHexDigit = true;
                break;
            case '\a':
                out += "\\a";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\v':
                out += "\\v";
                break;
            case '"':
            case '\\':
                out += '\\';
                out += char(c);
                break;
            default: {
                // Half of a surrogate pair alone (an escape in a file can make one) has no UTF-8.
                const bool loneSurrogate =
                    (qc.isHighSurrogate() && (i + 1 == text.size() || !text[i + 1].isLowSurrogate())) ||
                    (qc.isLowSurrogate() && (i == 0 || !text[i - 1].isHighSurrogate()));
                if (c <= 0x1F || (c >= 0x7F && !utf8) || (c == 0xFEFF && !decoding) || loneSurrogate) {
                    out += "\\x" + QByteArray::number(c, 16);
                    escapeHexDigit = true;
                } else if (utf8) {
                    // Empty for the first half of a surrogate pair, written with its second.
                    const QByteArray encoded = toUtf8(QStringView(&qc, 1));
                    out += encoded;
                    decoding = decoding || !encoded.isEmpty();
                } else {
                    out += char(c);
                    decoding = true;
                }
            }
        }
    }
    if (needsQuotes || (start < out.size() && (out[start] == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

void appendEscapedIniList(const QStringList& items, QByteArray& out) {
    // An empty list reads back as no value, which the getters take for an empty list.
    if (items.isEmpty()) {
        out += "@Invalid()";
        return;
    }
    bool decoding = false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i != 0) out += ", ";
        appendEscapedIniString(items[i], out, decoding);
    }
}

// ---- Values of other kinds ------------------------------------------------------------------------

// The arguments of "@Rect(1 2 3 4)" from the '(' at open on.
QStringList iniArguments(const QString& text, qsizetype open) {
    QStringList result;
    QString item;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u')') {
            result.append(item);
        } else if (c == u' ') {
            result.append(item);
            item.clear();
        } else {
            item.append(c);
        }
    }
    return result;
}

// Kinds of binary value that are decoded, by the number their binary form begins with: plain values
// whose reading is bounded by the bytes there are. Lists, maps and the kinds of other libraries nest
// or reserve room by a count they read, and are kept as they are.
bool iniDecodableKind(quint32 kind) {
    switch (kind) {
        case 1:   // bool
        case 2:   // int
        case 3:   // unsigned int
        case 4:   // 64-bit int
        case 5:   // unsigned 64-bit int
        case 6:   // double
        case 7:   // character
        case 10:  // string
        case 12:  // byte array
        case 13:  // bit array
        case 14:  // date
        case 15:  // time
        case 16:  // date and time
        case 17:  // URL
        case 18:  // locale
        case 19:  // rectangle
        case 20:  // rectangle, floating point
        case 21:  // size
        case 22:  // size, floating point
        case 23:  // line
        case 24:  // line, floating point
        case 25:  // point
        case 26:  // point, floating point
        case 30:  // UUID
            return true;
        default:
            // long, short, char, unsigned long, unsigned short, unsigned char, float
            return kind >= 129 && kind <= 135;
    }
}

QVariant decodedIniBinary(const QString& text) {
    const bool dateTime = text[1] == u'D';
    QByteArray bytes = QStringView(text).sliced(dateTime ? 10 : 9).toLatin1();
    if (bytes.size() < 4) return {};
    const quint32 kind = qFromBigEndian<quint32>(bytes.constData());
    if (dateTime ? kind != 16 : !iniDecodableKind(kind)) return QVariant::fromValue(IniUndecodedValue{text});
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
    QVariant result;
    stream >> result;
    return result;
}

QVariant iniTextToVariant(const QString& text) {
    if (!text.startsWith(u'@')) return text;
    if (text.endsWith(u')')) {
        if (text.startsWith(QLatin1String("@ByteArray("))) {
            return QStringView(text).sliced(11).chopped(1).toLatin1();
        } else if (text.startsWith(QLatin1String("@String("))) {
            return QStringView(text).sliced(8).chopped(1).toString();
        } else if (text.startsWith(QLatin1String("@Variant(")) ||
                   text.startsWith(QLatin1String("@DateTime("))) {
            return decodedIniBinary(text);
        } else if (text.startsWith(QLatin1String("@Rect("))) {
            const QStringList a = iniArguments(text, 5);
            if (a.size() == 4) return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
        } else if (text.startsWith(QLatin1String("@Size("))) {
            const QStringList a = iniArguments(text, 5);
            if (a.size() == 2) return QSize(a[0].toInt(), a[1].toInt());
        } else if (text.startsWith(QLatin1String("@Point("))) {
            const QStringList a = iniArguments(text, 6);
            if (a.size() == 2) return QPoint(a[0].toInt(), a[1].toInt());
        } else if (text == QLatin1String("@Invalid()")) {
            return {};
        }
    }
    if (text.startsWith(QLatin1String("@@"))) return text.sliced(1);
    return text;
}

QVariant iniListToVariant(const QStringList& items) {
    QStringList strings = items;
    for (QString& item : strings) {
        if (!item.startsWith(u'@')) continue;
        if (item.size() < 2 || item[1] != u'@') {
            // An item of another kind makes it a list of values.
            QVariantList values;
            values.reserve(items.size());
            for (const QString& each : items) values.append(iniTextToVariant(each));
            return values;
        }
        item.remove(0, 1);
    }
    return strings;
}

QString iniVariantToText(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<IniUndecodedValue>())
        return value.value<IniUndecodedValue>().text;
    switch (value.metaType().id()) {
        case QMetaType::UnknownType:
            return QStringLiteral("@Invalid()");
        case QMetaType::QByteArray:
            return QStringLiteral("@ByteArray(") + QLatin1StringView(value.toByteArray()) + u')';
        case QMetaType::QString:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Bool:
        case QMetaType::Float:
        case QMetaType::Double: {
            QString text = value.toString();
            if (text.contains(QChar::Null)) return QStringLiteral("@String(") + text + u')';
            if (text.startsWith(u'@')) text.prepend(u'@');
            return text;
        }
        case QMetaType::QRect: {
            const QRect r = value.toRect();
            return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
        }
        case QMetaType::QSize: {
            const QSize s = value.toSize();
            return QString::asprintf("@Size(%d %d)", s.width(), s.height());
        }
        case QMetaType::QPoint: {
            const QPoint p = value.toPoint();
            return QString::asprintf("@Point(%d %d)", p.x(), p.y());
        }
        default:
            break;
    }
    const bool dateTime = value.metaType().id() == QMetaType::QDateTime;
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
        stream << value;
    }
    return (dateTime ? QStringLiteral("@DateTime(") : QStringLiteral("@Variant(")) +
           QLatin1StringView(bytes) + u')';
}

void appendIniValue(const QVariant& value, QByteArray& out) {
    const int kind = value.metaType().id();
    // A list of one value of another kind is written in its binary form: written as text it would
    // read back as that value alone.
    if (kind == QMetaType::QStringList || (kind == QMetaType::QVariantList && value.toList().size() != 1)) {
        QStringList items;
        for (const QVariant& item : value.toList()) items.append(iniVariantToText(item));
        appendEscapedIniList(items, out);
    } else {
        bool decoding = false;
        appendEscapedIniString(iniVariantToText(value), out, decoding);
    }
}

}  // namespace

QString SettingsIni::normalizedKey(const QString& key) {
    return key.split(u'/', Qt::SkipEmptyParts).join(u'/');
}

SettingsIni SettingsIni::parse(QByteArrayView bytes) {
    if (bytes.startsWith("\xef\xbb\xbf")) bytes = bytes.sliced(3);

    // The file's lines by section, a section that comes again added to the first of its name.
    QMap<QString, QByteArray> sections;
    QString current;
    qsizetype currentStart = 0;
    const auto close = [&](qsizetype end) {
        QByteArray& lines = sections[current];
        if (!lines.isEmpty()) lines.append('\n');
        lines += bytes.sliced(currentStart, end - currentStart);
    };
    qsizetype pos = 0;
    IniLine line;
    while (nextIniLine(bytes, pos, line)) {
        const QByteArrayView text = bytes.sliced(line.start, line.length);
        if (text.startsWith('[')) {
            close(line.start);
            qsizetype end = text.indexOf(']');
            if (end < 0) end = text.size();
            const QByteArrayView name = text.first(end).sliced(1).trimmed();
            if (name.compare("general", Qt::CaseInsensitive) == 0) {
                current.clear();
            } else {
                current = name.compare("%general", Qt::CaseInsensitive) == 0
                              ? QString::fromLatin1(name.sliced(1))
                              : unescapedIniKey(name);
                current += u'/';
            }
            currentStart = pos;
        }
    }
    close(bytes.size());

    // Section by section in the order of their names: of a key that comes again, the last value counts.
    SettingsIni ini;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        const QByteArrayView lines(*section);
        qsizetype at = 0;
        while (nextIniLine(lines, at, line)) {
            // A line without '=' holds no key.
            if (line.equals == -1) continue;
            // Under the name it is looked up and written by: Qt's reader kept "\a\x" under "[General]"
            // as "/a/x", a key no lookup found, and wrote it back as "a\x", another key.
            const QString key =
                normalizedKey(section.key() +
                              unescapedIniKey(lines.sliced(line.start, line.equals - line.start).trimmed()));
            const QByteArrayView raw =
                lines.sliced(line.equals + 1, line.start + line.length - line.equals - 1);
            QString text;
            QStringList list;
            ini.entries_.insert(
                key, unescapeIniValue(raw, text, list) ? iniListToVariant(list) : iniTextToVariant(text));
        }
    }
    return ini;
}

QByteArray SettingsIni::serialize() const {
    // Keys by section ("" for "[General]"), both in the order of their names.
    QMap<QString, QMap<QString, const QVariant*>> sections;
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        if (slash < 0) {
            sections[QString()].insert(it.key(), &it.value());
        } else {
            sections[it.key().left(slash)].insert(it.key().sliced(slash + 1), &it.value());
        }
    }
    QByteArray out;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        if (!out.isEmpty()) out += '\n';
        QByteArray header;
        appendEscapedIniKey(section.key(), header);
        if (header.isEmpty()) {
            out += "[General]";
        } else if (header.compare("general", Qt::CaseInsensitive) == 0) {
            // "[%General]" for "General", as Qt wrote it; any other case of it reads back as written.
            out += "[%" + header + ']';
        } else {
            out += '[' + header + ']';
        }
        out += '\n';
        for (auto it = section->cbegin(); it != section->cend(); ++it) {
            appendEscapedIniKey(it.key(), out);
            out += '=';
            appendIniValue(*it.value(), out);
            out += '\n';
        }
    }
    return out;
}

bool SettingsIni::contains(const QString& key) const { return entries_.contains(normalizedKey(key)); }

QVariant SettingsIni::value(const QString& key) const {
    QVariant value = entries_.value(normalizedKey(key));
    if (value.metaType() == QMetaType::fromType<IniUndecodedValue>()) return {};
    return value;
}

void SettingsIni::setValue(const QString& key, const QVariant& value) {
    const QString name = normalizedKey(key);
    if (!name.isEmpty()) entries_.insert(name, value);
}

void SettingsIni::remove(const QString& key) {
    const QString name = normalizedKey(key);
    if (name.isEmpty()) {
        entries_.clear();
        return;
    }
    const QString below = name + u'/';
    for (auto it = entries_.begin(); it != entries_.end();) {
        it = it.key() == name || it.key().startsWith(below) ? entries_.erase(it) : std::next(it);
    }
}

}  // namespace zv
