// The user's settings file (an INI file any program of the user may have written) as the preference
// store reads it: parsed from memory, every key it holds and those the application asks for read
// through every typed getter, and written back, which must read back as the same keys with the same
// values and after one round must write the same again. For
// every other input one value taken from it is then stored through the store and must read back the
// same, through this store and through a fresh one reading the file as written. A crash, undefined
// behaviour, a file that keeps changing when written again or a value that does not read back is a
// finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/preferences/preference_store.h"
#include "core/preferences/settings_ini.h"
#include "fuzz_support.h"

namespace {

const char* const kApplicationKeys[] = {
    "selected_theme",
    "saved_image_format",
    "video_encode_type",
    "media_directory",
    "logo_mode",
    "logo_custom_text",
    "logo_custom_svg_path",
    "grid_enabled_preference",
    "grid_type_preference",
    "camera_help_page_url",
    "show_camera_selection_dialog",
    "show_app_update_notification",
    "maker_service_base_url",
    "app_download_base_url",
};

// The value read back is the one read, as far as the file tells: a number or a truth read from Qt's
// binary form is written as its text and reads back as that text, a list whose items of other kinds
// were such reads back as a list of texts, and a NaN in a binary form is no equal of itself.
bool sameInTheFile(const QVariant& read, const QVariant& back) {
    if (read == back) return true;
    const auto isList = [](const QVariant& value) {
        return value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList;
    };
    switch (read.typeId()) {
        case QMetaType::QString:
            return false;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Bool:
        case QMetaType::Float:
        case QMetaType::Double:
            return back.typeId() == QMetaType::QString && back.toString() == read.toString();
        case QMetaType::QStringList:
        case QMetaType::QVariantList: {
            if (!isList(back)) return false;
            const QVariantList items = read.toList();
            const QVariantList backItems = back.toList();
            if (items.size() != backItems.size()) return false;
            for (qsizetype i = 0; i < items.size(); ++i) {
                if (!sameInTheFile(items[i], backItems[i])) return false;
            }
            return true;
        }
        default: {
            zv::SettingsIni one;
            zv::SettingsIni other;
            one.setValue(QStringLiteral("v"), read);
            other.setValue(QStringLiteral("v"), back);
            return read.typeId() == back.typeId() && one.serialize() == other.serialize();
        }
    }
}

void readAll(const zv::PreferenceStore& store, const QString& key) {
    store.contains(key);
    store.getString(key);
    store.getBool(key);
    store.getInt(key);
    store.getDouble(key);
    store.getStringList(key);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Qt warns about binary values it cannot decode; the warnings would cost more than the reading.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zvfuzz::InputFile file("settings.ini");
    const uint8_t choice = zvfuzz::takeByte(data, size);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // Written once, what is read back holds the same keys and values, and is written the same way again.
    const zv::SettingsIni read = zv::SettingsIni::parse(bytes);
    const QByteArray once = read.serialize();
    const zv::SettingsIni back = zv::SettingsIni::parse(once);
    if (back.keys() != read.keys()) __builtin_trap();
    for (const QString& key : read.keys()) {
        if (!sameInTheFile(read.value(key), back.value(key))) __builtin_trap();
    }
    const QByteArray twice = back.serialize();
    if (zv::SettingsIni::parse(twice).serialize() != twice) __builtin_trap();

    const QString path = QString::fromStdString(file.write(data, size));
    QStringList keys = read.keys();
    for (const char* key : kApplicationKeys) keys << QString::fromLatin1(key);
    zv::SettingsPreferenceStore store(path);
    for (const QString& key : keys) readAll(store, key);

    // Every other input: a value from the input (at most 64 characters of it) stored under an
    // application key. Writing costs twenty times the reading.
    const QString key = QString::fromLatin1(kApplicationKeys[choice % std::size(kApplicationKeys)]);
    const QString value = QString::fromUtf8(reinterpret_cast<const char*>(data),
                                            static_cast<qsizetype>(std::min<size_t>(size, 64)));
    if (!(choice & 0x80) && store.setString(key, value)) {
        if (store.getString(key) != value) __builtin_trap();
        const zv::SettingsPreferenceStore again(path);
        if (again.getString(key) != value) __builtin_trap();
    }
    return 0;
}
