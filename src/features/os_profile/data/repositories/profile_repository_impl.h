#pragma once

#include <functional>
#include <memory>

#include "features/os_profile/data/datasources/profile_local_data_source.h"
#include "features/os_profile/data/repositories/profile_store_queue.h"
#include "features/os_profile/domain/repositories/profile_repository.h"

namespace zv {

// The collection operations over the profiles file: each change is one pass of load, change and
// save, and the passes run one at a time in call order. Failures are logged once (tag
// "ProfileRepository") and raised as ProfileFailure.
class ProfileRepositoryImpl : public ProfileRepository {
public:
    static inline const QString kLogTag = QStringLiteral("ProfileRepository");

    explicit ProfileRepositoryImpl(ProfileLocalDataSource& source);

    QCoro::Task<ProfileCollection> loadProfileCollection(QString deviceKey) override;
    QCoro::Task<ProfileCollection> saveProfileCollection(ProfileCollection collection) override;
    QCoro::Task<ProfileCollection> addProfile(QString deviceKey, QString profileName) override;
    QCoro::Task<ProfileCollection> addCompleteProfileAsDefault(QString deviceKey,
                                                               CompleteProfile profile) override;
    QCoro::Task<ProfileCollection> updateProfile(QString deviceKey, qint64 index, Profile profile) override;
    QCoro::Task<ProfileCollection> setDefaultProfile(QString deviceKey, qint64 index) override;
    QCoro::Task<ProfileCollection> deleteProfile(QString deviceKey, qint64 index) override;

    // The default index after removing removedIndex from a collection whose default was
    // defaultIndex and which then holds countAfter profiles.
    static qint64 defaultIndexAfterDeletion(qint64 defaultIndex, qint64 removedIndex, qint64 countAfter);

    struct State {
        ProfileLocalDataSource* source;  // outlives every operation
        ProfileStoreQueue queue;
    };
    struct ChangeResult {
        ProfileCollection collection;
        QString logLine;
    };
    // Throws a Failure to reject the request.
    using Change = std::function<ChangeResult(const ProfileCollection&)>;

private:
    // shared: an operation's coroutine keeps the queue past a repository disposed meanwhile.
    std::shared_ptr<State> state_;
};

}  // namespace zv
