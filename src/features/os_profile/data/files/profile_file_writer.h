#pragma once

#include <QByteArray>
#include <QString>

#include "features/os_profile/domain/entities/profile.h"

namespace zv {

// One profile as a file of its own: the record the store keeps for it, indented by two spaces.
class ProfileFileWriter {
public:
    static QByteArray encode(const Profile& profile);
    // Creates or replaces the file at path as a whole: a failed write leaves any earlier file as it
    // was and no partial file behind. Throws PlainException naming the path and the cause.
    static void write(const QString& path, const Profile& profile);
};

}  // namespace zv
