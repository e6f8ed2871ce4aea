#pragma once

#include <optional>

#include <QString>

namespace zv {

// Where the route file comes from: an example shipped with the application or the user's own.
enum class RouteConfigMode { defaultConfig, customConfig };

enum class RouteConfigProgressStatus { initial, activating, success, error };

// What the confirmation view of the route configuration dialog shows.
struct RouteConfigProgressViewModel {
    RouteConfigProgressStatus status = RouteConfigProgressStatus::initial;
    std::optional<QString> errorMessage;
    QString title;
    QString message;

    static RouteConfigProgressViewModel initial();
    static RouteConfigProgressViewModel activating();
    static RouteConfigProgressViewModel success();
    static RouteConfigProgressViewModel error(QString errorMessage);

    bool operator==(const RouteConfigProgressViewModel&) const = default;
};

}  // namespace zv
