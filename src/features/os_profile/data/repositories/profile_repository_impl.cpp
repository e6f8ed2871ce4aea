/*
 * Serves the profile collection operations as coroutines that take a turn in a queue, kept in the
 * shared State, before they touch the profile source. A change travels from a public method, which
 * wraps it in a functor, to runChange, which loads the collection, applies the functor and saves
 * the result within one turn. Plain loads and saves pass through runLoad and runSave in the same
 * way. The functions named Unqueued do the reading and writing and rely on their caller to hold
 * the turn. Errors are logged where they are first met and then travel outwards as failures,
 * without a second log entry.
 */
#include "features/os_profile/data/repositories/profile_repository_impl.h"

#include <algorithm>

#include <qcoro/qcorotask.h>

#include "core/errors/exceptions.h"
#include "core/utils/app_logger.h"
#include "features/os_profile/domain/entities/profile_error.h"

namespace zv {

namespace {

using State = ProfileRepositoryImpl::State;
using Change = ProfileRepositoryImpl::Change;
using ChangeResult = ProfileRepositoryImpl::ChangeResult;

const QString& repoTag() { return ProfileRepositoryImpl::kLogTag; }

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// Rejects an index outside the list, logging the refusal once.
void validateIndex(qint64 index, const ProfileCollection& collection, const QString& label) {
    // The size itself is out of range: with 3 profiles only 0 to 2 pass, and an empty collection
    // refuses every index.
    if (index >= 0 && index < collection.profiles.size()) return;
    ProfileFailure failure = ProfileError::invalidIndex(index, collection.profiles.size());
    // Logged here because runChange passes a Failure on without logging it.
    devLogWarning(QStringLiteral("Error during ") + label + QStringLiteral(": ") + failure.message(),
                  repoTag());
    throw failure;
}

// The caller must already hold the turn. Acquiring it in here would hang, since runChange would
// wait for a turn that it holds itself.
QCoro::Task<ProfileCollection> loadUnqueued(std::shared_ptr<State> state, QString deviceKey) {
    try {
        auto read = state->source->readDeviceProfiles(deviceKey);
        const std::optional<ProfileCollectionDto> dto = co_await std::move(read);
        if (!dto) {
            devLogInfo(QStringLiteral("No profiles found for ") + deviceKey +
                           QStringLiteral(", returning empty collection"),
                       repoTag());
            // A device with nothing stored is no error, so a first profile can be added without
            // creating the collection beforehand.
            ProfileCollection empty{deviceKey, {}, 0};
            co_return empty;
        }
        ProfileCollection collection = dto->toEntity(deviceKey);
        devLogInfo(QStringLiteral("Loaded ") + QString::number(collection.profiles.size()) +
                       QStringLiteral(" profiles for ") + deviceKey,
                   repoTag());
        co_return collection;
    } catch (const ProfileException& e) {
        devLogWarning(
            QStringLiteral("Failed to load profiles for ") + deviceKey + QStringLiteral(": ") + e.message(),
            repoTag());
        // Keeps the source's own message, whereas the handler below wraps the text as an
        // unexpected error with the name of the operation.
        throw ProfileFailure(e.message());
    } catch (const std::exception& e) {
        const QString text = errorText(e);
        devLogWarning(QStringLiteral("Unexpected error for ") + deviceKey + QStringLiteral(": ") + text,
                      repoTag());
        throw ProfileError::unexpectedError(QStringLiteral("load profiles"), text);
    }
}

// Needs the turn held, like loadUnqueued. The result is the collection passed in, not one read
// back from the source.
QCoro::Task<ProfileCollection> saveUnqueued(std::shared_ptr<State> state, ProfileCollection collection) {
    try {
        const ProfileCollectionDto dto = ProfileCollectionDto::fromEntity(collection);
        auto write = state->source->writeDeviceProfiles(collection.deviceKey, dto);
        co_await std::move(write);
        devLogInfo(QStringLiteral("Saved ") + QString::number(collection.profiles.size()) +
                       QStringLiteral(" profiles for ") + collection.deviceKey,
                   repoTag());
        co_return collection;
    } catch (const ProfileException& e) {
        devLogWarning(QStringLiteral("Failed to save profiles for ") + collection.deviceKey +
                          QStringLiteral(": ") + e.message(),
                      repoTag());
        throw ProfileFailure(e.message());
    } catch (const std::exception& e) {
        const QString text = errorText(e);
        devLogWarning(
            QStringLiteral("Unexpected error for ") + collection.deviceKey + QStringLiteral(": ") + text,
            repoTag());
        throw ProfileError::unexpectedError(QStringLiteral("save profiles"), text);
    }
}

QCoro::Task<ProfileCollection> runLoad(std::shared_ptr<State> state, QString deviceKey) {
    ProfileStoreQueue::Acquire acquire = state->queue.acquire();
    // The turn lasts as long as this local, so it must stay named: a discarded temporary would
    // hand the queue on before the load. Its destructor also runs when the load throws, so a
    // failure does not block later operations. Reads queue as well, which keeps them out of the
    // gap between another operation's load and save.
    const ProfileStoreQueue::Turn turn = co_await acquire;
    auto load = loadUnqueued(state, deviceKey);
    ProfileCollection collection = co_await std::move(load);
    co_return collection;
}

// Writes the collection as given and, unlike runChange, does not load the stored one first, so the
// caller has to pass the complete collection.
QCoro::Task<ProfileCollection> runSave(std::shared_ptr<State> state, ProfileCollection collection) {
    ProfileStoreQueue::Acquire acquire = state->queue.acquire();
    const ProfileStoreQueue::Turn turn = co_await acquire;
    auto save = saveUnqueued(state, collection);
    ProfileCollection saved = co_await std::move(save);
    co_return saved;
}

// Holding one turn from load to save prevents lost updates. If two adds are called back to back on
// 2 stored profiles, the first saves 3, and only then does the second load those 3 and save 4.
QCoro::Task<ProfileCollection> runChange(std::shared_ptr<State> state, QString deviceKey, QString label,
                                         Change change) {
    ProfileStoreQueue::Acquire acquire = state->queue.acquire();
    const ProfileStoreQueue::Turn turn = co_await acquire;
    try {
        auto load = loadUnqueued(state, deviceKey);
        const ProfileCollection current = co_await std::move(load);
        // Runs without suspending. If it throws, the save below is skipped and the stored
        // collection stays as it was.
        ChangeResult result = change(current);
        auto save = saveUnqueued(state, result.collection);
        ProfileCollection saved = co_await std::move(save);
        // Logged only after the save has succeeded, so the log does not report a change that was
        // not stored.
        devLogInfo(result.logLine, repoTag());
        co_return saved;
    } catch (const Failure&) {
        // Load, save and validateIndex have already logged these, so wrapping them here would log
        // twice and hide the original message.
        throw;
    } catch (const std::exception& e) {
        const QString text = errorText(e);
        devLogWarning(QStringLiteral("Error during ") + label + QStringLiteral(": ") + text, repoTag());
        // Load and save turn their standard exceptions into failures, so what arrives here mainly
        // comes from applying the change.
        throw ProfileError::unexpectedError(label, text);
    }
}

}  // namespace

// The queue belongs to this instance. Operations of two repositories over the same source would
// not wait for each other.
ProfileRepositoryImpl::ProfileRepositoryImpl(ProfileLocalDataSource& source)
    : state_(std::make_shared<State>(State{&source, {}})) {}

qint64 ProfileRepositoryImpl::defaultIndexAfterDeletion(qint64 defaultIndex, qint64 removedIndex,
                                                        qint64 countAfter) {
    // Also protects the clamp below, whose upper bound would be -1 and thus under its lower bound,
    // which std::clamp does not allow.
    if (countAfter == 0) return 0;
    // The profile before the deleted default takes over. Deleting default 2 of 4 gives clamp(1, 0,
    // 2) = 1, and deleting default 0 gives clamp(-1, 0, 2) = 0, the profile that moved up.
    if (defaultIndex == removedIndex) return std::clamp<qint64>(removedIndex - 1, 0, countAfter - 1);
    // Profiles behind the gap move down by one, so the index follows its profile: default 2
    // becomes 1 when 0 is removed.
    if (removedIndex < defaultIndex) return defaultIndex - 1;
    return defaultIndex;
}

// An ordinary function, not a coroutine: the coroutine it starts receives a copy of state_ and
// never uses this object.
QCoro::Task<ProfileCollection> ProfileRepositoryImpl::loadProfileCollection(QString deviceKey) {
    return runLoad(state_, std::move(deviceKey));
}

QCoro::Task<ProfileCollection> ProfileRepositoryImpl::saveProfileCollection(ProfileCollection collection) {
    return runSave(state_, std::move(collection));
}

QCoro::Task<ProfileCollection> ProfileRepositoryImpl::addProfile(QString deviceKey, QString profileName) {
    const QString label = QStringLiteral("add profile ") + quoted(profileName);
    // Captures by value because the functor may run much later, once its turn comes, when the
    // arguments of this call are gone.
    Change change = [deviceKey, profileName](const ProfileCollection& current) {
        return ChangeResult{
            toBuilder(current).addProfile(MinimalProfile{profileName, {}, {}}).build(),
            QStringLiteral("Added profile ") + quoted(profileName) + QStringLiteral(" to ") + deviceKey};
    };
    return runChange(state_, deviceKey, label, std::move(change));
}

QCoro::Task<ProfileCollection> ProfileRepositoryImpl::addCompleteProfileAsDefault(QString deviceKey,
                                                                                  CompleteProfile profile) {
    const QString label = QStringLiteral("add complete profile ") + quoted(profile.profileName);
    Change change = [deviceKey, profile](const ProfileCollection& current) {
        // The size before the addition is the index of the appended profile: with 3 profiles
        // stored, the new one lands at 3.
        return ChangeResult{
            toBuilder(current).addProfile(profile).setDefaultIndex(current.profiles.size()).build(),
            QStringLiteral("Added complete profile ") + quoted(profile.profileName) +
                QStringLiteral(" and set as default for ") + deviceKey};
    };
    return runChange(state_, deviceKey, label, std::move(change));
}

QCoro::Task<ProfileCollection> ProfileRepositoryImpl::updateProfile(QString deviceKey, qint64 index,
                                                                    Profile profile) {
    const QString label = QStringLiteral("update profile at index ") + QString::number(index);
    Change change = [deviceKey, index, profile, label](const ProfileCollection& current) {
        // The check belongs inside the change, against the collection loaded in this turn. A
        // deletion queued earlier may have shortened the list since the caller chose the index.
        validateIndex(index, current, label);
        return ChangeResult{toBuilder(current).updateProfileAt(index, profile).build(),
                            QStringLiteral("Updated profile ") + quoted(profile.profileName()) +
                                QStringLiteral(" at index ") + QString::number(index) +
                                QStringLiteral(" for ") + deviceKey};
    };
    return runChange(state_, deviceKey, label, std::move(change));
}

QCoro::Task<ProfileCollection> ProfileRepositoryImpl::setDefaultProfile(QString deviceKey, qint64 index) {
    const QString label = QStringLiteral("set default profile to index ") + QString::number(index);
    Change change = [deviceKey, index, label](const ProfileCollection& current) {
        // Must come before the log line below, which reads the profile at this index.
        validateIndex(index, current, label);
        return ChangeResult{toBuilder(current).setDefaultIndex(index).build(),
                            QStringLiteral("Set default profile to ") +
                                quoted(current.profiles.at(index).profileName()) + QStringLiteral(" for ") +
                                deviceKey};
    };
    return runChange(state_, deviceKey, label, std::move(change));
}

QCoro::Task<ProfileCollection> ProfileRepositoryImpl::deleteProfile(QString deviceKey, qint64 index) {
    const QString label = QStringLiteral("delete profile at index ") + QString::number(index);
    Change change = [deviceKey, index, label](const ProfileCollection& current) {
        validateIndex(index, current, label);
        // Worked out from the collection before the removal, hence the size minus one. With 3
        // profiles, default 2 and index 0 deleted, the result is 1, which is the same profile as
        // before.
        const qint64 newDefault =
            defaultIndexAfterDeletion(current.defaultProfileIndex, index, current.profiles.size() - 1);
        // The new default counts positions in the shortened list, so it is set after the removal.
        // The log line can still name the deleted profile because current is left unchanged.
        return ChangeResult{toBuilder(current).removeProfileAt(index).setDefaultIndex(newDefault).build(),
                            QStringLiteral("Deleted profile ") +
                                quoted(current.profiles.at(index).profileName()) + QStringLiteral(" from ") +
                                deviceKey};
    };
    return runChange(state_, deviceKey, label, std::move(change));
}

}  // namespace zv
