// A profile file chosen for import: any bytes of up to the import's size limit. A file that holds no
// complete profile must end in ProfileFailure, or in another application error that the import
// words as "Profile file has invalid data"; a profile it imports, exported again, must import as the
// same profile.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "core/errors/app_errors.h"
#include "core/errors/failures.h"
#include "features/os_profile/data/files/profile_file_writer.h"
#include "features/os_profile/domain/usecases/import_profile_usecase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    zv::CompleteProfile profile;
    try {
        profile = zv::ImportProfileUseCase::readProfile(bytes);
    } catch (const zv::AppError&) {
        return 0;
    }
    const QByteArray exported = zv::ProfileFileWriter::encode(zv::Profile(profile));
    if (!(zv::ImportProfileUseCase::readProfile(exported) == profile)) __builtin_trap();
    return 0;
}
