#pragma once

#include <QFont>
#include <QList>

#include "features/multi_firmwares_update/presentation/view_models/multi_firmwares_update_view_model.h"

namespace zv {

// The widths of the device table's columns, from what its rows show and the room there is. Where the
// four columns fit, each gets what its widest row needs and the rest is shared out by the columns'
// flex; in less room the status moves under the device's name, the interface icon shrinks to a mark
// beside the path and the cells keep less room on their right; names give way last, cut in the
// middle.
struct MultiFirmwareTableColumns {
    static constexpr int kSelection = 44;
    static constexpr int kSlotLabel = 48;
    static constexpr int kIconSide = 66;
    static constexpr int kCompactIconSide = 16;  // beside the path
    static constexpr int kTargetFontSize = 13;   // the target drop-downs' field, as the table's text
    static constexpr int kIconGap = 8;
    static constexpr int kRightRoom = 20;
    static constexpr int kCompactRightRoom = 12;
    static constexpr int kArrow = 28;
    static constexpr int kCompactArrow = 20;
    static constexpr int kCardPadding = 16;  // 10 on the left (past the strip), 6 on the right
    static constexpr int kMinimumCard = 56;
    static constexpr int kMinimumTarget = 72;
    // A name column narrower than this cuts more than it shows.
    static constexpr int kMinimumName = 90;
    // Under the name, a status wraps onto a second line rather than asking for this much more.
    static constexpr int kCompactStatus = 110;
    static constexpr int kFrame = 2;

    // What the widest row needs of each part, text only.
    struct Needs {
        int name = 0;            // device name (paths are cut in the middle instead)
        int status = 0;          // status label on one line
        int currentVersion = 0;  // the version in the "Current" card, or the word itself
        int target = 0;          // the target drop-down's field, or the busy target's two lines
        friend bool operator==(const Needs&, const Needs&) = default;
    };

    bool statusBesideDevice = true;
    int iconSide = kIconSide;  // kCompactIconSide: the icon sits beside the path
    int rightRoom = kRightRoom;
    int arrow = kArrow;
    int nameWidth = 0;  // the name's room inside the device cell
    int device = 0;     // the cells' least widths, right room included
    int firmware = 0;
    int status = 0;  // 0: the status is under the device's name
    int currentCard = 0;
    int targetCell = 0;

    // The least width of the table, frame included; never below the given floor.
    int tableWidth(int floor) const;
    static MultiFirmwareTableColumns plan(const Needs& needs, int room);
    static Needs measure(const QList<MultiFirmwareCameraRowViewModel>& rows);

    // The fonts the table draws these texts in.
    static QFont nameFont();
    static QFont pathFont();
    static QFont statusFont();
    static QFont versionFont();
    static QFont busyTargetFont();
    static QFont taskStatusFont();

    friend bool operator==(const MultiFirmwareTableColumns&, const MultiFirmwareTableColumns&) = default;
};

}  // namespace zv
