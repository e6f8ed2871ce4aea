// A local camera's on-sensor profile text, as the profile activation reads it before applying it:
// whatever the camera holds. A text that is too large, too deep or no JSON must end in
// FormatException, one that holds no complete profile in PlainException; any other exception, a
// crash or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>

#include <QString>

#include "core/errors/app_errors.h"
#include "features/os_profile/data/repositories/profile_activation_repository_impl.h"
#include "quiet_log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zvfuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        zv::ProfileActivationRepositoryImpl::parseOspProfileText(text, QStringLiteral("Fuzz camera"));
    } catch (const zv::FormatException&) {
    } catch (const zv::PlainException&) {
    }
    return 0;
}
