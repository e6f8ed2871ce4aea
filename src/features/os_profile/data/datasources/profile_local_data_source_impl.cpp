/*
 * Stores the profiles of all cameras in one JSON file that is read and replaced as a whole. Each
 * operation on the file first makes sure that it exists; reads then pass through one validation
 * that decodes every entry. Changing one camera is a read, an edit of the JSON document and a
 * replacement, so a store that fails validation stops the change before anything is written. The
 * task-returning methods do their work synchronously through the Now methods.
 */
#include "features/os_profile/data/datasources/profile_local_data_source_impl.h"

#include <QDir>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "core/errors/exceptions.h"
#include "core/utils/atomic_file_writer.h"
#include "core/utils/regular_file.h"
#include "features/os_profile/data/dto/profile_record_format_exception.h"

namespace zv {

using Json = nlohmann::ordered_json;

namespace {

QString failureText(const std::exception& e) {
    if (auto* profile = dynamic_cast<const ProfileException*>(&e)) return profile->message();
    return errorText(e);
}

// The store as one JSON object whose every entry has been read successfully. A broken entry names
// its camera and, inside it, the profile that broke the read.
FormatException storeTooLarge() {
    // Shared by the limit on reading the file and the check on the bytes, so both report the same
    // text.
    return FormatException(QStringLiteral("The profile store is larger than %1 bytes")
                               .arg(ProfileLocalDataSourceImpl::kMaxStoreBytes));
}

Json validatedDocument(const QByteArray& bytes) {
    // Repeated here because readStore() hands over bytes that did not pass the file reader's
    // limit. Exactly 16 * 1024 * 1024 = 16777216 bytes are still accepted.
    if (bytes.size() > ProfileLocalDataSourceImpl::kMaxStoreBytes) throw storeTooLarge();
    // A blank file counts as a store without cameras. The test has to precede the parser, which
    // rejects empty input.
    if (QString::fromUtf8(bytes).trimmed().isEmpty()) return Json::object();
    if (jsonNestingExceeds(bytes, ProfileLocalDataSourceImpl::kMaxStoreNesting)) {
        throw FormatException(QStringLiteral("The profile store is nested deeper than %1 levels")
                                  .arg(ProfileLocalDataSourceImpl::kMaxStoreNesting));
    }
    Json document;
    try {
        document = Json::parse(bytes.toStdString());
    } catch (const Json::exception& e) {  // a number beyond double is out_of_range, not parse_error
        throw FormatException(QString::fromUtf8(e.what()));
    }
    if (!document.is_object()) {
        throw FormatException(QStringLiteral("The profile store must be an object, not ") +
                              QString::fromLatin1(document.type_name()));
    }
    // The decoded entries are thrown away; this pass only proves that each one can be read. One
    // broken camera makes the whole store unreadable.
    for (const auto& [key, entry] : document.items()) {
        try {
            (void)ProfileCollectionDto::fromJson(entry);
        } catch (const ProfileRecordFormatException& e) {
            // The index counts from 0. A third profile without a name gives: camera "key", profile
            // 2: ProfileName must be a string, not absent.
            QString where = QStringLiteral("camera \"") + QString::fromStdString(key) + QLatin1Char('"');
            if (e.profileIndex()) where += QStringLiteral(", profile ") + QString::number(*e.profileIndex());
            throw FormatException(where + QStringLiteral(": ") + e.message());
        } catch (const AppError& e) {
            throw FormatException(QStringLiteral("camera \"") + QString::fromStdString(key) +
                                  QStringLiteral("\": ") + e.message());
        }
    }
    // The JSON is returned and not the decoded entries, so writeDeviceNow() can put back the other
    // cameras with all their keys, including ones the DTOs do not know.
    return document;
}

Json readValidatedDocument(const QString& path) {
    // Never waits on what it finds (a FIFO would hold the window for good), and what is no regular
    // file is refused by its kind before anything of it is read: no stored profiles for the run, and
    // since every change reads the store first, the file is never replaced.
    RegularFile file = RegularFile::openForReading(path);
    if (file.isRefused()) {
        // Thrown as a ProfileException because the callers pass that type on unchanged. The
        // FormatExceptions below get the callers' "Failed to read profiles: " prefix instead.
        throw ProfileException(QStringLiteral("Failed to read profiles: ") + path + QStringLiteral(": ") +
                               file.problem() +
                               QStringLiteral(". No stored profiles are used; the file is left as it is."));
    }
    if (!file.isOpen()) {
        throw FormatException(QStringLiteral("Cannot open ") + path + QStringLiteral(": ") + file.problem());
    }
    const std::optional<QByteArray> bytes = file.readAll(ProfileLocalDataSourceImpl::kMaxStoreBytes);
    // Asked before the test for missing bytes, so an oversized file is reported by its size and
    // not as a general read failure.
    if (file.isTooLarge()) throw storeTooLarge();
    if (!bytes) {
        throw FormatException(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.problem());
    }
    return validatedDocument(*bytes);
}

// Why the store is not replaced: what is at its path is no regular file.
std::optional<QString> notAStoreFile(const QString& path) {
    // Opened only to learn what kind of thing is at the path. Other problems with opening do not
    // count as a refusal here and are left to the write.
    const RegularFile file = RegularFile::openForReading(path);
    if (!file.isRefused()) return std::nullopt;
    return path + QStringLiteral(": ") + file.problem() + QStringLiteral("; the file is left as it is");
}

// Decodes again what validatedDocument() has already checked. The ordered JSON type keeps the keys
// in file order, and so does the result.
ProfileStoreEntries entriesOf(const Json& document) {
    ProfileStoreEntries entries;
    for (const auto& [key, entry] : document.items()) {
        entries.emplace_back(QString::fromStdString(key), ProfileCollectionDto::fromJson(entry));
    }
    return entries;
}

void replaceFile(const QString& path, const Json& document) {
    // The text is complete before the writer is called, so a failure while serializing leaves the
    // file untouched.
    const QByteArray bytes = QByteArray::fromStdString(document.dump(2));
    if (const auto error = AtomicFileWriter::writeWhole(path, bytes)) throw PlainException(*error);
}

}  // namespace

ProfileLocalDataSourceImpl::ProfileLocalDataSourceImpl(ProfileFilePathResolver resolver)
    : resolver_(std::move(resolver)) {}

QString ProfileLocalDataSourceImpl::ensureFileExists() const {
    try {
        const QString path = resolver_.resolve();
        // A link that leads round in a loop is no missing store: a new one would replace the link.
        // The read that follows refuses it by its kind.
        if (!QFileInfo::exists(path) && !RegularFile::nonRegularKind(path)) {
            if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
                throw PlainException(QStringLiteral("Cannot create the folder of ") + path);
            }
            // An empty object is a valid store without cameras, so the read that follows a first
            // start succeeds.
            if (const auto error = AtomicFileWriter::writeWhole(path, QByteArrayLiteral("{}"))) {
                throw PlainException(*error);
            }
        }
        return path;
    } catch (const std::exception& e) {
        // Covers the resolver's errors too, such as a missing HOME, so callers meet a single
        // exception type.
        throw ProfileException(QStringLiteral("Failed to ensure profiles file exists: ") + errorText(e));
    }
}

ProfileStoreEntries ProfileLocalDataSourceImpl::readStore(const QByteArray& bytes) {
    return entriesOf(validatedDocument(bytes));
}

ProfileStoreEntries ProfileLocalDataSourceImpl::readAllNow() const {
    const QString path = ensureFileExists();
    try {
        return entriesOf(readValidatedDocument(path));
    } catch (const ProfileException&) {
        // Already carries its full message; wrapping it would repeat the prefix.
        throw;
    } catch (const std::exception& e) {
        throw ProfileException(QStringLiteral("Failed to read profiles: ") + errorText(e));
    }
}

// Builds the document from entries alone, so a camera that is not in the list is gone from the
// store afterwards. writeDeviceNow() is the way to change one camera and keep the rest.
void ProfileLocalDataSourceImpl::writeAllNow(const ProfileStoreEntries& entries) const {
    const QString path = ensureFileExists();
    if (const auto refusal = notAStoreFile(path))
        throw ProfileException(QStringLiteral("Failed to write profiles: ") + *refusal);
    try {
        Json document = Json::object();
        // Entries are written in list order. A key that occurs twice keeps its first position and
        // takes the later collection.
        for (const auto& [key, collection] : entries) document[key.toStdString()] = collection.toJson();
        replaceFile(path, document);
    } catch (const std::exception& e) {
        throw ProfileException(QStringLiteral("Failed to write profiles: ") + errorText(e));
    }
}

void ProfileLocalDataSourceImpl::writeDeviceNow(const QString& deviceKey,
                                                const ProfileCollectionDto& collection) const {
    const QString path = ensureFileExists();
    Json document;
    try {
        // Must succeed before anything is changed: replacing a store that could not be read would
        // lose the other cameras' profiles.
        document = readValidatedDocument(path);
    } catch (const ProfileException&) {
        throw;
    } catch (const std::exception& e) {
        throw ProfileException(QStringLiteral("Failed to read profiles: ") + errorText(e));
    }
    try {
        // Only this camera's entry is rebuilt; the others go back as they were read.
        document[deviceKey.toStdString()] = collection.toJson();
        // A known key was overwritten in its place and a new one appended at the end, so the order
        // of the cameras stays stable.
        replaceFile(path, document);
    } catch (const ProfileException&) {
        throw;
    } catch (const std::exception& e) {
        throw ProfileException(QStringLiteral("Failed to write device profiles for ") + deviceKey +
                               QStringLiteral(": ") + failureText(e));
    }
}

// The file work happens inside the coroutine without suspending, so it blocks the calling thread.
// Exceptions reach the caller when the task is awaited.
QCoro::Task<ProfileStoreEntries> ProfileLocalDataSourceImpl::readAllProfiles() {
    ProfileStoreEntries entries = readAllNow();
    co_return entries;
}

QCoro::Task<std::optional<ProfileCollectionDto>> ProfileLocalDataSourceImpl::readDeviceProfiles(
    QString deviceKey) {
    std::optional<ProfileCollectionDto> found;
    try {
        // Loads the whole store even for one camera, so a broken entry of another camera fails
        // this read as well. The list is a temporary owned by the loop, which is why the match can
        // be moved out.
        for (auto& [key, collection] : readAllNow()) {
            if (key == deviceKey) {
                found = std::move(collection);
                break;
            }
        }
    } catch (const ProfileException&) {
        throw;
    } catch (const std::exception& e) {
        throw ProfileException(QStringLiteral("Failed to read device profiles for ") + deviceKey +
                               QStringLiteral(": ") + errorText(e));
    }
    co_return found;
}

QCoro::Task<void> ProfileLocalDataSourceImpl::writeAllProfiles(ProfileStoreEntries entries) {
    writeAllNow(entries);
    co_return;
}

// The arguments are taken by value so that the coroutine owns them and does not depend on the
// caller's objects.
QCoro::Task<void> ProfileLocalDataSourceImpl::writeDeviceProfiles(QString deviceKey,
                                                                  ProfileCollectionDto collection) {
    writeDeviceNow(deviceKey, collection);
    co_return;
}

}  // namespace zv
