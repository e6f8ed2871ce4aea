#pragma once

#include <optional>

#include <QString>

#include "features/branding/domain/entities/logo_mode.h"

namespace zv {

// Keeps the text and the path whatever the mode, so going back to a custom mode finds them again.
struct LogoConfiguration {
    LogoMode mode = LogoMode::defaultLogo;
    std::optional<QString> customText;
    std::optional<QString> customSvgPath;

    bool operator==(const LogoConfiguration&) const = default;
};

}  // namespace zv
