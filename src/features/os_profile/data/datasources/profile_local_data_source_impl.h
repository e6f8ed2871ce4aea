#pragma once

#include <memory>

#include "features/os_profile/data/datasources/profile_file_path_resolver.h"
#include "features/os_profile/data/datasources/profile_local_data_source.h"

namespace zv {

// Reads and writes profiles.json whole. The file is replaced atomically, never written in place,
// and nothing is written while it cannot be read.
class ProfileLocalDataSourceImpl : public ProfileLocalDataSource {
public:
    // A store beyond these is refused before it is decoded (the record readers descend into it).
    static constexpr qint64 kMaxStoreBytes = 16 * 1024 * 1024;
    static constexpr int kMaxStoreNesting = 32;

    explicit ProfileLocalDataSourceImpl(ProfileFilePathResolver resolver = ProfileFilePathResolver());

    QCoro::Task<ProfileStoreEntries> readAllProfiles() override;
    QCoro::Task<std::optional<ProfileCollectionDto>> readDeviceProfiles(QString deviceKey) override;
    QCoro::Task<void> writeAllProfiles(ProfileStoreEntries entries) override;
    QCoro::Task<void> writeDeviceProfiles(QString deviceKey, ProfileCollectionDto collection) override;

    // The same operations without the event loop.
    ProfileStoreEntries readAllNow() const;
    void writeDeviceNow(const QString& deviceKey, const ProfileCollectionDto& collection) const;
    void writeAllNow(const ProfileStoreEntries& entries) const;

    // The entries of a store file's bytes (blank: none); FormatException naming the camera, and the
    // profile inside it, that broke the read.
    static ProfileStoreEntries readStore(const QByteArray& bytes);

private:
    QString ensureFileExists() const;

    ProfileFilePathResolver resolver_;
};

}  // namespace zv
