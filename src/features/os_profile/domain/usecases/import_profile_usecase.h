#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/os_profile/domain/entities/profile.h"
#include "features/os_profile/domain/entities/profile_import_result.h"

namespace zv {

class ProfileRepository;

// Adds one exported profile file to a camera's collection as its new default. Every failure is a
// ProfileFailure.
class ProfileImporter {
public:
    virtual ~ProfileImporter() = default;
    virtual QCoro::Task<ProfileImportResult> call(QString deviceKey, QString filePath) = 0;
};

// Nothing of the file is compared with the camera: compatibility is checked on activation. Files
// larger than kMaxFileBytes or nested deeper than kMaxNesting are refused before they are parsed.
class ImportProfileUseCase : public ProfileImporter {
public:
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    static constexpr int kMaxNesting = 32;

    explicit ImportProfileUseCase(ProfileRepository& repository) : repository_(repository) {}

    QCoro::Task<ProfileImportResult> call(QString deviceKey, QString filePath) override;

    // The complete profile of a file's bytes; ProfileFailure when they do not hold one. Other
    // exceptions (a value of the wrong type) are the caller's to word.
    static CompleteProfile readProfile(const QByteArray& bytes);

private:
    ProfileRepository& repository_;
};

}  // namespace zv
