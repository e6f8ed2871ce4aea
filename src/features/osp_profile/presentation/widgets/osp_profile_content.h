#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QWidget>

#include "core/di/provider_container.h"

class QBoxLayout;

namespace zv {

class EditableTextFieldWithButton;
class OspProfileNotifier;
class ThemedTextButton;
struct OspProfileState;

// One action button of the panel: its action, whether it can run, its text and its tooltip.
struct OspProfileButtonSpec {
    std::function<void()> action;
    bool canRun = false;
    QString text;
    std::optional<QString> tooltip;
};

// The "OSP Profile Settings" panel: the name for "Copy to Local" with that button, then Activate,
// Save and Reset. The notifier's messages appear once each as snack bars.
class OSPProfileContent : public QWidget {
public:
    static inline const QString kNameHint = QStringLiteral("Enter OSP Profile Name");
    // A warning names every value the camera did not take; it stays long enough to read them.
    static constexpr int kWarningDurationMs = 8000;
    static inline const QString kCopyTooltip =
        QStringLiteral("Please save OSP profile once before setting OSPProfile As Profile");
    static inline const QString kActivateTooltip =
        QStringLiteral("Please save OSP profile once before activating");
    static inline const QString kSaveTooltip = QStringLiteral("Please start streaming to set OSP profile");
    static inline const QString kResetTooltip = QStringLiteral("Restore default settings");
    static inline const QString kResetStoppedTooltip =
        QStringLiteral("Please start streaming to reset OSP profile");

    explicit OSPProfileContent(ProviderContainer& container, QWidget* parent = nullptr);

    const QString& profileName() const { return profileName_; }
    EditableTextFieldWithButton* nameField() const { return nameField_; }

    // The button records for a state and a name, in the panel's order: Copy to Local, Activate,
    // Save, Reset. Actions are left empty; the view fills them.
    static QList<OspProfileButtonSpec> buttonSpecs(const OspProfileState& state, const QString& name);

private:
    struct Slot {
        QBoxLayout* row = nullptr;
        QWidget* widget = nullptr;
        ThemedTextButton* button = nullptr;
        std::optional<QString> tooltip;
        bool built = false;
    };

    void rebuild();
    void placeButton(Slot& slot, const OspProfileButtonSpec& spec, const QString& objectName, bool compact);
    void scheduleMessages(const OspProfileState& previous, const OspProfileState& next);
    void onContextChanged();

    ProviderContainer& container_;
    OspProfileNotifier& notifier_;
    QString profileName_;
    EditableTextFieldWithButton* nameField_;
    Slot copySlot_;
    Slot activateSlot_;
    Slot saveSlot_;
    Slot resetSlot_;
};

// The panel header's information icon: "OSP: On Sensor Profile" on hover.
class OspProfileHeaderInfo : public QWidget {
public:
    static inline const QString kMessage = QStringLiteral("OSP: On Sensor Profile");
    explicit OspProfileHeaderInfo(QWidget* parent = nullptr);
};

}  // namespace zv
