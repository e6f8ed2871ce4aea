#pragma once

#include <QWidget>

#include "core/di/provider_container.h"

namespace zv {

class ThemedTextButton;

// The File panel's "Options" button: opens the Options dialog.
class OpenOptionsAction : public QWidget {
    Q_OBJECT
public:
    OpenOptionsAction(ProviderContainer& container, int width, int height, QWidget* parent = nullptr);

    ThemedTextButton* button() const { return button_; }

private:
    ThemedTextButton* button_;
};

}  // namespace zv
