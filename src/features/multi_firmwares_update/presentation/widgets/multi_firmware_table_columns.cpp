/*
 * Measures how wide the device table's texts are and turns that into column widths for a given
 * room. measure() walks the rows and keeps the widest need of each part; plan() adds the fixed
 * parts to those needs and tries the wide arrangement, then the compact one, then shorter names.
 * The font functions serve both the measuring and the drawing, so a label drawn in another font
 * could outgrow its column.
 */
#include "features/multi_firmwares_update/presentation/widgets/multi_firmware_table_columns.h"

#include <algorithm>

#include <QFontMetrics>

#include "presentation/theme/theme.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv {

namespace {

QFont tableFont(int pixelSize, bool bold) {
    QFont font(QString::fromLatin1(AppTheme::fontFamily));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

int widthOf(const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text); }

}  // namespace

QFont MultiFirmwareTableColumns::nameFont() { return tableFont(14, true); }
QFont MultiFirmwareTableColumns::pathFont() { return tableFont(12, false); }
QFont MultiFirmwareTableColumns::statusFont() { return tableFont(13, true); }
QFont MultiFirmwareTableColumns::versionFont() { return tableFont(13, false); }
QFont MultiFirmwareTableColumns::busyTargetFont() { return tableFont(13, true); }
QFont MultiFirmwareTableColumns::taskStatusFont() { return tableFont(12, false); }

MultiFirmwareTableColumns::Needs MultiFirmwareTableColumns::measure(
    const QList<MultiFirmwareCameraRowViewModel>& rows) {
    Needs needs;
    // Starts from the word above the version, so the card holds "Current" even when the versions
    // are shorter or no row has a supported target.
    needs.currentVersion = widthOf(tableFont(10, true), QStringLiteral("Current"));
    for (const MultiFirmwareCameraRowViewModel& row : rows) {
        needs.name = std::max(needs.name, widthOf(nameFont(), row.deviceName));
        needs.status = std::max(needs.status, widthOf(statusFont(), row.statusLabel));
        for (const MultiFirmwareTargetViewModel& target : row.targets) {
            // An unsupported slot has no card or drop-down in its row, so it asks for no width.
            if (!target.supported) continue;
            needs.currentVersion =
                std::max(needs.currentVersion, widthOf(versionFont(), target.currentVersion));
            needs.target = std::max({needs.target, widthOf(busyTargetFont(), target.selectedLabel),
                                     widthOf(taskStatusFont(), target.taskStatusLabel)});
            // The drop-down's field shows the chosen label or the hint, and any label may be chosen.
            // Measured while busy too, so the columns stay put when a batch starts and ends.
            QStringList shown = target.optionLabels;
            shown << target.hintText;
            for (const QString& label : shown)
                needs.target = std::max(needs.target, ThemedDropdown::fieldWidthFor(label, kTargetFontSize));
        }
    }
    return needs;
}

MultiFirmwareTableColumns MultiFirmwareTableColumns::plan(const Needs& needs, int room) {
    MultiFirmwareTableColumns c;
    c.currentCard = std::max(kMinimumCard, needs.currentVersion + kCardPadding);
    c.targetCell = std::max(kMinimumTarget, needs.target);
    // With needs of 120 (name), 100 (status), 40 (version) and 90 (target), the wide form takes 2
    // + 44 + 214 + 242 + 120 = 622 and the compact one 2 + 44 + 132 + 226 = 404.
    const auto layOut = [&](bool beside) {
        c.statusBesideDevice = beside;
        c.iconSide = beside ? kIconSide : kCompactIconSide;
        c.rightRoom = beside ? kRightRoom : kCompactRightRoom;
        c.arrow = beside ? kArrow : kCompactArrow;
        c.nameWidth = beside ? needs.name : std::max(needs.name, std::min(needs.status, kCompactStatus));
        c.device = (beside ? c.iconSide + kIconGap : 0) + c.nameWidth + c.rightRoom;
        c.firmware = kSlotLabel + c.currentCard + c.arrow + c.targetCell + c.rightRoom;
        c.status = beside ? needs.status + c.rightRoom : 0;
    };
    layOut(true);
    if (c.tableWidth(0) <= room) return c;
    layOut(false);
    // In the example above, a room of 380 leaves 24 too much, so the name goes from 120 to 96 and
    // the device column from 132 to 108.
    const int over = c.tableWidth(0) - room;
    if (over > 0) {
        // The names give way, down to a least width; past that the table scrolls.
        const int name = std::max(kMinimumName, c.nameWidth - over);
        c.device -= c.nameWidth - name;
        c.nameWidth = name;
    }
    return c;
}

int MultiFirmwareTableColumns::tableWidth(int floor) const {
    return std::max(floor, kFrame + kSelection + device + firmware + status);
}

}  // namespace zv
