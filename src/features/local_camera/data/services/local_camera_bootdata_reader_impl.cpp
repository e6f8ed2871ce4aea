/*
 * Reads a camera's header version and then the boot data that belongs to it, and returns both as a
 * snapshot. An error in either read is rethrown as a CameraMetadataException whose text names the
 * step that failed. Version 3 data also has its "lensId" entry rewritten as text.
 */
#include "features/local_camera/data/services/local_camera_bootdata_reader_impl.h"

#include <exception>

#include "core/errors/app_errors.h"
#include "features/local_camera/data/services/local_camera_main_session_factory_impl.h"
#include "features/local_camera/domain/exceptions/local_camera_exceptions.h"

namespace zv {

EncodableMap formatBootdataV3(const EncodableMap& raw) {
    if (!raw.contains(EncodableValue("lensId"))) return raw;
    EncodableMap copy = raw;
    // Only this entry is replaced, with the lensId that ZnBootdataHeaderV3::fromMap decodes from
    // the whole raw map; the other entries keep their raw values.
    copy.insert_or_assign(EncodableValue("lensId"),
                          EncodableValue(ZnBootdataHeaderV3::fromMap(raw).lensId.toStdString()));
    return copy;
}

QCoro::Task<LocalCameraBootdataSnapshot> LocalCameraBootdataReaderImpl::load(LocalCameraSession session) {
    int headerVersion = 0;
    QString failure;
    try {
        headerVersion = co_await gateway_.getHeaderVersion(session.handle);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // A null text means that no error was caught; an empty but non-null one would still count as a
    // failure. The same variable serves the second read, which is reached only while it is null.
    if (!failure.isNull()) {
        throw CameraMetadataException(QStringLiteral("Failed to load local camera header version: ") +
                                      failure);
    }
    std::optional<EncodableMap> bootdata;
    try {
        bootdata = co_await readLocalCameraBootdata(gateway_, session.handle, headerVersion);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!failure.isNull())
        throw CameraMetadataException(QStringLiteral("Failed to load local camera bootdata: ") + failure);
    // Absent boot data is a valid result and goes into the snapshot as it is.
    if (bootdata && headerVersion == 3) bootdata = formatBootdataV3(*bootdata);
    co_return LocalCameraBootdataSnapshot{headerVersion, std::move(bootdata)};
}

}  // namespace zv
