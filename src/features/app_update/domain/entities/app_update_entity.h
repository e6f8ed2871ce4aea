#pragma once

#include <optional>

#include <QString>

namespace zv {

// Where an update run stands. Nothing in this build starts one, so it stays idle.
enum class AppUpdateState { idle, checking, updating, completed, failed };

// "AppUpdateState.idle" ...
QString appUpdateStateText(AppUpdateState state);

struct AppUpdateEntity {
    AppUpdateState state = AppUpdateState::idle;
    std::optional<QString> message;
    std::optional<QString> errorMessage;

    // "AppUpdateEntity(state: AppUpdateState.idle, message: null, errorMessage: null)"
    QString toText() const;

    friend bool operator==(const AppUpdateEntity&, const AppUpdateEntity&) = default;
};

// What the About dialog watches; it holds nothing.
struct AppUpdateUIState {
    friend bool operator==(const AppUpdateUIState&, const AppUpdateUIState&) = default;
};

}  // namespace zv
