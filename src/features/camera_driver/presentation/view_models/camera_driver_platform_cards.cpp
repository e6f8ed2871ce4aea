/*
 * Builds the platform cards of the installer dialog from driver catalogs, with fixed cards
 * standing in where a catalog is absent or yields nothing to show. The NVIDIA card carries its
 * details as info items with tooltips, the Raspberry Pi card as one subtitle line, and the
 * accessible label reads whichever of the two a card has.
 */
#include "features/camera_driver/presentation/view_models/camera_driver_platform_cards.h"

#include <QStringList>

#include "features/camera_driver/domain/entities/driver_catalog.h"

namespace zv {

namespace {

bool cardTextBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Two separate passes, so an exact id anywhere in the list wins over an earlier category that
// merely has "dev kit" in its label. The pointer refers into the given family and is valid only as
// long as that catalog is.
const DriverCatalogCategory* nvidiaDevKitCategory(const DriverCatalogFamily& family) {
    for (const DriverCatalogCategory& c : family.categories) {
        if (c.id == QLatin1String("nvidia_jetson_devkit")) return &c;
    }
    for (const DriverCatalogCategory& c : family.categories) {
        if (c.label.toLower().contains(QLatin1String("dev kit"))) return &c;
    }
    return nullptr;
}

CameraDriverPlatformCardViewModel nvidiaCard(const std::optional<DriverCatalog>& catalog) {
    if (!catalog) return CameraDriverPlatformCardViewModel::nvidiaFallback();
    const DriverCatalogFamily& family = catalog->family;
    const DriverCatalogCategory* devKit = nvidiaDevKitCategory(family);
    std::vector<CameraDriverPlatformCardInfoItem> items;
    if (devKit) {
        QStringList models;
        for (const DriverCatalogModel& m : devKit->models) {
            if (!cardTextBlank(m.label)) models << m.label;
        }
        // With no usable model names the tooltip is an empty string rather than none; the item
        // itself still appears.
        items.push_back({devKit->label, models.join(QLatin1Char('\n'))});
    }
    QStringList thirdParty;
    bool hasOthers = false;
    for (const DriverCatalogCategory& c : family.categories) {
        // Compared by id, so a further category sharing the dev kit's id is left out as well.
        if (devKit && c.id == devKit->id) continue;
        // Set before the models are looked at, so a category without usable labels still brings up
        // the third-party item, with an empty tooltip.
        hasOthers = true;
        for (const DriverCatalogModel& m : c.models) {
            // Both parts are needed: category "Vendor A" with model "X1" gives the line "Vendor A
            // X1".
            if (!cardTextBlank(c.label) && !cardTextBlank(m.label))
                thirdParty << c.label + QLatin1Char(' ') + m.label;
        }
    }
    if (hasOthers)
        items.push_back({QStringLiteral("Third-Party Systems"), thirdParty.join(QLatin1Char('\n'))});
    // Happens only when the family has no categories, since any category is either the dev kit or
    // one of the others.
    if (items.empty()) return CameraDriverPlatformCardViewModel::nvidiaFallback();
    return {family.label, QStringLiteral("nvidia-icon"), QString(), std::move(items)};
}

CameraDriverPlatformCardViewModel raspberryPiCard(const std::optional<DriverCatalog>& catalog) {
    if (!catalog) return CameraDriverPlatformCardViewModel::raspberryPiFallback();
    QStringList labels;
    for (const DriverCatalogCategory& c : catalog->family.categories) {
        for (const DriverCatalogModel& m : c.models) {
            if (!cardTextBlank(m.label)) labels << m.label;
        }
    }
    // A catalog whose model labels are all blank is treated like an absent one, which avoids a
    // card with an empty subtitle.
    if (labels.isEmpty()) return CameraDriverPlatformCardViewModel::raspberryPiFallback();
    return {
        catalog->family.label, QStringLiteral("raspberry-pi-icon"), labels.join(QStringLiteral(", ")), {}};
}

}  // namespace

QString CameraDriverPlatformCardViewModel::accessibleLabel() const {
    QString details;
    // Items take precedence over the subtitle. The NVIDIA fallback card, whose items have no
    // tooltips, reads "NVIDIA Jetson: NVIDIA Jetson Dev Kit; Third-Party Systems".
    if (hasInfoItems()) {
        QStringList parts;
        for (const CameraDriverPlatformCardInfoItem& item : infoItems) {
            const QString tip = item.tooltip.value_or(QString()).trimmed();
            parts << (tip.isEmpty() ? item.label : item.label + QStringLiteral(": ") + tip);
        }
        details = parts.join(QStringLiteral("; "));
    } else if (hasInfo()) {
        details = subtitle;
    }
    return details.isEmpty() ? title : title + QStringLiteral(": ") + details;
}

CameraDriverPlatformCardViewModel CameraDriverPlatformCardViewModel::nvidiaFallback() {
    return {QStringLiteral("NVIDIA Jetson"),
            QStringLiteral("nvidia-icon"),
            QString(),
            {{QStringLiteral("NVIDIA Jetson Dev Kit"), std::nullopt},
             {QStringLiteral("Third-Party Systems"), std::nullopt}}};
}

CameraDriverPlatformCardViewModel CameraDriverPlatformCardViewModel::raspberryPiFallback() {
    return {QStringLiteral("Raspberry Pi"),
            QStringLiteral("raspberry-pi-icon"),
            QStringLiteral("Raspberry Pi 4, Raspberry Pi 5"),
            {}};
}

CameraDriverPlatformCardViewModel CameraDriverPlatformCardViewModel::comingSoonNxp() {
    return {
        QStringLiteral("NXP"), QStringLiteral("nxp-icon"), QStringLiteral("i.MX95, i.MX93, i.MX8M Plus"), {}};
}

std::vector<CameraDriverPlatformCardViewModel> cameraDriverSupportedPlatformCardsFromCatalogs(
    const std::optional<DriverCatalog>& nvidia, const std::optional<DriverCatalog>& raspberryPi) {
    // Each card depends on its own catalog alone, so one missing catalog does not affect the other
    // card. The NXP card is not part of this list.
    return {nvidiaCard(nvidia), raspberryPiCard(raspberryPi)};
}

}  // namespace zv
