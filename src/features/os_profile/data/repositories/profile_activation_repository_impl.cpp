/*
 * Puts a complete profile on a camera, reports which values the camera did not take, and loads or
 * saves the profile the camera itself holds. The public operations choose between a local device,
 * driven through a handle, and a network device, addressed by ip and port. Local work borrows a
 * handle that is already open where it can, and otherwise opens a temporary one around the action.
 * Activation runs config load, then image processing, then read-back, and a failure in either of
 * the first two ends it. Helper coroutines take copies, shared pointers or service addresses,
 * because their frames live on across awaits.
 */
#include "features/os_profile/data/repositories/profile_activation_repository_impl.h"

#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <functional>
#include <typeinfo>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "core/utils/bounded_json.h"
#include "features/bralix/data/datasources/bralix_remote_data_source.h"
#include "features/bralix/data/dto/isp_setting_dto.h"
#include "features/bralix/data/dto/isp_setting_range_dto.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/data/services/local_camera_handle_lease.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/services/camera_utils.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/os_profile/data/dto/profile_dto.h"
#include "features/os_profile/domain/entities/profile_property_ids.h"
#include "features/os_profile/domain/services/profile_read_window.h"
#include "features/property_controls/data/datasources/isp_property_data_source_impl.h"
#include "features/property_controls/data/datasources/uvc_property_data_source_impl.h"
#include "features/property_controls/data/mappers/bralix_property_mapper.h"
#include "features/property_controls/data/services/sdk_result_handler.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"
#include "features/property_controls/domain/services/property_call_answer.h"

namespace zv {

namespace {

using Json = nlohmann::ordered_json;
// What an operation does with a local camera's handle, and what it gives.
template <class T>
using HandleAction = std::function<QCoro::Task<T>(ZnCameraHandle)>;
using PropertyReader = std::function<QCoro::Task<ProfilePropertyReadBack>(ProfilePropertyRequest)>;

const QString& activationTag() { return ProfileActivationRepositoryImpl::kLogTag; }

QString quotedProfileName(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// The class name of a camera record, without its namespace.
QString cameraKindName(const CameraIdentity& camera) {
    // typeid on a reference to a polymorphic class looks at the object itself, so this names the
    // concrete record type and not CameraIdentity.
    const char* mangled = typeid(camera).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // When demangling fails the mangled name is used, so the caller's message still carries some
    // type name.
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    // __cxa_demangle allocates its result with malloc, so it is freed here, after the text was
    // copied into name. A null pointer is fine for free.
    std::free(demangled);
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    // For "zv::LocalCamera" the last "::" is at 2, so the text from 4 on, "LocalCamera", is
    // returned. A name without a namespace comes back whole.
    return colon < 0 ? name : name.mid(colon + 2);
}

// Logs the cause and throws a PlainException with a readable text, such as: Failed to load profile
// config for "Day": cause. The original exception type does not survive, so code that needs to
// tell failures apart must do so before calling this.
[[noreturn]] void throwProfileOperationException(const std::exception_ptr& error, const QString& operation,
                                                 const QString& profileName) {
    const QString text = errorText(error);
    devLogError(operation + QStringLiteral(" failed for ") + quotedProfileName(profileName), activationTag(),
                text);
    throw PlainException(QStringLiteral("Failed to ") + operation + QStringLiteral(" for ") +
                         quotedProfileName(profileName) + QStringLiteral(": ") + text);
}

void logProfileActivated(const QString& profileName, const QString& cameraName, const char* source) {
    devLogInfo(QStringLiteral("Activated profile ") + quotedProfileName(profileName) +
                   QStringLiteral(" on ") + cameraName,
               activationTag(), LogData{{QStringLiteral("source"), QString::fromLatin1(source)}});
}

// dump without an indent gives one line of JSON, the form handed to loadProfileConfig on a local
// handle. The complete profile is wrapped in a Profile first because the DTO converts only from
// that type.
QString compactProfileJson(const CompleteProfile& profile) {
    return QString::fromStdString(ProfileDto::fromEntity(Profile(profile)).toJson().dump());
}

// The value comes from the bounded JSON reader (the camera's answer or its on-sensor text), so
// dumping and reading it cannot run deep.
CompleteProfile parseCompleteProfile(const Json& value, const QString& cameraName, const QString& source) {
    // This must come before the conversion below, since ProfileDto::fromJson requires an object.
    if (!value.is_object()) {
        throw PlainException(QStringLiteral("Invalid OSP profile config returned from ") + source +
                             QStringLiteral(" device"));
    }
    // Logged ahead of the field check, so a record that is then refused can still be found in the
    // log.
    devLogInfo(
        QStringLiteral("Loaded OSP profile json"), activationTag(),
        LogData{{QStringLiteral("camera"), cameraName},
                {QStringLiteral("source"), source},
                {QStringLiteral("jsonString"), QLatin1Char('\n') + QString::fromStdString(value.dump(2))}});
    // Collects all absent or null required keys before failing, so one message can name several,
    // for example CameraProfile.Width together with others.
    const QStringList missing = ProfileRequiredFieldsValidator::findMissingRequiredFields(value);
    if (!missing.isEmpty()) {
        throw PlainException(QStringLiteral("OSP profile config missing required fields: ") +
                             missing.join(QStringLiteral(", ")));
    }
    const Profile profile = ProfileDto::fromJson(value).toEntity();
    // complete() gives null for a profile that is not complete. The pointed-to value is copied
    // into the result while the local profile is still alive.
    if (const CompleteProfile* complete = profile.complete()) return *complete;
    throw PlainException(QStringLiteral("OSP profile config is incomplete and cannot be activated"));
}

// A failed close or release of a temporary handle is a warning only; the next step still runs.
void logTemporaryHandleStep(const QString& step, ZnCameraHandle handle, const std::exception_ptr& error) {
    // Any step name other than releaseHandle is worded as a failed close, so a new cleanup step
    // would need its own text here.
    const QString message = step == QLatin1String("releaseHandle")
                                ? QStringLiteral("Failed to release temporary camera handle")
                                : QStringLiteral("Failed to close temporary camera handle");
    devLogWarning(message, activationTag(),
                  LogData{{QStringLiteral("error"), errorText(error)},
                          {QStringLiteral("stackTrace"), QString()},
                          {QStringLiteral("handle"), handle.value}});
}

// The gateway (like the Bralix data source and the session store below) is whole-run: it outlives every
// operation, which holds only its address.
template <class T>
QCoro::Task<T> withTemporaryLocalCameraHandle(QuorbelDeviceDatasource* gateway, QString devicePath,
                                              HandleAction<T> action) {
    // initDevice wants an index while the caller knows the device path, so the path is looked up
    // in a fresh discovery each time a temporary handle is needed. No index is kept between
    // operations.
    auto discover = gateway->discoverDevices();
    const QStringList texts = co_await std::move(discover);
    const std::optional<int> index = CameraUtils::findCameraIndexByDevicePath(devicePath, texts);
    if (!index) {
        throw PlainException(QStringLiteral("Failed to resolve camera index for device path: ") + devicePath);
    }
    auto init = gateway->initDevice(*index);
    const ZnCameraHandle handle = co_await std::move(init);
    // A negative answer is the SDK's error code, not a handle: there is nothing to close.
    if (!handle.isValid()) {
        throw PlainException(
            QStringLiteral("Failed to initialize camera device (code: %1)").arg(handle.value));
    }
    // The lease is taken before openCamera, so a handle that was initialised but failed to open
    // goes through the same cleanup as one that was used.
    LocalCameraHandleLease lease(*gateway, handle, logTemporaryHandleStep);
    // C++ forbids co_await inside a catch block. The failure is therefore parked here, the cleanup
    // is awaited after the block, and only then is the failure thrown again.
    std::exception_ptr failure;
    // Declared outside the try block so that it survives until after the cleanup. This requires T
    // to be default constructible and rules out void.
    T result{};
    try {
        auto open = gateway->openCamera(handle);
        co_await std::move(open);
        auto run = action(handle);
        result = co_await std::move(run);
    } catch (...) {
        failure = std::current_exception();
    }
    // Awaited on success and on failure alike, before the caller sees either, so the handle is no
    // longer in use by this operation when the caller resumes.
    auto cleanup = lease.close();
    co_await std::move(cleanup);
    if (failure) std::rethrow_exception(failure);
    co_return result;
}

// Runs the action on a handle that somebody else owns, and neither opens nor closes it. The action
// is held by value in this frame, so its captures stay alive until the task it returned has
// finished.
template <class T>
QCoro::Task<T> runActionOnHandle(HandleAction<T> action, ZnCameraHandle handle) {
    auto run = action(handle);
    T result = co_await std::move(run);
    co_return result;
}

// Not a coroutine: what it reads by reference is read before it returns.
template <class T>
QCoro::Task<T> withLocalCameraHandle(QuorbelDeviceDatasource* gateway,
                                     const LocalCameraMainSessionStore& mainSessions,
                                     const std::shared_ptr<const CameraIdentity>& camera,
                                     HandleAction<T> action,
                                     std::optional<ProfileLocalSessionContext> localSession) {
    // A session given by the caller wins over everything else, before the camera record is even
    // looked at. Its handle is used as it is and left open.
    if (localSession) return runActionOnHandle(std::move(action), localSession->handle);
    if (const auto* local = dynamic_cast<const LocalCamera*>(camera.get())) {
        // A LocalCamera record carries only its device path, so without a given session the action
        // runs on a temporary handle.
        return withTemporaryLocalCameraHandle(gateway, local->devicePath(), std::move(action));
    }
    const auto* context = dynamic_cast<const ProfileCameraContext*>(camera.get());
    const LocalProfileCameraContext& local = *context->local();
    const std::optional<MainLocalCameraSession>& main = mainSessions.mainLocalSession;
    // The main session's handle belongs to one device, so it may be borrowed only when the device
    // paths are equal. With the main session on another camera, the work falls through to a
    // temporary handle.
    if (main && main->camera().devicePath() == local.devicePath) {
        // The live main session's handle stays open: it is only borrowed.
        return runActionOnHandle(std::move(action), main->session().handle);
    }
    return withTemporaryLocalCameraHandle(gateway, local.devicePath, std::move(action));
}

// The local format check runs before any handle is opened.
void validateLocalProfileCompatibility(const ProfileCameraContext& context, const CompleteProfile& profile) {
    // An empty list counts as no known restriction, so the profile is let through and the camera
    // itself decides.
    if (context.supportedFormats.isEmpty()) return;
    const CameraProfile& wanted = profile.cameraProfile;
    for (const ProfileFormatContext& f : context.supportedFormats) {
        // Pixel formats are compared without regard to case, the numbers exactly. A wanted
        // 1920x1080 at 30 in "yuy2" matches a listed 1920x1080 at 30 in "YUY2", but not one listed
        // at 60.
        if (f.pixelFormat.toUpper() == wanted.pixelFormat.toUpper() && f.width == wanted.width &&
            f.height == wanted.height && f.framerate == wanted.framerate) {
            return;
        }
    }
    // The multi-argument arg fills all five places in one pass, so a percent sign inside the
    // device key or the pixel format is not mistaken for a further placeholder.
    throw PlainException(QStringLiteral("Profile format is not supported by %1: %2x%3 @ %4fps (%5)")
                             .arg(context.deviceKey, QString::number(wanted.width),
                                  QString::number(wanted.height), QString::number(wanted.framerate),
                                  wanted.pixelFormat));
}

// Why a property could not be read back, as the user reads it.
QString readBackFailureText(const std::exception_ptr& failure) {
    // An exception_ptr cannot be asked for its type, so it is thrown again and sorted by the catch
    // clauses. Property control errors give their bare reason, others the general error text.
    try {
        std::rethrow_exception(failure);
    } catch (const PropertyControlException& e) {
        return e.reason();
    } catch (...) {
        return errorText(failure);
    }
}

// What a read-back learnt from a read that failed: a control the camera lacks, no answer in time,
// or the reason the camera gave.
ProfilePropertyReadBack failedReadBack(const std::exception_ptr& failure) {
    // Tested first because a call without an answer has its own outcome. Treated as an ordinary
    // failure, it would look like a refusal by the camera.
    if (propertyCallGotNoAnswer(failure))
        return ProfilePropertyReadBack::timedOut(readBackFailureText(failure));
    return ProfilePropertyReadBack::failed(readBackFailureText(failure));
}

// What a local camera holds of one property. A range that cannot be read leaves the value to be
// compared on its own.
QCoro::Task<ProfilePropertyReadBack> readLocalProperty(QuorbelDeviceDatasource* gateway,
                                                       const SdkResultHandler* limits, ZnCameraHandle handle,
                                                       ProfilePropertyRequest request) {
    // Both data sources live in this coroutine's frame, so they outlast the awaits below that run
    // through them.
    IspPropertyDataSourceImpl isp(*gateway, *limits);
    UvcPropertyDataSourceImpl uvc(*gateway, *limits);
    std::optional<ProfilePropertyReading> reading;
    bool missing = false;
    std::exception_ptr failure;
    try {
        // The id belongs to one of two families and only the matching accessor is called. UVC is
        // the branch for whatever is not ISP.
        auto read = request.id.isIsp() ? isp.getPropertyValue(handle, request.id.isp())
                                       : uvc.getPropertyValue(handle, request.id.uvc());
        const SdkPropertyValueDto value = co_await std::move(read);
        // The SDK's mode flag is translated here, so the later comparison works with the same
        // PropertyMode values for local and network cameras.
        reading = ProfilePropertyReading{value.value, propertyModeFromFlag(value.modeFlag)};
    } catch (const PropertyUnsupportedException&) {
        missing = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (missing) co_return ProfilePropertyReadBack::missingControl();
    if (failure) co_return failedReadBack(failure);
    // A mode flag request is settled by the value read alone, so the second call to the camera for
    // the range is spared.
    if (request.isModeFlag) co_return ProfilePropertyReadBack::read(*reading);
    std::exception_ptr rangeFailure;
    try {
        auto read = request.id.isIsp() ? isp.getPropertyRange(handle, request.id.isp())
                                       : uvc.getPropertyRange(handle, request.id.uvc());
        const SdkPropertyRangeDto range = co_await std::move(read);
        reading->range = PropertyRange{range.min, range.max, range.step, range.defaultValue};
    } catch (...) {
        rangeFailure = std::current_exception();
    }
    ProfilePropertyReadBack answer = ProfilePropertyReadBack::read(*reading);
    // The value that was read stays in the answer even if the range call got no reply. The flag
    // passes that silence on to readBackInto, which reports it to the window.
    answer.unanswered = propertyCallGotNoAnswer(rangeFailure);
    co_return answer;
}

// The same for a network camera, which has its image settings and nothing else: the UVC controls
// are ones it lacks, as is a setting it reports as unsupported.
QCoro::Task<ProfilePropertyReadBack> readBralixProperty(BralixRemoteDataSource* bralix, QString ipAddress,
                                                        int port, ProfilePropertyRequest request) {
    if (!request.id.isIsp()) co_return ProfilePropertyReadBack::missingControl();
    const QString setting = BralixPropertyMapper::toSettingName(request.id.isp());
    std::optional<ProfilePropertyReading> reading;
    bool missing = false;
    std::exception_ptr failure;
    try {
        auto read = bralix->getIspSetting(ipAddress, port, setting);
        const IspSettingDto value = co_await std::move(read);
        // An unsupported setting arrives as a normal answer, not as an exception. The reading is
        // still filled below, but the missing check after the try block returns before it is used.
        missing = !value.supported;
        // A setting that does not say whether it is automatic is taken as manual.
        const bool automatic = value.isAuto.value_or(false);
        reading = ProfilePropertyReading{value.value, automatic ? PropertyMode::auto_ : PropertyMode::manual};
    } catch (...) {
        failure = std::current_exception();
    }
    if (missing) co_return ProfilePropertyReadBack::missingControl();
    if (failure) co_return failedReadBack(failure);
    std::exception_ptr rangeFailure;
    try {
        auto read = bralix->getIspSettingRange(ipAddress, port, setting);
        const IspSettingRangeDto range = co_await std::move(read);
        // A range counts only with both ends present; otherwise the reading keeps none. A missing
        // step becomes 1 and a missing default the minimum, so 0 to 100 with neither given yields
        // step 1 and default 0.
        if (range.supported && range.min && range.max) {
            reading->range = PropertyRange{*range.min, *range.max, range.step.value_or(1),
                                           range.defaultValue.value_or(*range.min)};
        }
    } catch (...) {
        rangeFailure = std::current_exception();
    }
    ProfilePropertyReadBack answer = ProfilePropertyReadBack::read(*reading);
    answer.unanswered = propertyCallGotNoAnswer(rangeFailure);
    co_return answer;
}

// Each read's answer, in the place of its request; the readings outlive the reads that fill them.
// Tells the window whether the camera answered.
QCoro::Task<bool> readBackInto(PropertyReader read, ProfilePropertyRequest request,
                               std::shared_ptr<std::vector<ProfilePropertyReadBack>> readBacks,
                               std::size_t index) {
    auto reading = read(request);
    ProfilePropertyReadBack answer = co_await std::move(reading);
    // Taken before the answer is moved into its slot, since a moved-from object should not be
    // asked any more.
    const bool answered = !answer.unanswered;
    (*readBacks)[index] = std::move(answer);
    co_return answered;
}

// Reads back every value the profile sets by hand in the family of its control mode, a few at a
// time, then compares: what the camera holds decides, not what it answered to the write, since a
// camera may refuse single values of a profile it accepted. Every road accounts for a profile this
// way; a camera without the family's controls says so through its reader. Once a read gets no
// answer the rest are not asked for and are named as not read.
QCoro::Task<UntakenProfileProperties> readBackProfile(CompleteProfile profile, bool withEhdr,
                                                      PropertyReader read) {
    // From here on a request is known by its position: the answer to request 3 goes into slot 3.
    // The slots are all created up front as skipped, so reads in progress together write to
    // separate elements without resizing, and requests never made keep that mark.
    std::vector<ProfilePropertyRequest> requests =
        profilePropertyRequests(profile, profile.controlMode, withEhdr);
    // Shared by the window's reads and this frame, which awaits them all.
    auto readBacks = std::make_shared<std::vector<ProfilePropertyReadBack>>(
        requests.size(), ProfilePropertyReadBack::skipped());
    // The lambda carries its own copy of the requests, while the frame keeps the original for the
    // comparison at the end. The slots are shared through the pointer, so the answers become
    // visible here.
    ProfileReadWindow::Read readOne = [read, requests, readBacks](std::size_t index) {
        return readBackInto(read, requests[index], readBacks, index);
    };
    auto window = ProfileReadWindow::run(requests.size(), std::move(readOne));
    co_await std::move(window);
    // Matches requests and answers by index, so both vectors must keep their order and size. It
    // may run only after the window has been awaited, when no read is still writing.
    co_return findUntakenProfileProperties(requests, *readBacks);
}

// Loads the config, activates image processing and reads the values back, all on one handle, so a
// temporary handle stays open through the read-back. Each step runs only if the one before it
// succeeded, and the read-back comes last so that it sees the camera after both changes. Values
// the camera did not take are returned, not thrown.
QCoro::Task<UntakenProfileProperties> loadAndActivateOnHandle(QuorbelDeviceDatasource* gateway,
                                                              const SdkResultHandler* limits,
                                                              ZnCameraHandle handle, QString profileJson,
                                                              CompleteProfile profile, bool withEhdr) {
    const QString profileName = profile.profileName;
    std::exception_ptr loadFailure;
    try {
        auto load = gateway->loadProfileConfig(handle, profileJson);
        co_await std::move(load);
    } catch (...) {
        loadFailure = std::current_exception();
    }
    if (loadFailure)
        throwProfileOperationException(loadFailure, QStringLiteral("load profile config"), profileName);
    std::exception_ptr activateFailure;
    try {
        auto activate = gateway->activateProfileImageProcessing(handle);
        co_await std::move(activate);
    } catch (...) {
        activateFailure = std::current_exception();
    }
    if (activateFailure) {
        throwProfileOperationException(activateFailure, QStringLiteral("activate image processing"),
                                       profileName);
    }
    // Captures the pointers and the handle by value, because the reader is copied into the
    // window's read function and called after this statement has finished.
    PropertyReader read = [gateway, limits, handle](ProfilePropertyRequest request) {
        return readLocalProperty(gateway, limits, handle, request);
    };
    auto check = readBackProfile(profile, withEhdr, std::move(read));
    UntakenProfileProperties untaken = co_await std::move(check);
    co_return untaken;
}

// Whether the camera has the eHDR properties, as its name tells.
bool localCameraHasEhdr(const CameraIdentity& camera) {
    // A context already carries the eHDR flag in its local part, and without a local part the
    // answer is false. Only a plain LocalCamera is judged by its name, and any other record type
    // gives false.
    if (const auto* context = dynamic_cast<const ProfileCameraContext*>(&camera)) {
        return context->local() && context->local()->supportsEhdr;
    }
    const auto* local = dynamic_cast<const LocalCamera*>(&camera);
    return local && LocalCameraCapabilities::fromName(local->name()).supportsEhdr;
}

QCoro::Task<UntakenProfileProperties> activateLocalProfile(
    QuorbelDeviceDatasource* gateway, const LocalCameraMainSessionStore* mainSessions,
    const SdkResultHandler* limits, std::shared_ptr<const CameraIdentity> camera, CompleteProfile profile,
    std::optional<ProfileLocalSessionContext> localSession) {
    // Only a ProfileCameraContext has a list of supported formats, so a plain LocalCamera goes on
    // without this check.
    if (const auto* context = dynamic_cast<const ProfileCameraContext*>(camera.get())) {
        validateLocalProfileCompatibility(*context, profile);
    }
    const QString json = compactProfileJson(profile);
    const bool withEhdr = localCameraHasEhdr(*camera);
    // The lambda is not itself a coroutine. It passes its captures to by-value parameters of
    // loadAndActivateOnHandle, whose frame then owns copies and does not depend on the function
    // object staying alive.
    HandleAction<UntakenProfileProperties> action = [gateway, limits, json, profile,
                                                     withEhdr](ZnCameraHandle handle) {
        return loadAndActivateOnHandle(gateway, limits, handle, json, profile, withEhdr);
    };
    auto run = withLocalCameraHandle<UntakenProfileProperties>(gateway, *mainSessions, camera,
                                                               std::move(action), std::move(localSession));
    UntakenProfileProperties untaken = co_await std::move(run);
    // Reached once the load, the activation and the read-back are through. Untaken values do not
    // prevent this entry; they travel back in the result.
    logProfileActivated(profile.profileName, camera->displayName(), "local");
    co_return untaken;
}

QCoro::Task<UntakenProfileProperties> activateBralixProfile(BralixRemoteDataSource* bralix, QString ipAddress,
                                                            int port, CompleteProfile profile,
                                                            QString cameraName) {
    // The network camera gets the profile as a JSON value, not as text. It is kept in this frame
    // so that it exists until the load has been awaited.
    const Json body = ProfileDto::fromEntity(Profile(profile)).toJson();
    std::exception_ptr loadFailure;
    try {
        auto load = bralix->loadProfileConfig(ipAddress, port, body);
        co_await std::move(load);
    } catch (...) {
        loadFailure = std::current_exception();
    }
    // Throwing here keeps image processing from being activated after a config that did not load.
    if (loadFailure) {
        throwProfileOperationException(loadFailure, QStringLiteral("load profile config"),
                                       profile.profileName);
    }
    std::exception_ptr activateFailure;
    try {
        auto activate = bralix->activateImageProcessing(ipAddress, port);
        co_await std::move(activate);
    } catch (...) {
        activateFailure = std::current_exception();
    }
    if (activateFailure) {
        throwProfileOperationException(activateFailure, QStringLiteral("activate image processing"),
                                       profile.profileName);
    }
    // Written before the read-back, so on this road the entry says that load and activation went
    // through, and nothing yet about single values.
    logProfileActivated(profile.profileName, cameraName, "bralix");
    PropertyReader read = [bralix, ipAddress, port](ProfilePropertyRequest request) {
        return readBralixProperty(bralix, ipAddress, port, request);
    };
    // A network camera never has the eHDR settings.
    auto check = readBackProfile(profile, false, std::move(read));
    UntakenProfileProperties untaken = co_await std::move(check);
    co_return untaken;
}

// Gives the gateway call the QString task type that HandleAction expects, with the handle as the
// one thing supplied later.
QCoro::Task<QString> readOspProfileText(QuorbelDeviceDatasource* gateway, ZnCameraHandle handle) {
    auto read = gateway->getOSPProfileConfig(handle);
    QString text = co_await std::move(read);
    co_return text;
}

QCoro::Task<CompleteProfile> loadLocalOspProfile(QuorbelDeviceDatasource* gateway,
                                                 const LocalCameraMainSessionStore* mainSessions,
                                                 std::shared_ptr<const CameraIdentity> camera,
                                                 std::optional<ProfileLocalSessionContext> localSession) {
    const QString cameraName = camera->displayName();
    devLogInfo(
        QStringLiteral("Loading OSP profile config"), activationTag(),
        LogData{{QStringLiteral("camera"), cameraName}, {QStringLiteral("source"), QStringLiteral("local")}});
    // Only the reading of the text needs the handle. Parsing happens after the action, so a
    // temporary handle has already gone through its cleanup when a malformed profile is reported.
    HandleAction<QString> action = [gateway](ZnCameraHandle handle) {
        return readOspProfileText(gateway, handle);
    };
    auto run = withLocalCameraHandle<QString>(gateway, *mainSessions, camera, std::move(action),
                                              std::move(localSession));
    const QString text = co_await std::move(run);
    co_return ProfileActivationRepositoryImpl::parseOspProfileText(text, cameraName);
}

// Takes two names: cameraName appears in the entry that announces the load, displayName in the
// entry that shows the loaded JSON.
QCoro::Task<CompleteProfile> loadBralixOspProfile(BralixRemoteDataSource* bralix, QString ipAddress, int port,
                                                  QString cameraName, QString displayName) {
    devLogInfo(QStringLiteral("Loading OSP profile config"), activationTag(),
               LogData{{QStringLiteral("camera"), cameraName},
                       {QStringLiteral("source"), QStringLiteral("bralix")}});
    auto read = bralix->getOspProfileConfig(ipAddress, port);
    const Json value = co_await std::move(read);
    // The data source already returns a JSON value, so the text parsing of the local road is left
    // out. The checks for an object, for required fields and for completeness are the same.
    co_return parseCompleteProfile(value, displayName, QStringLiteral("bralix"));
}

QCoro::Task<QString> saveOspOnHandle(QuorbelDeviceDatasource* gateway, ZnCameraHandle handle) {
    // The gateway gives a refused write back as a nonzero code instead of throwing, so the code
    // has to be checked here.
    auto write = gateway->setOSPProfileFlag(handle, znValue(ZnOspProfileFlag::enabledAndSave));
    const int code = co_await std::move(write);
    // Only a write the camera accepted may be reported as saved.
    if (code != 0)
        throw PlainException(QStringLiteral("Failed to set OSP profile flag (code: %1)").arg(code));
    // The caller ignores this value. It exists because the handle helpers store a result of type
    // T, which cannot be void.
    co_return QString();
}

}  // namespace

CompleteProfile ProfileActivationRepositoryImpl::parseOspProfileText(const QString& text,
                                                                     const QString& cameraName) {
    // The size limit is set in bytes, so the text is converted to UTF-8 before it is measured; a
    // letter such as é then counts as two.
    const QByteArray bytes = text.toUtf8();
    // The camera's text is outside input: bounded in size and depth before a tree exists.
    const Json value = readBoundedJson(bytes,
                                       {.maxBytes = ProfileActivationRepositoryImpl::kMaxOspProfileBytes,
                                        .maxDepth = ProfileActivationRepositoryImpl::kMaxOspProfileDepth},
                                       QStringLiteral("OSP profile config"));
    return parseCompleteProfile(value, cameraName, QStringLiteral("local"));
}

// Started operations work with the addresses of these four services, so the services must stay
// alive until every returned task has finished.
ProfileActivationRepositoryImpl::ProfileActivationRepositoryImpl(
    QuorbelDeviceDatasource& gateway, BralixRemoteDataSource& bralix,
    const LocalCameraMainSessionStore& mainSessions, const SdkResultHandler& readBackLimits)
    : gateway_(gateway), bralix_(bralix), mainSessions_(mainSessions), readBackLimits_(readBackLimits) {}

QCoro::Task<UntakenProfileProperties> ProfileActivationRepositoryImpl::activateProfile(
    std::shared_ptr<const CameraIdentity> camera, CompleteProfile profile,
    std::optional<ProfileLocalSessionContext> localSession) {
    const auto* context = dynamic_cast<const ProfileCameraContext*>(camera.get());
    const auto* entity = dynamic_cast<const BralixEntity*>(camera.get());
    // Tested first because a context can describe either kind of camera, and one with a network
    // part must not fall into the local branch below. A local session passed along with it plays
    // no part.
    if (context && context->bralix()) {
        auto run = activateBralixProfile(&bralix_, context->bralix()->ipAddress, context->bralix()->port,
                                         std::move(profile), context->displayName());
        UntakenProfileProperties untaken = co_await std::move(run);
        co_return untaken;
    }
    if (context || dynamic_cast<const LocalCamera*>(camera.get())) {
        // Ownership of the camera moves into the local coroutine. The raw context pointer was cast
        // from the same object and is not used after this point.
        auto run = activateLocalProfile(&gateway_, &mainSessions_, &readBackLimits_, std::move(camera),
                                        std::move(profile), std::move(localSession));
        UntakenProfileProperties untaken = co_await std::move(run);
        co_return untaken;
    }
    if (entity) {
        auto run = activateBralixProfile(&bralix_, entity->ip(), entity->port(), std::move(profile),
                                         entity->displayName());
        UntakenProfileProperties untaken = co_await std::move(run);
        co_return untaken;
    }
    // Still free to use the camera, because the branch that moves it away returns before reaching
    // this line.
    throw UnsupportedError(QStringLiteral("Unsupported camera type for profile activation: ") +
                           cameraKindName(*camera));
}

QCoro::Task<CompleteProfile> ProfileActivationRepositoryImpl::loadOspProfile(
    std::shared_ptr<const CameraIdentity> camera, std::optional<ProfileLocalSessionContext> localSession) {
    const auto* context = dynamic_cast<const ProfileCameraContext*>(camera.get());
    const auto* entity = dynamic_cast<const BralixEntity*>(camera.get());
    if (context && context->bralix()) {
        // The device key serves as the log name here, while a BralixEntity further down gives its
        // device name. Both pass the display name for the entry with the loaded JSON.
        auto run = loadBralixOspProfile(&bralix_, context->bralix()->ipAddress, context->bralix()->port,
                                        context->deviceKey, context->displayName());
        CompleteProfile profile = co_await std::move(run);
        co_return profile;
    }
    if (context || dynamic_cast<const LocalCamera*>(camera.get())) {
        auto run = loadLocalOspProfile(&gateway_, &mainSessions_, std::move(camera), std::move(localSession));
        CompleteProfile profile = co_await std::move(run);
        co_return profile;
    }
    if (entity) {
        auto run = loadBralixOspProfile(&bralix_, entity->ip(), entity->port(), entity->deviceName(),
                                        entity->displayName());
        CompleteProfile profile = co_await std::move(run);
        co_return profile;
    }
    // A camera can report the bralix type without being either record that holds an ip and port.
    // It gets its own message, since what is missing is the address and not support for the type.
    if (camera->cameraType() == CameraType::bralix) {
        throw UnsupportedError(QStringLiteral("Bralix profile loading requires endpoint context."));
    }
    throw UnsupportedError(QStringLiteral("Unsupported camera type for OSP profile loading: ") +
                           cameraKindName(*camera));
}

QCoro::Task<void> ProfileActivationRepositoryImpl::saveOspProfile(ProfileCameraContext context) {
    // The pointer refers into the by-value parameter, which lives in this coroutine's frame, so it
    // stays valid across the await.
    if (const BralixProfileCameraContext* net = context.bralix()) {
        const OspProfileFlagDto flag(QString::fromLatin1(OspProfileFlagDto::kEnabledAndSave));
        auto write = bralix_.setOSPProfileFlag(net->ipAddress, net->port, flag);
        co_await std::move(write);
        co_return;
    }
    // A context with neither a network nor a local part has nowhere to write to, and the operation
    // ends without an exception.
    if (!context.local()) co_return;
    // withLocalCameraHandle takes a shared camera record, so the context is copied into one.
    auto camera = std::make_shared<const ProfileCameraContext>(context);
    HandleAction<QString> action = [gateway = &gateway_](ZnCameraHandle handle) {
        return saveOspOnHandle(gateway, handle);
    };
    // No session is given, so the handle comes from the main session if it is on the same device
    // path, and from a temporary one otherwise.
    auto run =
        withLocalCameraHandle<QString>(&gateway_, mainSessions_, camera, std::move(action), std::nullopt);
    // The awaited text is dropped; a refused write arrives as the exception thrown by
    // saveOspOnHandle.
    co_await std::move(run);
}

}  // namespace zv
