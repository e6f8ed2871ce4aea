/*
 * Writes an update run entity as text: the name of its state comes from the switch, and each of
 * the two optional messages appears as itself or as "null" when absent.
 */
#include "features/app_update/domain/entities/app_update_entity.h"

namespace zv {

QString appUpdateStateText(AppUpdateState state) {
    switch (state) {
        case AppUpdateState::idle:
            return QStringLiteral("AppUpdateState.idle");
        case AppUpdateState::checking:
            return QStringLiteral("AppUpdateState.checking");
        case AppUpdateState::updating:
            return QStringLiteral("AppUpdateState.updating");
        case AppUpdateState::completed:
            return QStringLiteral("AppUpdateState.completed");
        case AppUpdateState::failed:
            return QStringLiteral("AppUpdateState.failed");
    }
    return {};
}

QString AppUpdateEntity::toText() const {
    const QString none = QStringLiteral("null");
    // The three-argument arg fills all places in one pass, so a "%2" inside a message stays as
    // written.
    return QStringLiteral("AppUpdateEntity(state: %1, message: %2, errorMessage: %3)")
        .arg(appUpdateStateText(state), message.value_or(none), errorMessage.value_or(none));
}

}  // namespace zv
