/*
 * Takes the download service's address from the first source that is set, even if blank.
 */
#include "core/config/download_service_settings.h"

#include <QtGlobal>

namespace zv {

QString DownloadServiceSettings::baseUrl(const PreferenceStore& preferences) {
    // Tests presence, not content: a blank variable returns empty and hides the preference.
    if (qEnvironmentVariableIsSet(kEnvironmentVariable))
        return qEnvironmentVariable(kEnvironmentVariable).trimmed();
    if (const auto stored = preferences.getString(QString::fromLatin1(kPreferenceKey)))
        return stored->trimmed();
    return QString::fromLatin1(kDefaultBaseUrl);
}

}  // namespace zv
