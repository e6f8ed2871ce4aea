#include "features/os_profile/domain/usecases/import_profile_usecase.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "core/errors/failures.h"
#include "features/os_profile/data/dto/profile_dto.h"
#include "features/os_profile/domain/repositories/profile_repository.h"

namespace zv {

namespace {

using Json = nlohmann::ordered_json;

QByteArray readImportFile(const QString& path) {
    if (!QFileInfo(path).isFile()) throw ProfileFailure(QStringLiteral("File does not exist: ") + path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw PlainException(QStringLiteral("Cannot open ") + path + QStringLiteral(": ") +
                             file.errorString());
    }
    // One byte more than allowed tells a file that grew past the limit after it was checked.
    if (file.size() > ImportProfileUseCase::kMaxFileBytes) {
        throw ProfileFailure(QStringLiteral("Profile file is too large"));
    }
    const QByteArray bytes = file.read(ImportProfileUseCase::kMaxFileBytes + 1);
    if (bytes.size() > ImportProfileUseCase::kMaxFileBytes) {
        throw ProfileFailure(QStringLiteral("Profile file is too large"));
    }
    if (file.error() != QFileDevice::NoError) {
        throw PlainException(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") +
                             file.errorString());
    }
    return bytes;
}

}  // namespace

CompleteProfile ImportProfileUseCase::readProfile(const QByteArray& bytes) {
    if (jsonNestingExceeds(bytes, ImportProfileUseCase::kMaxNesting)) {
        throw ProfileFailure(QStringLiteral("Profile file is nested too deeply"));
    }
    Json json;
    try {
        json = Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::exception& e) {  // a number beyond double is out_of_range, not parse_error
        throw ProfileFailure(QStringLiteral("Profile file contains invalid JSON: ") +
                             FormatException(QString::fromUtf8(e.what())).toText());
    }
    if (!json.is_object()) throw ProfileFailure(QStringLiteral("Profile file must contain a JSON object"));
    const auto name = json.find("ProfileName");
    if (name == json.end() || !name->is_string()) {
        throw ProfileFailure(QStringLiteral("Imported profile is incomplete: ProfileName"));
    }
    Profile profile = ProfileDto::fromJson(json).toEntity();
    if (const CompleteProfile* complete = profile.complete()) return *complete;
    const QStringList& missing = profile.minimal()->missingFields;
    QString message = QStringLiteral("Imported profile is incomplete");
    if (!missing.isEmpty()) message += QStringLiteral(": ") + missing.join(QStringLiteral(", "));
    throw ProfileFailure(message);
}

QCoro::Task<ProfileImportResult> ImportProfileUseCase::call(QString deviceKey, QString filePath) {
    try {
        CompleteProfile profile = readProfile(readImportFile(filePath));
        const QString name = profile.profileName;
        auto added = repository_.addCompleteProfileAsDefault(deviceKey, std::move(profile));
        co_await std::move(added);
        co_return ProfileImportResult{name, true};
    } catch (const ProfileFailure&) {
        throw;
    } catch (const std::exception& e) {
        throw ProfileFailure(QStringLiteral("Profile file has invalid data: ") + errorText(e));
    }
}

}  // namespace zv
