/*
 * Gives the hand-off state its text form and its changed copies. A copy starts from the current
 * state and takes over only what the changes name, so the state it was made from stays untouched.
 */
#include "features/camera_preview/presentation/state/main_preview_handoff_state.h"

namespace zv {

QString textForm(MainPreviewHandoffPhase phase) {
    const auto name = [phase] {
        switch (phase) {
            case MainPreviewHandoffPhase::idle:
                return QStringLiteral("idle");
            case MainPreviewHandoffPhase::enteringSimulation:
                return QStringLiteral("enteringSimulation");
            case MainPreviewHandoffPhase::exitingSimulation:
                return QStringLiteral("exitingSimulation");
            case MainPreviewHandoffPhase::restoringPreview:
                return QStringLiteral("restoringPreview");
            case MainPreviewHandoffPhase::failed:
                return QStringLiteral("failed");
        }
        // Reached only by a value outside the enumerators; the text then ends after the dot.
        return QString();
    }();
    return QStringLiteral("MainPreviewHandoffPhase.") + name;
}

MainPreviewHandoffState MainPreviewHandoffState::copyWith(
    const MainPreviewHandoffStateChanges& changes) const {
    MainPreviewHandoffState next = *this;
    if (changes.wasMainPreviewStreaming) next.wasMainPreviewStreaming = *changes.wasMainPreviewStreaming;
    if (changes.clearMainPreviewDevicePath) {
        next.mainPreviewDevicePath.reset();
    } else if (changes.mainPreviewDevicePath) {
        next.mainPreviewDevicePath = changes.mainPreviewDevicePath;
    }
    if (changes.phase) next.phase = *changes.phase;
    if (changes.clearErrorMessage) {
        next.errorMessage.reset();
    } else if (changes.errorMessage) {
        next.errorMessage = changes.errorMessage;
    }
    return next;
}

// Phase and error text are left out and so survive: a failed state with a path and the streaming
// flag set stays failed with its text, but loses path and flag. The designated initializers must
// keep the order of the fields' declaration.
MainPreviewHandoffState MainPreviewHandoffState::withoutRestore() const {
    return copyWith({.wasMainPreviewStreaming = false, .clearMainPreviewDevicePath = true});
}

}  // namespace zv
