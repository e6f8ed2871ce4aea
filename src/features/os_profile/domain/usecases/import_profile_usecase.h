#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/os_profile/domain/entities/profile.h"
#include "features/os_profile/domain/entities/profile_import_result.h"

namespace zv {

class EventBus;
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
// The imported profile becomes the default, which is announced on the bus (when one is given) as
// any other change of the default is.
class ImportProfileUseCase : public ProfileImporter {
public:
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    static constexpr int kMaxNesting = 32;

    explicit ImportProfileUseCase(std::shared_ptr<ProfileRepository> repository,
                                  std::shared_ptr<EventBus> bus = nullptr)
        : repository_(std::move(repository)), bus_(std::move(bus)) {}

    QCoro::Task<ProfileImportResult> call(QString deviceKey, QString filePath) override;

    // The complete profile of a file's bytes; ProfileFailure when they do not hold one. Other
    // exceptions (a value of the wrong type) are the caller's to word.
    static CompleteProfile readProfile(const QByteArray& bytes);

private:
    std::shared_ptr<ProfileRepository> repository_;
    std::shared_ptr<EventBus> bus_;
};

}  // namespace zv
