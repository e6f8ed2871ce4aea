/*
 * Turns an exported profile file into a checked record and stores it as the camera's default. The
 * bytes are read within a size limit, then readProfile bounds the nesting, parses the JSON and
 * converts it, and refusalOf judges the complete record; only after that is the repository called.
 * Checking stops at the first problem. Refusals travel as ProfileFailure, and call turns other
 * standard exceptions into one.
 */
#include "features/os_profile/domain/usecases/import_profile_usecase.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "core/errors/failures.h"
#include "core/events/event_bus.h"
#include "core/utils/regular_file.h"
#include "features/local_camera/domain/services/streaming/local_camera_frame_bounds.h"
#include "features/os_profile/data/dto/profile_dto.h"
#include "features/os_profile/domain/entities/profile.h"
#include "features/os_profile/domain/events/profile_events.h"
#include "features/os_profile/domain/repositories/profile_repository.h"
#include "zantrisdk/zn_types.h"

namespace zv {

namespace {

using Json = nlohmann::ordered_json;

// The exception type decides the final wording: a ProfileFailure leaves call as it is, while a
// PlainException is meant for call to put behind "Profile file has invalid data: ".
QByteArray readImportFile(const QString& path) {
    // Looked at again as it is opened: the file may have been swapped (for a FIFO that would hold the
    // window for good, a folder) since it was picked.
    RegularFile file = RegularFile::openForReading(path);
    if (file.isMissing()) throw ProfileFailure(QStringLiteral("File does not exist: ") + path);
    if (file.isRefused()) {
        throw ProfileFailure(QStringLiteral("Profile file ") + path + QStringLiteral(" cannot be read: ") +
                             file.problem());
    }
    if (!file.isOpen()) {
        throw PlainException(QStringLiteral("Cannot open ") + path + QStringLiteral(": ") + file.problem());
    }
    std::optional<QByteArray> bytes = file.readAll(ImportProfileUseCase::kMaxFileBytes);
    // Asked before the missing bytes are, so that an oversized file gets its own message and not
    // the general read error.
    if (file.isTooLarge()) throw ProfileFailure(QStringLiteral("Profile file is too large"));
    if (!bytes) {
        throw PlainException(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.problem());
    }
    return *std::move(bytes);
}

// Control characters, and the line and paragraph separators, which end a line as well.
bool importedTextHoldsControlCharacter(const QString& text) {
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            return true;
        }
    }
    return false;
}

// A name read as a path would leave the folder it is put in: a ".." part, or a start at the root.
// Other separators are ordinary characters of a name ("Day/Night"), replaced where files are named.
bool importedNameClimbsOutOfAFolder(const QString& name) {
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))) return true;
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // Only a whole part equal to ".." counts: "a/../b" splits into "a", ".." and "b" and is
    // refused, while "Day..Night" stays one part and passes.
    return name.split(separators).contains(QStringLiteral(".."));
}

// The SDK code of a pixel format name, for the frame size; unknown names count as 4 bytes a pixel.
int importedPixelFormatCode(const QString& name) {
    for (const ZnImageFormat format : znMembers<ZnImageFormat>()) {
        if (znName(format).compare(name, Qt::CaseInsensitive) == 0) return znValue(format);
    }
    return -1;
}

QString importedFieldRefusal(const QString& field, const QString& why) {
    return QStringLiteral("Imported profile has an invalid ") + field + QStringLiteral(": ") + why;
}

}  // namespace

std::optional<QString> ImportProfileUseCase::refusalOf(const CompleteProfile& profile) {
    // Texts are checked before anything else, so the version quoted in a later message is already
    // free of control characters. A missing UID is checked as empty text and passes.
    const std::vector<std::pair<QString, QString>> texts{
        {QStringLiteral("ProfileName"), profile.profileName},
        {QStringLiteral("ProductName"), profile.productName},
        {QStringLiteral("ProfileVersion"), profile.profileVersion},
        {QStringLiteral("GenerateDate"), profile.generateDate},
        {QStringLiteral("UID"), profile.uid.value_or(QString())},
        {QStringLiteral("CameraProfile.PixelFormat"), profile.cameraProfile.pixelFormat},
    };
    for (const auto& [field, text] : texts) {
        if (importedTextHoldsControlCharacter(text))
            return importedFieldRefusal(field, QStringLiteral("control characters are not allowed"));
    }
    if (importedNameClimbsOutOfAFolder(profile.profileName)) {
        return importedFieldRefusal(
            QStringLiteral("ProfileName"),
            QStringLiteral("a path (a '..' part or a leading separator) is not allowed"));
    }
    if (profile.profileVersion != kKnownProfileVersion) {
        return importedFieldRefusal(QStringLiteral("ProfileVersion"),
                                    QStringLiteral("\"%1\" is not a known version (%2)")
                                        .arg(profile.profileVersion, kKnownProfileVersion));
    }
    const CameraProfile& format = profile.cameraProfile;
    if (const auto refusal = LocalCameraFrameBounds::refusal(format.width, format.height,
                                                             importedPixelFormatCode(format.pixelFormat))) {
        // The bounds check gives a reason but no field, so the field is worked out here. Width is
        // tried before height, so 0 x 0 names CameraProfile.Width; when both sides fit on their
        // own, the refusal concerns the format as a whole and names CameraProfile.
        const auto sideFits = [](qint64 side) {
            return side > 0 && side <= LocalCameraFrameBounds::kMaxSidePixels;
        };
        const QString field = !sideFits(format.width)    ? QStringLiteral("CameraProfile.Width")
                              : !sideFits(format.height) ? QStringLiteral("CameraProfile.Height")
                                                         : QStringLiteral("CameraProfile");
        return importedFieldRefusal(field, *refusal);
    }
    // With the limit at 1000, the rates 1 and 1000 pass while 0 and 1001 are refused. The bound
    // also keeps the value within the int that activation casts it to for a Bralix camera.
    if (format.framerate <= 0 || format.framerate > kMaxFramerate) {
        return importedFieldRefusal(QStringLiteral("CameraProfile.Framerate"),
                                    QStringLiteral("%1 is not between 1 and %2 frames per second")
                                        .arg(format.framerate)
                                        .arg(kMaxFramerate));
    }
    return std::nullopt;
}

CompleteProfile ImportProfileUseCase::readProfile(const QByteArray& bytes) {
    // Measured on the raw bytes, so no JSON tree is built for a file that is refused here.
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
    // A name that is absent or not a string is reported as incomplete here, before the DTO
    // converts the record.
    const auto name = json.find("ProfileName");
    if (name == json.end() || !name->is_string()) {
        throw ProfileFailure(QStringLiteral("Imported profile is incomplete: ProfileName"));
    }
    Profile profile = ProfileDto::fromJson(json).toEntity();
    if (const CompleteProfile* complete = profile.complete()) {
        // Only a complete record is judged by value, so a file that both lacks a field and holds a
        // bad one is reported as incomplete.
        if (const auto refusal = refusalOf(*complete)) throw ProfileFailure(*refusal);
        return *complete;
    }
    // A profile that is not complete must be minimal, which lists the fields it lacks. They are
    // joined into one message, so the user sees them together.
    const QStringList& missing = profile.minimal()->missingFields;
    QString message = QStringLiteral("Imported profile is incomplete");
    if (!missing.isEmpty()) message += QStringLiteral(": ") + missing.join(QStringLiteral(", "));
    throw ProfileFailure(message);
}

QCoro::Task<ProfileImportResult> ImportProfileUseCase::call(QString deviceKey, QString filePath) {
    try {
        // Reading and checking finish before the repository is touched, so a refused file leaves
        // the stored collection as it was.
        CompleteProfile profile = readProfile(readImportFile(filePath));
        // Copied before the profile is moved into the repository call; the result still needs it.
        const QString name = profile.profileName;
        auto added = repository_.addCompleteProfileAsDefault(deviceKey, std::move(profile));
        ProfileCollection collection = co_await std::move(added);
        if (bus_) {
            const qint64 index = collection.defaultProfileIndex;
            bus_->publish(
                std::make_shared<DefaultProfileChangedEvent>(deviceKey, index, std::move(collection)));
        }
        co_return ProfileImportResult{name, true};
    } catch (const ProfileFailure&) {
        throw;
    } catch (const std::exception& e) {
        throw ProfileFailure(QStringLiteral("Profile file has invalid data: ") + errorText(e));
    }
}

}  // namespace zv
