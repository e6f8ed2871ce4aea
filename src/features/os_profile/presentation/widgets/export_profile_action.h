#pragma once

#include <memory>

#include <QWidget>

#include "core/di/provider_container.h"

namespace zv {

class ProfileFileActionAvailabilityNotifier;
class ThemedTextButton;

// The File panel's "Export Profile" button: opens the export dialog; enabled for a local camera
// with an open session.
class ExportProfileAction : public QWidget {
    Q_OBJECT
public:
    ExportProfileAction(ProviderContainer& container, int width, int height, QWidget* parent = nullptr);

    ThemedTextButton* button() const { return button_; }

private:
    void rebuild();

    ProviderContainer& container_;
    ProfileFileActionAvailabilityNotifier& availability_;
    ThemedTextButton* button_;
};

}  // namespace zv
