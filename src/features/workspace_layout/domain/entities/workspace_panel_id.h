/*
 * Gives the dockable panels their identity, together with a list to loop over, a text name and a
 * hash. The three helpers follow the enumerators by hand or by value, so a new panel has to be
 * added to the list and to the name switch as well.
 */
#pragma once

#include <array>
#include <cstddef>

#include <QString>

namespace zv {

// The dockable panels, in their declared order.
enum class WorkspacePanelId {
    ospProfile,
    localProfile,
    cameraFormat,
    propertyControls,
    firmwareInformation,
    file,
    logger,
    developerTool,
    gmslLinkMargin,
    cameraDriver,
};

// The count is written out and must grow with the enum. Raising it without adding an entry leaves
// a zero slot, which reads as a second ospProfile.
inline constexpr std::array<WorkspacePanelId, 10> allWorkspacePanelIds{
    WorkspacePanelId::ospProfile,
    WorkspacePanelId::localProfile,
    WorkspacePanelId::cameraFormat,
    WorkspacePanelId::propertyControls,
    WorkspacePanelId::firmwareInformation,
    WorkspacePanelId::file,
    WorkspacePanelId::logger,
    WorkspacePanelId::developerTool,
    WorkspacePanelId::gmslLinkMargin,
    WorkspacePanelId::cameraDriver,
};

inline QString valueName(WorkspacePanelId id) {
    switch (id) {
        case WorkspacePanelId::ospProfile:
            return QStringLiteral("ospProfile");
        case WorkspacePanelId::localProfile:
            return QStringLiteral("localProfile");
        case WorkspacePanelId::cameraFormat:
            return QStringLiteral("cameraFormat");
        case WorkspacePanelId::propertyControls:
            return QStringLiteral("propertyControls");
        case WorkspacePanelId::firmwareInformation:
            return QStringLiteral("firmwareInformation");
        case WorkspacePanelId::file:
            return QStringLiteral("file");
        case WorkspacePanelId::logger:
            return QStringLiteral("logger");
        case WorkspacePanelId::developerTool:
            return QStringLiteral("developerTool");
        case WorkspacePanelId::gmslLinkMargin:
            return QStringLiteral("gmslLinkMargin");
        case WorkspacePanelId::cameraDriver:
            return QStringLiteral("cameraDriver");
    }
    // Reached only by a value outside the enumerators, such as a cast integer; the result is a
    // null string.
    return {};
}

// ospProfile has the value 0 and so hashes to the seed itself; the multiplication spreads the
// other small values apart.
inline std::size_t qHash(WorkspacePanelId id, std::size_t seed = 0) noexcept {
    return seed ^ (static_cast<std::size_t>(id) * 0x9e3779b9u);
}

}  // namespace zv
