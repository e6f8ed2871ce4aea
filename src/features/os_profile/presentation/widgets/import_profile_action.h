#pragma once

#include <memory>

#include <QWidget>

#include "core/di/provider_container.h"

namespace zv {

class ProfileFileActionAvailabilityNotifier;
class ProfileImportNotifier;
class ThemedTextButton;
struct ProfileImportViewModel;

// The File panel's "Import Profile" button: enabled for a local camera with an open session while
// no import runs; each import's result appears as a snack bar.
class ImportProfileAction : public QWidget {
    Q_OBJECT
public:
    ImportProfileAction(ProviderContainer& container, int width, int height, QWidget* parent = nullptr);

    ThemedTextButton* button() const { return button_; }
    ProfileImportNotifier& notifier() const { return *notifier_; }

private:
    void rebuild();
    void showResult(const ProfileImportViewModel& previous, const ProfileImportViewModel& next);

    std::shared_ptr<ProfileImportNotifier> notifier_;  // shared: auto-dispose handle
    ProfileFileActionAvailabilityNotifier& availability_;
    ThemedTextButton* button_;
};

}  // namespace zv
