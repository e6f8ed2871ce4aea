#pragma once

#include <qcoro/qcorofwd.h>

#include "features/settings/presentation/widgets/settings_dialog_box.h"

namespace zv {

class ProviderContainer;
class SettingsCheckboxOption;

// General Settings: whether the camera selection dialog shows at start-up. The box follows the
// stored choice, also when it changes elsewhere.
class GeneralSettingsDialog : public SettingsDialogBox {
    Q_OBJECT
public:
    static constexpr int kWidth = 570;

    explicit GeneralSettingsDialog(ProviderContainer& container, QWidget* parent = nullptr);
    static QCoro::Task<void> show(ProviderContainer& container, QWidget* context);

    SettingsCheckboxOption* option() const { return option_; }

private:
    SettingsCheckboxOption* option_ = nullptr;
};

}  // namespace zv
