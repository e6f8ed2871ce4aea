#pragma once

#include <QToolButton>

namespace zv {

class ProviderContainer;

// Stand-in for the settings menu of the title bar until the settings subsystem exists. It only
// offers the colour themes, so a theme can be chosen meanwhile.
class AppSettingsMenuPlaceholder : public QToolButton {
    Q_OBJECT
public:
    explicit AppSettingsMenuPlaceholder(ProviderContainer& container, QWidget* parent = nullptr);
};

}  // namespace zv
