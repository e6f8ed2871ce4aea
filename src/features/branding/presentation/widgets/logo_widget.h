#pragma once

#include <QWidget>

#include "features/branding/domain/entities/logo_configuration.h"

namespace zv {

class BrandingNotifier;
class ProviderContainer;

// The header logo in the form the user chose; every one redraws when the choice is saved.
class LogoWidget : public QWidget {
    Q_OBJECT
public:
    explicit LogoWidget(ProviderContainer& container, QWidget* parent = nullptr);

    const LogoConfiguration& shown() const { return shown_; }
    QWidget* logo() const { return logo_; }

private:
    void rebuild();

    BrandingNotifier& branding_;
    LogoConfiguration shown_;
    QWidget* logo_ = nullptr;
};

}  // namespace zv
