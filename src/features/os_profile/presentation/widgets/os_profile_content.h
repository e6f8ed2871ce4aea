#pragma once

#include <QWidget>

#include "core/di/provider_container.h"

class QHBoxLayout;

namespace zv {

class DropdownWithEditButton;
class ProfileNotifier;
class ThemedTextButton;
struct ProfileState;

// The "Local Profile Settings" panel: the current camera's host profiles in a drop-down whose
// choice is the default profile, renamed in place, with Add, Delete, Activate, Save and Copy to OSP.
// The notifier's messages appear as snack bars: green, amber for a warning, red.
class OSProfileContent : public QWidget {
public:
    static inline const QString kLogTag = QStringLiteral("OSProfileContent");
    static inline const QString kOspTooltip = QStringLiteral("Please start streaming to set OSP profile");
    // A warning names one property a line: long enough to read them.
    static constexpr int kWarningDurationMs = 8000;

    explicit OSProfileContent(ProviderContainer& container, QWidget* parent = nullptr);

    DropdownWithEditButton* profileSelector() const { return selector_; }

private:
    void rebuild();
    void showMessages(const ProfileState& previous, const ProfileState& next);
    void rebuildCopyToOsp(const ProfileState& state);

    ProfileNotifier& notifier_;
    DropdownWithEditButton* selector_;
    QHBoxLayout* profileRow_;
    QWidget* copyToOsp_ = nullptr;
    ThemedTextButton* addButton_;
    ThemedTextButton* deleteButton_;
    ThemedTextButton* activateButton_;
    ThemedTextButton* saveButton_;
};

}  // namespace zv
