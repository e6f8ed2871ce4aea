/*
 * Builds the stored JSON form of a single profile and passes the finished bytes to the atomic
 * writer.
 */
#include "features/os_profile/data/files/profile_file_writer.h"

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "core/utils/atomic_file_writer.h"
#include "features/os_profile/data/dto/profile_dto.h"

namespace zv {

QByteArray ProfileFileWriter::encode(const Profile& profile) {
    return QByteArray::fromStdString(ProfileDto::fromEntity(profile).toJson().dump(2));
}

void ProfileFileWriter::write(const QString& path, const Profile& profile) {
    const QByteArray bytes = encode(profile);
    // writeWhole reports failure through its return value, so the error is turned into an
    // exception here and a normal return means it gave none.
    if (const auto error = AtomicFileWriter::writeWhole(path, bytes)) {
        throw PlainException(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + *error);
    }
}

}  // namespace zv
