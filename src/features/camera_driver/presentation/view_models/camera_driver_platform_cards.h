#pragma once

#include <optional>
#include <variant>
#include <vector>

#include <QString>

namespace zv {

struct DriverCatalog;

struct CameraDriverPlatformCardInfoItem {
    QString label;
    std::optional<QString> tooltip;
    bool operator==(const CameraDriverPlatformCardInfoItem&) const = default;
};

// One platform of the installer dialog's right column.
struct CameraDriverPlatformCardViewModel {
    QString title;
    QString iconName;  // an SVG asset
    QString subtitle;
    std::vector<CameraDriverPlatformCardInfoItem> infoItems;

    bool hasInfoItems() const { return !infoItems.empty(); }
    bool hasInfo() const { return !subtitle.trimmed().isEmpty(); }
    // The title, then ": " and the details: the items ("label: tooltip", or the label alone), else
    // the subtitle.
    QString accessibleLabel() const;
    bool operator==(const CameraDriverPlatformCardViewModel&) const = default;

    static CameraDriverPlatformCardViewModel nvidiaFallback();
    static CameraDriverPlatformCardViewModel raspberryPiFallback();
    static CameraDriverPlatformCardViewModel comingSoonNxp();
};

struct CameraDriverPlatformCardsLoading {
    bool operator==(const CameraDriverPlatformCardsLoading&) const = default;
};
struct CameraDriverPlatformCardsLoaded {
    std::vector<CameraDriverPlatformCardViewModel> cards;
    bool operator==(const CameraDriverPlatformCardsLoaded&) const = default;
};
struct CameraDriverPlatformCardsError {
    // Fixed; a function, not a member, keeps GCC from warning about the variant's copies.
    static QString message() { return QStringLiteral("Driver registry is unavailable."); }
    bool operator==(const CameraDriverPlatformCardsError&) const = default;
};
using CameraDriverPlatformCardsState =
    std::variant<CameraDriverPlatformCardsLoading, CameraDriverPlatformCardsLoaded,
                 CameraDriverPlatformCardsError>;

// The NVIDIA card, then the Raspberry Pi card; a catalog that is none gives its fallback card.
std::vector<CameraDriverPlatformCardViewModel> cameraDriverSupportedPlatformCardsFromCatalogs(
    const std::optional<DriverCatalog>& nvidia, const std::optional<DriverCatalog>& raspberryPi);

}  // namespace zv
