#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zv {

// The settings file's format, read from bytes and written to bytes in memory: the INI text Qt's
// settings class has always written for the application, so that a file of any earlier version reads
// as it did and is written back the way that version wrote it.
//  - "[section]" lines: the keys of "[General]" (in any case) have no section, "[%General]" is the
//    section named "General" ("[%gEneral]" the one named "gEneral"); a key "a/b/c" is written as
//    "b\c" under "[a]".
//  - keys: ASCII letters, digits, '_', '-' and '.' as they are, '/' as '\', any other character up to
//    U+00FF as "%XX", the rest as "%UXXXX". A key is read under its normalised name (normalizedKey:
//    "\a\x" under "[General]" is "a/x"), which it is written under.
//  - values: UTF-8 with C escapes (\n, \t, \", \\, \x41, \101), in double quotes when they hold ';',
//    ',' or '=' or begin or end with a space; a list is its items joined by ", " ("@Invalid()" when
//    it has none; a list of one item reads as a plain string). The reading passes over a byte order
//    mark (U+FEFF) where a value's UTF-8 begins, so one there is written as "\xfeff".
//  - values of other kinds: "@ByteArray(...)", "@String(...)" (text holding a NUL), "@Rect(x y w h)",
//    "@Size(w h)", "@Point(x y)", "@Invalid()" (no value), "@Variant(...)" and "@DateTime(...)"
//    (Qt's binary form of the value); text that begins with '@' is written with one '@' more.
//  - ';' at the start of a line begins a comment, and ends a value outside quotes; a '\' at the end
//    of a line continues it on the next.
// Sections are written in the order of their names ("[General]" first), the keys in each in the
// order of theirs.
//
// Reading never fails: what cannot be read is passed over, as before. A "@Variant(...)" of a kind that
// holds other values (lists, maps, objects of other libraries) is not decoded, since its binary form
// nests without bound; its key reads as holding no value and is written back as it was.
class SettingsIni {
public:
    static SettingsIni parse(QByteArrayView bytes);
    QByteArray serialize() const;

    // Keys as the file names them: slashes between the parts, none at either end, none doubled.
    static QString normalizedKey(const QString& key);

    bool contains(const QString& key) const;
    // Invalid when absent, "@Invalid()" or of a kind that is not decoded.
    QVariant value(const QString& key) const;
    QStringList keys() const { return entries_.keys(); }
    // An empty key is ignored.
    void setValue(const QString& key, const QVariant& value);
    // The key, and every key below it ("a" takes "a/b" with it); an empty key takes every key.
    void remove(const QString& key);

private:
    QMap<QString, QVariant> entries_;
};

}  // namespace zv
