/*
 * Turns a camera's live state into a stored profile. The capture first settles the names, the
 * stream format and the property target, then reads the ISP values and, for a local camera, the
 * UVC values, each set as one group of reads. The answers are laid out in the fixed order of the
 * id lists before the settings are built from them. The repository stores the profile and the
 * collection it returns goes out in the success event, while an exception on the way goes out as
 * the failure event.
 */
#include "features/os_profile/domain/usecases/save_current_settings_as_profile_usecase.h"

#include <chrono>
#include <vector>

#include <QDateTime>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/os_profile/domain/entities/profile_property_ids.h"
#include "features/os_profile/domain/repositories/profile_repository.h"
#include "features/os_profile/domain/services/profile_camera_naming_mapper.h"
#include "features/os_profile/domain/usecases/profile_usecase_events.h"
#include "features/property_controls/domain/repositories/property_repository.h"

namespace zv {

namespace {

// Picks the target for reading one set of properties. Its StateErrors are thrown inside runSave's
// try block, so they end as the failure event.
PropertyOperationTarget targetForMode(const ProfileCameraContext& context, ControlMode mode) {
    if (!context.propertyTarget) {
        throw StateError(
            QStringLiteral("Cannot read profile properties because no property target is ready"));
    }
    // This type's target is used as it stands, and the requested mode is ignored.
    if (context.propertyTarget->cameraType == CameraType::bralix) return *context.propertyTarget;
    PropertyOperationTarget target = *context.propertyTarget;
    if (!target.devicePath || !target.sessionId) {
        throw StateError(QStringLiteral(
            "Cannot read profile properties because the camera's device path or session is unknown"));
    }
    // Only the copy changes mode, so the ISP and UVC reads can both start from the same context,
    // whatever mode the camera is in.
    target.controlMode = mode;
    return target;
}

// Nothing when the read failed in any way, a time-out included.
QCoro::Task<std::optional<PropertyValue>> readOrNothing(PropertyRepository* properties,
                                                        PropertyOperationTarget target,
                                                        PropertyIdentifier id) {
    std::optional<PropertyValue> value;
    try {
        auto read = properties->getPropertyValue(target, id);
        value = co_await std::move(read);
    } catch (...) {
        // The error ends here, so one failed read can't stop readAll from collecting the rest.
        value.reset();
    }
    co_return value;
}

// Reads every id at once, then collects the answers in order.
QCoro::Task<std::vector<std::optional<PropertyValue>>> readAll(PropertyRepository* properties,
                                                               PropertyOperationTarget target,
                                                               std::vector<PropertyIdentifier> ids) {
    std::vector<QCoro::Task<std::optional<PropertyValue>>> reads;
    reads.reserve(ids.size());
    // A QCoro task starts running when it is created, so this loop sets the reads going before the
    // first one is awaited below.
    for (const PropertyIdentifier& id : ids) reads.push_back(readOrNothing(properties, target, id));
    std::vector<std::optional<PropertyValue>> values;
    values.reserve(ids.size());
    // Awaiting in the order of ids keeps values[i] the answer to ids[i], whichever read finishes
    // first.
    for (auto& read : reads) {
        std::optional<PropertyValue> value = co_await std::move(read);
        values.push_back(value);
    }
    co_return values;
}

qint64 valueOf(const std::optional<PropertyValue>& read) { return read ? read->value : 0; }
// A mode is stored as its flag, not as the raw value. A failed read and an answer without a mode
// both give the manual flag.
qint64 modeOf(const std::optional<PropertyValue>& read) {
    return propertyModeFlag(read && read->mode ? *read->mode : PropertyMode::manual);
}

// The repositories and the bus are whole-run: they outlive the capture.
QCoro::Task<void> runSave(ProfileRepository* repository, EventBus* bus, PropertyRepository* properties,
                          QString generateDate, ProfileCameraContext context, qint64 index,
                          QString profileName) {
    // Copied outside the try block because the catch block needs it too.
    const QString deviceKey = context.deviceKey;
    try {
        const QString productName = ProfileCameraNamingMapper::productName(context);
        const std::optional<QString> uid = ProfileCameraNamingMapper::uniqueId(context);
        // Checked before any property is read; the format is dereferenced without a test when the
        // profile is filled in.
        if (!context.currentFormat) {
            throw StateError(
                QStringLiteral("Cannot save profile because no camera format is currently selected"));
        }
        const bool local = context.local() != nullptr;
        // False for a network camera as well, so its EHDR-related properties are skipped too.
        const bool withEhdr = local && context.local()->supportsEhdr;

        QStringList unread;
        int attempted = 0;

        const PropertyOperationTarget ispTarget = targetForMode(context, ControlMode::isp);
        std::vector<PropertyIdentifier> ispReads;
        for (IspPropertyId id : profileIspPropertyIds()) {
            if (withEhdr || !isEHDRRelated(id)) ispReads.emplace_back(id);
        }
        auto readIsp = readAll(properties, ispTarget, ispReads);
        const std::vector<std::optional<PropertyValue>> ispAnswers = co_await std::move(readIsp);
        std::vector<qint64> ispValues;
        std::size_t answer = 0;
        // Walks the full id list again with the same condition as above, so that answers and ids
        // stay in step. With ids A, E, B where only E is EHDR-related and unsupported, the answers
        // are a, b and the values become a, 0, b.
        for (IspPropertyId id : profileIspPropertyIds()) {
            if (!(withEhdr || !isEHDRRelated(id))) {
                // A skipped property keeps its place with a 0 and counts neither as attempted nor
                // as unread.
                ispValues.push_back(0);
                continue;
            }
            const std::optional<PropertyValue>& read = ispAnswers[answer++];
            ++attempted;
            if (!read) unread.append(PropertyIdentifier(id).toString());
            ispValues.push_back(valueOf(read));
        }

        // Starts with one 0 per id, so the list has its full length even for a network camera,
        // which has no UVC reads.
        std::vector<qint64> uvcValues(profileUvcPropertyIds().size(), 0);
        if (local) {
            const PropertyOperationTarget uvcTarget = targetForMode(context, ControlMode::uvc);
            std::vector<PropertyIdentifier> uvcReads(profileUvcPropertyIds().begin(),
                                                     profileUvcPropertyIds().end());
            auto readUvc = readAll(properties, uvcTarget, uvcReads);
            const std::vector<std::optional<PropertyValue>> uvcAnswers = co_await std::move(readUvc);
            for (std::size_t i = 0; i < uvcAnswers.size(); ++i) {
                const UvcPropertyId id = profileUvcPropertyIds()[i];
                ++attempted;
                if (!uvcAnswers[i]) unread.append(PropertyIdentifier(id).toString());
                // These two ids go through modeOf; the others store their plain value.
                const bool isMode =
                    id == UvcPropertyId::whiteBalanceMode || id == UvcPropertyId::exposureMode;
                uvcValues[i] = isMode ? modeOf(uvcAnswers[i]) : valueOf(uvcAnswers[i]);
            }
        }
        // Counts ISP and UVC reads together. With 12 attempted, 12 unread stops the save, while 11
        // unread still saves with a warning. Without the first test, an empty set of reads would
        // count as a total failure, since 0 equals 0.
        if (attempted > 0 && unread.size() == attempted) {
            throw StateError(QStringLiteral("Cannot save profile because no camera property could be read"));
        }
        if (!unread.isEmpty()) {
            devLogWarning(QStringLiteral("Some camera properties could not be read and are saved as 0: ") +
                              unread.join(QStringLiteral(", ")),
                          SaveCurrentSettingsAsProfileUseCase::kLogTag,
                          LogData{{QStringLiteral("device"), deviceKey}});
        }

        CompleteProfile profile;
        profile.profileName = profileName;
        profile.productName = productName;
        profile.uid = uid;
        profile.profileVersion = QStringLiteral("2");
        profile.generateDate = generateDate;
        profile.controlMode = context.controlMode;
        profile.cameraProfile = *context.currentFormat;
        profile.ispSettings = ispProfileSettingsFromValues(ispValues);
        profile.uvcSettings = uvcProfileSettingsFromValues(uvcValues);

        auto update = repository->updateProfile(deviceKey, index, profile);
        ProfileCollection collection = co_await std::move(update);
        // The event carries the collection the repository returned after the update, so listeners
        // need no reload.
        bus->publish(
            std::make_shared<CurrentSettingsSavedAsProfileEvent>(deviceKey, index, std::move(collection)));
    } catch (...) {
        publishProfileFailure(*bus, deviceKey, QStringLiteral("save current settings as profile"),
                              std::current_exception());
    }
}

}  // namespace

// An empty clock is replaced by generateDateNow, so clock_ can be called without a test.
SaveCurrentSettingsAsProfileUseCase::SaveCurrentSettingsAsProfileUseCase(ProfileRepository& repository,
                                                                         EventBus& bus,
                                                                         PropertyRepository& properties,
                                                                         Clock clock)
    : repository_(repository),
      bus_(bus),
      properties_(properties),
      clock_(clock ? std::move(clock) : Clock(&SaveCurrentSettingsAsProfileUseCase::generateDateNow)) {}

QString SaveCurrentSettingsAsProfileUseCase::generateDateNow() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(since).count();
    // Milliseconds go through QDateTime, which holds nothing finer; the remaining microseconds are
    // appended as text. For 1234567 microseconds the milliseconds are 1234 and the rest is 567, so
    // the text ends in 01.234567.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    const qint64 rest = micros % 1000;
    // Padded to three digits, because a rest of 7 must read 007; a bare 7 would mean 700
    // microseconds.
    if (rest != 0) text += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    return text;
}

QCoro::Task<void> SaveCurrentSettingsAsProfileUseCase::call(ProfileCameraContext context, qint64 index,
                                                            QString profileName) {
    // The clock is called here, so the profile is dated at the start of the capture, not after the
    // reads. The coroutine gets pointers to the repositories and bus, not this object, and can
    // finish without it.
    return runSave(&repository_, &bus_, &properties_, clock_(), std::move(context), index,
                   std::move(profileName));
}

}  // namespace zv
