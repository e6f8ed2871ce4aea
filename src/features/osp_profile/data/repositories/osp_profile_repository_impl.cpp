/*
 * Reads and writes a camera's OSP profile flag over one of two routes, chosen by which variant the
 * context holds: the gateway with the main session's handle, or the Bralix data source with an
 * address and port. On both routes the awaited call runs inside a try block that only stores the
 * exception; logging and the wrapped rethrow follow once the block has ended. The session lookup
 * stands outside that block, so its StateError reaches the caller as it is, neither logged here
 * nor wrapped.
 */
#include "features/osp_profile/data/repositories/osp_profile_repository_impl.h"

#include <exception>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/errors/failures.h"
#include "core/utils/app_logger.h"
#include "features/bralix/data/datasources/bralix_remote_data_source.h"
#include "features/bralix/data/dto/osp_profile_flag_dto.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"

namespace zv {

namespace {

const QString kBralixDataSourceName = QStringLiteral("BralixRemoteDataSourceImpl");

// Turns whatever was caught into one PlainException. The verb is filled in before the key and
// error text are appended, so a "%1" inside either of them is left alone. With verb "get" and key
// "cam1" the text starts "Failed to get OSP profile flag for cam1: ". Being noreturn, it lets the
// callers go straight on to their success path after the failure branch.
[[noreturn]] void throwWrappedFlagError(const char* verb, const OspProfileCameraContext& context,
                                        const std::exception_ptr& error) {
    throw PlainException(QStringLiteral("Failed to %1 OSP profile flag for ").arg(QLatin1String(verb)) +
                         context.deviceKey + QStringLiteral(": ") + errorText(error));
}

}  // namespace

OspProfileRepositoryImpl::OspProfileRepositoryImpl(QuorbelDeviceDatasource& gateway,
                                                   BralixRemoteDataSource& bralix,
                                                   const LocalCameraMainSessionStore& mainSessions)
    : gateway_(gateway), bralix_(bralix), mainSessions_(mainSessions) {}

// Throws instead of returning an empty handle, so a caller that gets past this call holds the
// handle of the session its context was made in.
ZnCameraHandle OspProfileRepositoryImpl::resolveActiveLocalHandle(
    const OspProfileCameraContext& context) const {
    const LocalOspProfileCameraContext* local = context.local();
    const std::optional<MainLocalCameraSession>& main = mainSessions_.mainLocalSession;
    // Only the main session's own handle: a context made for another camera or an older session
    // must not write to whatever is open now.
    if (local && main && main->camera().devicePath() == local->devicePath &&
        main->session().id == local->sessionId) {
        return main->session().handle;
    }
    // Reached for a network context, for no open main session, and for a differing path or session
    // id alike. A context made in session "a" ends here once the same device path has been
    // reopened as session "b".
    throw StateError(kNoSessionMessage);
}

QCoro::Task<ZnOspProfileFlag> OspProfileRepositoryImpl::getOspProfileFlag(OspProfileCameraContext context) {
    // An unsupported camera reads as disabled without being contacted, while the setter below
    // throws for the same context.
    if (!context.supportsOsp) co_return ZnOspProfileFlag::disabled;
    if (context.local()) {
        // Looked up on each call and not kept in a member, so a reopened camera is never addressed
        // through a handle from an earlier call.
        const ZnCameraHandle handle = resolveActiveLocalHandle(context);
        std::exception_ptr failure;
        ZnOspProfileFlag flag = ZnOspProfileFlag::disabled;
        try {
            auto read = gateway_.getOSPProfileFlag(handle);
            const int value = co_await std::move(read);
            // Unknown codes, the missing answer (-2) among them, read as disabled.
            flag = OspProfileFlagDto::fromFlag(znFromValue<ZnOspProfileFlag>(value)).toFlag();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            devLogError(QStringLiteral("Failed to get local camera OSP profile flag"), kLogTag,
                        errorText(failure), std::nullopt,
                        LogData{{QStringLiteral("camera"), context.displayName()}});
            throwWrappedFlagError("get", context, failure);
        }
        co_return flag;
    }
    // Dereferenced without a check because the kind variant has just two alternatives: when
    // local() gave null, this one is held. A third alternative would need its own branch before
    // this line, here and in the setter.
    const BralixOspProfileCameraContext net = *context.bralix();
    std::exception_ptr failure;
    ZnOspProfileFlag flag = ZnOspProfileFlag::disabled;
    try {
        auto read = bralix_.getOSPProfileFlag(net.ipAddress, net.port);
        // The data source already answers with a DTO, so the raw integer conversion of the local
        // route is not needed here.
        const OspProfileFlagDto dto = co_await std::move(read);
        flag = dto.toFlag();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        devLogError(QStringLiteral("Failed to get Bralix OSP profile flag"), kLogTag, errorText(failure),
                    std::nullopt,
                    LogData{{QStringLiteral("camera"), context.displayName()},
                            {QStringLiteral("dataSource"), kBralixDataSourceName}});
        throwWrappedFlagError("get", context, failure);
    }
    co_return flag;
}

QCoro::Task<void> OspProfileRepositoryImpl::setOspProfileFlag(OspProfileCameraContext context,
                                                              ZnOspProfileFlag flag) {
    // Refused before either route is tried, and not logged here; the message carries the display
    // name, not the device key the wrapped errors use.
    if (!context.supportsOsp) {
        throw UnsupportedError(QStringLiteral("OSP profile is unavailable for ") + context.displayName());
    }
    // Built once ahead of the branch so both routes and their log entries work from the same
    // value: the local route converts it back to the SDK's number, the network route passes the
    // DTO itself.
    const OspProfileFlagDto dto = OspProfileFlagDto::fromFlag(flag);
    if (context.local()) {
        const ZnCameraHandle handle = resolveActiveLocalHandle(context);
        std::exception_ptr failure;
        try {
            auto write = gateway_.setOSPProfileFlag(handle, znValue(dto.toFlag()));
            const int code = co_await std::move(write);
            // A refused write must not be reported as a saved profile.
            if (code != 0) {
                // Thrown inside the try so that a refusal takes the same path as an exception from
                // the gateway. A code of 5 is therefore logged and leaves this method as a
                // PlainException, not as a ServerFailure.
                throw ServerFailure(QStringLiteral("Failed to set OSP profile flag (code: %1)").arg(code));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            devLogError(QStringLiteral("Failed to set local camera OSP profile flag"), kLogTag,
                        errorText(failure), std::nullopt,
                        LogData{{QStringLiteral("camera"), context.displayName()},
                                {QStringLiteral("flag"), dto.flag()}});
            throwWrappedFlagError("set", context, failure);
        }
        co_return;
    }
    const BralixOspProfileCameraContext net = *context.bralix();
    std::exception_ptr failure;
    try {
        auto write = bralix_.setOSPProfileFlag(net.ipAddress, net.port, dto);
        // No code is examined on this route: the write counts as done when the await finishes
        // without an exception.
        co_await std::move(write);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        devLogError(QStringLiteral("Failed to set Bralix OSP profile flag"), kLogTag, errorText(failure),
                    std::nullopt,
                    LogData{{QStringLiteral("camera"), context.displayName()},
                            {QStringLiteral("flag"), dto.flag()},
                            {QStringLiteral("dataSource"), kBralixDataSourceName}});
        throwWrappedFlagError("set", context, failure);
    }
}

}  // namespace zv
