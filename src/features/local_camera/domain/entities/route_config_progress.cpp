/*
 * Supplies the ready-made texts for the stages of a route configuration change: the question
 * beforehand, the wait, and then success or error. Each function returns a fresh value and keeps
 * no state, so moving from stage to stage is up to the caller.
 */
#include "features/local_camera/domain/entities/route_config_progress.h"

namespace zv {

RouteConfigProgressViewModel RouteConfigProgressViewModel::initial() {
    // Filled by position as status, error, title, message. Title and message are both strings, so
    // swapping them would still compile.
    return {RouteConfigProgressStatus::initial, std::nullopt, QStringLiteral("Media Control Change"),
            QStringLiteral("Activating this route configuration will modify media control settings.\n"
                           "This may affect camera connections and require re-initialization.\n\n"
                           "Are you sure you want to proceed?")};
}

RouteConfigProgressViewModel RouteConfigProgressViewModel::activating() {
    return {RouteConfigProgressStatus::activating, std::nullopt, QStringLiteral("Activating Route Config"),
            QStringLiteral("Please wait...")};
}

RouteConfigProgressViewModel RouteConfigProgressViewModel::success() {
    return {RouteConfigProgressStatus::success, std::nullopt, QStringLiteral("Success!"),
            QStringLiteral("Route configuration activated successfully.")};
}

// The specific cause travels in errorMessage, while title and message stay general, so a view that
// shows only those two would hide the cause.
RouteConfigProgressViewModel RouteConfigProgressViewModel::error(QString errorMessage) {
    return {RouteConfigProgressStatus::error, std::move(errorMessage), QStringLiteral("Error"),
            QStringLiteral("Failed to activate route configuration")};
}

}  // namespace zv
