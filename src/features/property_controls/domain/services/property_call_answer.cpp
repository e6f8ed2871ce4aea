#include "features/property_controls/domain/services/property_call_answer.h"

#include <QString>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "core/services/http_client.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"

namespace zv {

namespace {

// The codes of a channel error for a call the camera SDK's plug-in did not answer in time: the
// method channel's own limit, and the plug-in's limit on a native call.
bool isNoAnswerCode(const QString& code) {
    return code == QLatin1String("SDK_CALL_TIMEOUT") || code == QLatin1String("NATIVE_TIMEOUT");
}

bool isTimeoutKind(HttpErrorKind kind) {
    switch (kind) {
        case HttpErrorKind::connectionTimeout:
        case HttpErrorKind::stallTimeout:
        case HttpErrorKind::transferTimeout:
        case HttpErrorKind::headerTimeout:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool propertyCallGotNoAnswer(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const PropertyTimeoutException&) {
        return true;
    } catch (const PropertyControlException& e) {
        return propertyCallGotNoAnswer(e.cause());
    } catch (const TimeoutException&) {
        return true;
    } catch (const PlatformException& e) {
        return isNoAnswerCode(e.code());
    } catch (const HttpException& e) {
        return isTimeoutKind(e.kind());
    } catch (...) {
        return false;
    }
}

}  // namespace zv
