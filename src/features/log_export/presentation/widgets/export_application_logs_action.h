#pragma once

#include <QWidget>

#include "core/di/provider_container.h"

namespace zv {

class ThemedTextButton;

// The File panel's "Export Log File" button: opens the log export dialog.
class ExportApplicationLogsAction : public QWidget {
    Q_OBJECT
public:
    ExportApplicationLogsAction(ProviderContainer& container, int width, int height,
                                QWidget* parent = nullptr);

    ThemedTextButton* button() const { return button_; }

private:
    ThemedTextButton* button_;
};

}  // namespace zv
