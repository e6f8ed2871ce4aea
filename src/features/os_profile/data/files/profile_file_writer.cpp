#include "features/os_profile/data/files/profile_file_writer.h"

#include <QSaveFile>

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "features/os_profile/data/dto/profile_dto.h"

namespace zv {

QByteArray ProfileFileWriter::encode(const Profile& profile) {
    return QByteArray::fromStdString(ProfileDto::fromEntity(profile).toJson().dump(2));
}

void ProfileFileWriter::write(const QString& path, const Profile& profile) {
    const QByteArray bytes = encode(profile);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw PlainException(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") +
                             file.errorString());
    }
}

}  // namespace zv
