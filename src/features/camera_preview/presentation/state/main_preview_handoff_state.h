#pragma once

#include <optional>

#include <QString>

namespace zv {

enum class MainPreviewHandoffPhase { idle, enteringSimulation, exitingSimulation, restoringPreview, failed };

// "MainPreviewHandoffPhase.idle"
QString textForm(MainPreviewHandoffPhase phase);

struct MainPreviewHandoffStateChanges;

// Where the hand-off of the main preview's local stream to the simulation grid stands. No view
// shows it; it is kept for logs and inspection.
struct MainPreviewHandoffState {
    // The main preview streamed when the simulation tab was entered.
    bool wasMainPreviewStreaming = false;
    // The main local camera at that moment.
    std::optional<QString> mainPreviewDevicePath{};
    MainPreviewHandoffPhase phase = MainPreviewHandoffPhase::idle;
    // Text of the last failed step.
    std::optional<QString> errorMessage{};

    MainPreviewHandoffState copyWith(const MainPreviewHandoffStateChanges& changes) const;
    // Forgets the preview to restore.
    MainPreviewHandoffState withoutRestore() const;

    friend bool operator==(const MainPreviewHandoffState&, const MainPreviewHandoffState&) = default;
};

// New values for a copy; a value left out keeps the current one and a clear flag wins over a value.
struct MainPreviewHandoffStateChanges {
    std::optional<bool> wasMainPreviewStreaming{};
    std::optional<QString> mainPreviewDevicePath{};
    bool clearMainPreviewDevicePath = false;
    std::optional<MainPreviewHandoffPhase> phase{};
    std::optional<QString> errorMessage{};
    bool clearErrorMessage = false;
};

}  // namespace zv
