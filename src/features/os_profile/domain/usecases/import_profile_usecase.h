#pragma once

#include <optional>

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
// larger than kMaxFileBytes or nested deeper than kMaxNesting are refused before they are parsed; a
// complete record is refused when a value could do harm later (see refusalOf). The imported
// profile becomes the default, which is announced on the bus (when one is given) as any other
// change of the default is.
class ImportProfileUseCase : public ProfileImporter {
public:
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    static constexpr int kMaxNesting = 32;
    // The record version this build writes and reads.
    static inline const QString kKnownProfileVersion = QStringLiteral("2");
    static constexpr qint64 kMaxFramerate = 1000;

    // Why the record cannot be kept, naming its field; nothing when it can. Texts may not hold
    // control characters (they would split log lines), the name may not read as a path out of a
    // folder ('..' parts, a leading separator), the version must be the known one, and the stream
    // format must be one a local camera stream accepts (the rule activation applies).
    static std::optional<QString> refusalOf(const CompleteProfile& profile);

    // Without a bus the import announces nothing.
    explicit ImportProfileUseCase(ProfileRepository& repository, EventBus* bus = nullptr)
        : repository_(repository), bus_(bus) {}

    QCoro::Task<ProfileImportResult> call(QString deviceKey, QString filePath) override;

    // The complete profile of a file's bytes; ProfileFailure when they do not hold one, or hold one
    // refusalOf refuses. Other exceptions (a value of the wrong type) are the caller's to word.
    static CompleteProfile readProfile(const QByteArray& bytes);

private:
    ProfileRepository& repository_;
    EventBus* bus_;
};

}  // namespace zv
