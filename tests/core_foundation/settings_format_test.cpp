// The settings file's format: files the QSettings-based store of earlier versions wrote (kept in
// data/) read as they did, and the store writes what that store wrote for the same changes.
#include <iterator>
#include <limits>
#include <variant>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/preferences/preference_store.h"
#include "core/preferences/settings_ini.h"
#include "core/utils/storage_problems.h"

using namespace zv;

namespace {

QString dataFile(const char* name) {
    return QDir(QStringLiteral(ZV_SETTINGS_DATA)).filePath(QString::fromUtf8(name));
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// One change through the store's setters; no value: the key's removal.
struct Change {
    QString key;
    std::variant<std::monostate, QString, bool, qint64, double, QStringList> value;
};

void apply(SettingsPreferenceStore& store, const Change& change) {
    const bool stored = std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return store.remove(change.key);
            } else if constexpr (std::is_same_v<T, QString>) {
                return store.setString(change.key, value);
            } else if constexpr (std::is_same_v<T, bool>) {
                return store.setBool(change.key, value);
            } else if constexpr (std::is_same_v<T, qint64>) {
                return store.setInt(change.key, value);
            } else if constexpr (std::is_same_v<T, double>) {
                return store.setDouble(change.key, value);
            } else {
                return store.setStringList(change.key, value);
            }
        },
        change.value);
    EXPECT_TRUE(stored) << change.key.toStdString();
}

// What data/store-fresh.ini was written from, change by change, by the QSettings-based store.
const QList<Change>& freshChanges() {
    static const QList<Change> changes = {
        {"selected_theme", QString("Dream Purple")},
        {"saved_image_format", QString("png")},
        {"grid_enabled_preference", true},
        {"grid_type_preference", qint64(2)},
        {"show_camera_selection_dialog", false},
        {"media_directory", QString("/home/user/Pictures/Zantri Viewer")},
        {"logo_custom_text", QString::fromUtf8("ACME, Inc.; \"best\" = 1 \\ ünïcødé 日本 😀")},
        {"logo_custom_svg_path", QString(" /tmp/leading and trailing spaces.svg ")},
        {"maker_service_base_url", QString("https://example.com/api?x=1&y=2#frag")},
        {"at_sign", QString("@not a variant")},
        {"controls", QString::fromUtf8("tab\tnew\nline\rcr\x01"
                                       "bell\x7f"
                                       "del\x1b"
                                       "1")},
        {"nul", QString::fromUtf8("a\0b", 3)},
        {"empty", QString("")},
        {"big", std::numeric_limits<qint64>::max()},
        {"negative", qint64(-42)},
        {"ratio", 0.1},
        {"tiny", 1e-300},
        {"whole", 3.0},
        {"list", QStringList{"one", "two, with comma", " spaced ", "", "quote\"d", "@at", "@@two"}},
        {"single", QStringList{"only"}},
        {"none", QStringList{}},
        {QString::fromUtf8("Größe"), QString("non-ASCII key")},
        {"key with space", QString("v")},
        {"group/inner", QString("sectioned")},
        {"group/deeper/key", QString("x")},
        {"General/tricky", QString("a section named General")},
        {"zeta/a", QString("z")},
        {"%percent;key=odd", QString("v")},
        {QString::fromUtf8("日本"), QString("CJK key")},
        {"selected_theme", QString("Mountain Green")},
        {"empty", {}},
        {"empty", QString("back again")},
        {"group/deeper", {}},
    };
    return changes;
}

class SettingsFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        StorageProblems::instance().clear();
    }
    void TearDown() override { StorageProblems::instance().clear(); }

    QString copyOf(const char* name) {
        const QString copy = dir_.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(QFile::copy(dataFile(name), copy));
        EXPECT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
        return copy;
    }

    QTemporaryDir dir_;
};

// The settings file an earlier version wrote for the application's values reads the same, value by
// value, through every getter the application uses.
TEST_F(SettingsFormatTest, AFileTheEarlierStoreWroteReadsTheSame) {
    const SettingsPreferenceStore store(copyOf("store-fresh.ini"));
    ASSERT_TRUE(store.usesFile());
    const struct {
        const char* key;
        QString text;
    } strings[] = {
        {"selected_theme", "Mountain Green"},
        {"saved_image_format", "png"},
        {"media_directory", "/home/user/Pictures/Zantri Viewer"},
        {"logo_custom_text", QString::fromUtf8("ACME, Inc.; \"best\" = 1 \\ ünïcødé 日本 😀")},
        {"logo_custom_svg_path", " /tmp/leading and trailing spaces.svg "},
        {"maker_service_base_url", "https://example.com/api?x=1&y=2#frag"},
        {"at_sign", "@not a variant"},
        {"controls", QString::fromUtf8("tab\tnew\nline\rcr\x01"
                                       "bell\x7f"
                                       "del\x1b"
                                       "1")},
        {"nul", QString::fromUtf8("a\0b", 3)},
        {"empty", "back again"},
        {"Größe", "non-ASCII key"},
        {"key with space", "v"},
        {"group/inner", "sectioned"},
        {"General/tricky", "a section named General"},
        {"zeta/a", "z"},
        {"%percent;key=odd", "v"},
        {"日本", "CJK key"},
    };
    for (const auto& s : strings) EXPECT_EQ(store.getString(QString::fromUtf8(s.key)), s.text) << s.key;
    EXPECT_EQ(store.getBool("grid_enabled_preference"), true);
    EXPECT_EQ(store.getBool("show_camera_selection_dialog"), false);
    EXPECT_EQ(store.getInt("grid_type_preference"), 2);
    EXPECT_EQ(store.getInt("big"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(store.getInt("negative"), -42);
    EXPECT_EQ(store.getDouble("ratio"), 0.1);
    EXPECT_EQ(store.getDouble("tiny"), 1e-300);
    EXPECT_EQ(store.getDouble("whole"), 3.0);
    EXPECT_EQ(store.getStringList("list"),
              (QStringList{"one", "two, with comma", " spaced ", "", "quote\"d", "@at", "@@two"}));
    EXPECT_EQ(store.getStringList("single"), QStringList{"only"});
    // Written as "@Invalid()": no value, as it always read back.
    EXPECT_TRUE(store.contains("none"));
    EXPECT_EQ(store.getStringList("none"), std::nullopt);
    EXPECT_FALSE(store.contains("group/deeper/key"));
    EXPECT_FALSE(store.contains("selected"));
}

// The same changes, made through the store, write what the earlier store wrote, byte for byte: from
// nothing; onto a file holding values of other kinds (binary values, geometry, lists of values, kinds
// the application never decodes), which are written back as they were; and onto a file edited by hand
// (comments, quotes, escapes, continued lines, sections twice or out of order).
TEST_F(SettingsFormatTest, ChangesAreWrittenAsTheEarlierStoreWroteThem) {
    const struct {
        const char* name;
        const char* before;
        QList<Change> changes;
        const char* after;
    } cases[] = {
        {"from nothing", nullptr, freshChanges(), "store-fresh.ini"},
        {"values of other kinds",
         "qsettings-types.ini",
         {{"selected_theme", QString("Dream Purple")}},
         "qsettings-types-after.ini"},
        {"edited by hand",
         "hand-edited.ini",
         {{"selected_theme", QString("Mountain Green")},
          {"new_flag", true},
          {"obsolete", {}},
          {"zeta/c", QString("3")}},
         "hand-edited-after.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.before ? copyOf(c.before) : dir_.filePath(QStringLiteral("fresh.ini"));
        {
            SettingsPreferenceStore store(file);
            for (const Change& change : c.changes) apply(store, change);
        }
        EXPECT_EQ(bytesOf(file).toStdString(), bytesOf(dataFile(c.after)).toStdString());
    }
    EXPECT_TRUE(StorageProblems::instance().all().isEmpty());
}

// Read as Qt's settings class reads the same bytes, key by key and value by value, for the files kept
// here and for lines written oddly by hand. Values of kinds that are not decoded (Qt's binary form of
// a map or list, of a colour, of a UUID) are there and hold no value.
TEST_F(SettingsFormatTest, ReadsAsQtReadsTheSameBytes) {
    struct Input {
        QString name;
        QByteArray bytes;
        // Keys whose values are of kinds that are not decoded.
        QStringList undecoded;
    };
    QList<Input> inputs;
    for (const char* name : {"store-fresh.ini", "hand-edited.ini", "hand-edited-after.ini"})
        inputs.append({QString::fromLatin1(name), bytesOf(dataFile(name)), {}});
    inputs.append({QStringLiteral("qsettings-types.ini"),
                   bytesOf(dataFile("qsettings-types.ini")),
                   {"color", "uuid", "variant_map"}});
    const std::pair<QByteArray, QStringList> odd[] = {
        {"a = \" x \" , y ,,z, \"\"", {}},
        {"a=1, 2,, 3 ,\nb=,\nc=\"\"\nd=\",\"", {}},
        {"a=\\x41\\x", {}},
        {"a=x\\", {}},
        {"a=\\101\\1", {}},
        {"a=b   \\", {}},
        {"a=\\x263A\\x10000", {}},
        {"a=\"unterminated\nb=2", {}},
        {"a=\"multi\nline\"\nb=2", {}},
        {"[s\nx=1", {}},
        {"[ spaced ]\nx=1", {}},
        {"[%general]\nx=1\n[GENERAL]\ny=2", {}},
        {"[a%2Fb]\nc=1\n[a\\b]\nd=2\n[a]\nb\\c=3\nb\\d=4", {}},
        {"k=v;comment\n;c\nk2=v2 ; c\nk3=\"a;b\"", {}},
        {"=novalue\n =x\nk==v\nk2 = = v", {}},
        {"a=@Invalid(), x\nb=@@, @x\nc=@\nd=@@", {}},
        {"a=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\nb=@Variant(short\nc=@Variant()\nd=@DateTime()", {}},
        // A list of one list: its binary form nests.
        {"a=@Variant(\\0\\0\\0\\t\\0\\0\\0\\x1\\0\\0\\0\\t\\0\\0\\0\\0)", {"a"}},
        {"a=@Rect(1 2 3)\nb=@Size(1 2)\nc=@Point(1 2)\nd=@String(x)\ne=@ByteArray(\\xff)\nf=@Rect(1 2 3 4 5)",
         {}},
        {"a=\xc3\\n\xa9\nb=\xff\xfe\nc=caf\xe9", {}},
        {"%U00e9=1\n%zz=2\n%4=3\n%=4\n%U12=5\nk%2=6", {}},
        {"\xef\xbb\xbf[General]\r\na=1\r\n\r\n[s]\n\rb=2\r", {}},
        {"a=1\\\r\n2\nb=3\\\n\r4", {}},
        {"  \t a=1\n\t[t]\t\n b = 2", {}},
    };
    for (const auto& [bytes, undecoded] : odd) inputs.append({QString::fromUtf8(bytes), bytes, undecoded});

    int number = 0;
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name.toStdString());
        const QString path = dir_.filePath(QStringLiteral("input-%1.ini").arg(++number));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(input.bytes) == input.bytes.size());
        file.close();
        const QSettings qt(path, QSettings::IniFormat);
        const SettingsIni ours = SettingsIni::parse(input.bytes);

        EXPECT_EQ(ours.keys(), qt.allKeys());
        for (const QString& key : qt.allKeys()) {
            EXPECT_TRUE(ours.contains(key)) << key.toStdString();
            // Qt looks up no empty key (a line "=value").
            if (key.isEmpty()) continue;
            if (input.undecoded.contains(key)) {
                EXPECT_FALSE(ours.value(key).isValid()) << key.toStdString();
                EXPECT_TRUE(qt.value(key).isValid()) << key.toStdString();
            } else {
                EXPECT_EQ(ours.value(key), qt.value(key)) << key.toStdString();
            }
        }
    }
}

// Keys are taken as the file names them, whatever slashes they were given; a key's removal takes the
// keys below it, and the file written holds every section as Qt names them.
TEST_F(SettingsFormatTest, KeysAreNormalisedAndRemovalTakesTheKeysBelow) {
    SettingsIni ini;
    ini.setValue(QStringLiteral("//group///inner/"), QStringLiteral("x"));
    ini.setValue(QStringLiteral("group/inner/deeper"), QStringLiteral("y"));
    ini.setValue(QStringLiteral("groupie"), QStringLiteral("z"));
    ini.setValue(QString(), QStringLiteral("ignored"));
    EXPECT_EQ(ini.keys(), (QStringList{"group/inner", "group/inner/deeper", "groupie"}));
    EXPECT_EQ(ini.value(QStringLiteral("group/inner//")), QStringLiteral("x"));
    EXPECT_EQ(ini.serialize(), QByteArray("[General]\ngroupie=z\n\n[group]\ninner=x\ninner\\deeper=y\n"));
    ini.remove(QStringLiteral("group/"));
    EXPECT_EQ(ini.keys(), QStringList{"groupie"});

    // Read with slashes at its ends or doubled, a key is taken under the name it is looked up by,
    // and written under it; a section named "General" in another case keeps its case. What is read
    // back is the same key.
    const SettingsIni read = SettingsIni::parse("[General]\n\\a\\x=1\n[s\\]\n\\y\\ =2\n[%gEneral]\nk=3\n");
    EXPECT_EQ(read.keys(), (QStringList{"a/x", "gEneral/k", "s/y"}));
    EXPECT_EQ(read.value(QStringLiteral("a/x")), QStringLiteral("1"));
    EXPECT_EQ(read.serialize(), QByteArray("[a]\nx=1\n\n[%gEneral]\nk=3\n\n[s]\ny=2\n"));
    EXPECT_EQ(SettingsIni::parse(read.serialize()).keys(), read.keys());
}

// Any text, alone or as an item of a list, reads back as it was written. A byte order mark where the
// reading of a value's UTF-8 begins (at its start, after escapes or an opening quote, or after items
// that are empty) is passed over by the reader, as Qt's was, and must come back all the same; so must
// half a surrogate pair, which has no UTF-8.
TEST_F(SettingsFormatTest, ATextReadsBackAsItWasWritten) {
    const QString bom(QChar(0xFEFF));
    const QString texts[] = {
        "",
        "plain",
        " spaced ",
        "a, b; c = d",
        "quote\" and \\ backslash",
        QString::fromUtf8("tab\tline\ncr\r\x01\x7f"),
        QString::fromUtf8("a\0b", 3),
        "@at",
        "@@at",
        QString::fromUtf8("ünïcødé 日本 😀"),
        bom,
        bom + bom,
        bom + "at the start",
        bom + "1 before a hex digit",
        "\n" + bom + "after an escape",
        "\t\x01" + bom + "after escapes",
        "\\" + bom,
        "\"" + bom + "after a quote",
        ";" + bom + "quoted",
        " " + bom + "after a space",
        "in the mid" + bom + "dle",
        "at the end" + bom,
        // Halves of surrogate pairs alone, as an escape in a file can make them.
        QString(QChar(0xDDDD)),
        "at the end" + QString(QChar(0xD800)),
        QString(QChar(0xDC00)) + QChar(0xD800) + "1, reversed",
        QString(QChar(0xD83D)) + QString::fromUtf8("😀"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QStringList lists[] = {{text, text}, {"", text}, {"", "", text}, {"x", text}};
        SettingsIni ini;
        ini.setValue(QStringLiteral("text"), text);
        for (int i = 0; i < int(std::size(lists)); ++i)
            ini.setValue(QStringLiteral("list%1").arg(i), lists[i]);

        const SettingsIni back = SettingsIni::parse(ini.serialize());
        EXPECT_EQ(back.value(QStringLiteral("text")), QVariant(text)) << ini.serialize().toStdString();
        for (int i = 0; i < int(std::size(lists)); ++i) {
            // A list with an item of another kind ("@String(...)", text holding a NUL) reads as a list
            // of values, which the store's getter takes for the same list of texts.
            EXPECT_EQ(back.value(QStringLiteral("list%1").arg(i)).toStringList(), lists[i])
                << ini.serialize().toStdString();
        }
    }
}

}  // namespace
