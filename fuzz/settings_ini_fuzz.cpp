// The user's settings file (an INI file any program of the user may have written) as the preference
// store reads it: every key it holds, and those the application asks for, through every typed
// getter. For every other input one value taken from it is then stored and must read back the
// same, through this store and through a fresh one reading the file as written. A crash, undefined behaviour
// or a value that does not read back is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>

#include "core/preferences/preference_store.h"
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
    // QSettings warns about lines it cannot read; the warnings would cost more than the reading.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A new name for every input: QSettings keeps files it has read by name and would not look at
    // a rewritten one of the same size and time again.
    static zvfuzz::InputFile folder("unused");
    static unsigned long long serial = 0;
    const std::string path = folder.directory() + "/settings-" + std::to_string(++serial) + ".conf";
    const uint8_t choice = zvfuzz::takeByte(data, size);
    zvfuzz::InputFile::writeFile(path, data, size);
    const QString file = QString::fromStdString(path);
    {
        QStringList keys = QSettings(file, QSettings::IniFormat).allKeys();
        for (const char* key : kApplicationKeys) keys << QString::fromLatin1(key);
        zv::SettingsPreferenceStore store(file);
        for (const QString& key : keys) readAll(store, key);

        // Every other input: a value from the input (at most 64 characters of it) stored under an
        // application key. Writing costs twenty times the reading.
        const QString key = QString::fromLatin1(kApplicationKeys[choice % std::size(kApplicationKeys)]);
        const QString value = QString::fromUtf8(reinterpret_cast<const char*>(data),
                                                static_cast<qsizetype>(std::min<size_t>(size, 64)));
        if (!(choice & 0x80) && store.setString(key, value)) {
            if (store.getString(key) != value) __builtin_trap();
            zv::SettingsPreferenceStore again(file);
            if (again.getString(key) != value) __builtin_trap();
        }
    }
    std::remove(path.c_str());
    return 0;
}
