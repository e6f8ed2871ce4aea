/*
 * Takes the maker service's address from the first source that is not blank.
 */
#include "core/config/maker_service_settings.h"

#include <QtGlobal>

namespace zv {

QString MakerServiceSettings::baseUrl(const PreferenceStore& preferences) {
    // Unset and blank both come out empty here, so either falls through to the preference.
    const QString fromEnvironment = qEnvironmentVariable(kEnvironmentVariable).trimmed();
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    const auto stored = preferences.getString(QString::fromLatin1(kPreferenceKey));
    if (stored && !stored->trimmed().isEmpty()) return stored->trimmed();
    return QString::fromLatin1(kDefaultBaseUrl);
}

}  // namespace zv
