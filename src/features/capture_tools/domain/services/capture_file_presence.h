#pragma once

#include <optional>

#include <QString>

namespace zv {

// Why a finished snapshot or recording is not at the path its message is about to name: nothing
// when a file is there, else "its folder <folder> was deleted while it was <doing>." or "<name> was
// deleted or moved from <folder> while it was <doing>.". `doing` is what the file went through
// ("recording", "saved").
std::optional<QString> missingCaptureFileReason(const QString& path, const QString& doing);

// Removes the description written beside a snapshot that was lost: it would describe a file that is
// not there. Only the entry at that path goes (a link, not what it leads to); nothing when absent.
void removeLostSnapshotDescription(const std::optional<QString>& descriptionPath);

}  // namespace zv
