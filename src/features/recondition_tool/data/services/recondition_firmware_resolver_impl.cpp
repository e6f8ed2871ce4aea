/*
 * Finds the firmware files for the phases of a recondition, asking the online catalogue first and
 * the bundled set second. Each of the three resolutions fixes its channel at the start, tries the
 * online source, keeps any failure, and lets logOnlineFallback decide whether the bundled source
 * may answer. A cancelled download ends the resolution there. The final sensor lookup also has to
 * ask the camera for its product name, without which neither source can be searched, and for its
 * MCU type, which only affects the order of candidates.
 */
#include "features/recondition_tool/data/services/recondition_firmware_resolver_impl.h"

#include <exception>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/recondition_tool/data/services/bundled_recondition_firmware_source.h"
#include "features/recondition_tool/data/services/online_recondition_firmware_source.h"
#include "features/recondition_tool/domain/exceptions/recondition_tool_exceptions.h"
#include "features/recondition_tool/domain/services/recondition_camera_series_policy.h"

namespace zv {

namespace {

const QString kResolverTag = QStringLiteral("ReconditionFirmwareResolverImpl");

// Logs why the catalogue could not help; a download the user cancelled is no reason to flash a
// bundled file instead, so that failure goes on to the caller.
void logOnlineFallback(const QString& operation, const std::exception_ptr& error) {
    if (isCancelledDownload(error)) std::rethrow_exception(error);
    const QString text = errorText(error);
    devLogWarning(QStringLiteral("Online ") + operation +
                      QStringLiteral(" failed, falling back to bundled firmware: ") + text,
                  kResolverTag);
    devLogError(QStringLiteral("Online ") + operation + QStringLiteral(" stack trace"), kResolverTag, text);
}

QVariant pathsData(const QStringList& paths) { return QVariant(paths); }

// A missing key, a value that is no string and an empty string all end in the same exception, so
// callers get a non-empty text or none at all.
QString requiredText(const EncodableMap& answer, const char* key) {
    const EncodableValue* v = answer.find(key);
    const auto* text = v ? v->getIf<std::string>() : nullptr;
    if (!text || text->empty()) {
        throw ReconditionSdkDataException(QStringLiteral("Missing ") + QLatin1String(key) +
                                          QStringLiteral(" in checkProduct result"));
    }
    return QString::fromStdString(*text);
}

}  // namespace

// Everything a running resolution needs, kept apart from the resolver so that it can outlive it.
// Only this struct is kept alive by sharing; the objects behind the pointers are borrowed and must
// last longer than the last resolution.
struct ReconditionFirmwareResolverImpl::Parts {
    QuorbelDeviceDatasource* gateway;
    ModeSource mode;
    OnlineReconditionFirmwareSource* online;
    const BundledReconditionFirmwareSource* bundled;
    const ReconditionCameraSeriesPolicy* policy;
    int checkProductTimeoutMs = kCheckProductTimeoutMs;

    // An empty mode function counts as normal mode and gives the stable channel. Callers read this
    // once, before their first wait, so switching the mode halfway does not mix channels within
    // one resolution.
    ReconditionFirmwareChannel channel() const {
        return mode && mode() == ReconditionFirmwareMode::developer ? ReconditionFirmwareChannel::beta
                                                                    : ReconditionFirmwareChannel::stable;
    }
};

ReconditionFirmwareResolverImpl::ReconditionFirmwareResolverImpl(
    QuorbelDeviceDatasource& gateway, ModeSource mode, OnlineReconditionFirmwareSource& online,
    const BundledReconditionFirmwareSource& bundled, const ReconditionCameraSeriesPolicy& policy,
    int checkProductTimeoutMs)
    : parts_(std::make_shared<Parts>(
          Parts{&gateway, std::move(mode), &online, &bundled, &policy, checkProductTimeoutMs})) {}

// Both parts are trimmed and the colour is put in upper case: "X10" with " c " gives "X10-C". A
// name such as "X10-m" stays as it is, small letter included, and an empty colour adds nothing,
// not even the hyphen.
QString ReconditionFirmwareResolverImpl::composeApiProductName(const QString& productName,
                                                               const QString& colorType) {
    QString name = productName.trimmed();
    const bool hasSuffix = name.endsWith(QLatin1String("-C"), Qt::CaseInsensitive) ||
                           name.endsWith(QLatin1String("-M"), Qt::CaseInsensitive);
    const QString color = colorType.trimmed().toUpper();
    if (!hasSuffix && !color.isEmpty()) return name + QLatin1Char('-') + color;
    return name;
}

QCoro::Task<QString> ReconditionFirmwareResolverImpl::resolveUsbImgPath(CameraSeries series) {
    // The coroutine's own reference: after a wait the resolver may be gone, so nothing below may
    // touch `this` or parts_.
    auto parts = parts_;
    const ReconditionFirmwareChannel channel = parts->channel();
    // C++ forbids co_await inside a catch block, and the bundled lookup has to be awaited. The
    // error is therefore carried out of the handler and dealt with after it.
    std::exception_ptr failure;
    try {
        auto online = parts->online->resolveUsbImg(channel, series);
        const OnlineReconditionFirmwareCandidate candidate = co_await std::move(online);
        devLogInfo(QStringLiteral("Using online USB firmware ") + candidate.version, kResolverTag,
                   LogData{{QStringLiteral("series"), CameraSeriesX::name(series)},
                           {QStringLiteral("channel"), reconditionChannelText(channel)},
                           {QStringLiteral("path"), candidate.path}});
        co_return candidate.path;
    } catch (...) {
        failure = std::current_exception();
    }
    // Throws again when the user cancelled, in which case the bundled lookup below is not reached.
    // It has to stay between the two.
    logOnlineFallback(QStringLiteral("resolve USB firmware"), failure);
    auto bundled = parts->bundled->resolveUsbImgPath(series);
    const QString path = co_await std::move(bundled);
    co_return path;
}

QCoro::Task<QStringList> ReconditionFirmwareResolverImpl::resolveSensorBinPaths(ZnCameraHandle handle,
                                                                                CameraSeries series) {
    auto parts = parts_;
    const ReconditionFirmwareChannel channel = parts->channel();

    // The product names: no fallback when the camera cannot say what it is.
    EncodableMap answer;
    // Only the timeout is translated, into an SDK error that says what the wait was for. Other
    // failures of the query reach the caller unchanged, and nothing has been looked up by then.
    try {
        auto check = parts->gateway->checkProduct(handle);
        auto limited = withTimeout(std::move(check), parts->checkProductTimeoutMs);
        answer = co_await std::move(limited);
    } catch (const TimeoutException&) {
        throw ReconditionSdkException(
            QStringLiteral("checkProduct timed out - device not responding over I2C"));
    }
    const QString productName = requiredText(answer, "product_name");
    const QString colorType = requiredText(answer, "color_type");
    const QString apiProduct = composeApiProductName(productName, colorType);
    // One camera, two names: the catalogue is searched by the composed name, the bundled files by
    // its normalized form. Swapping them would search each source under the other's name.
    const QString bundledProduct = parts->policy->normalizeBundledSensorProductName(apiProduct);

    // The order to use when the camera does not tell its MCU. A failed query is only logged, since
    // candidates can still be tried one after the other.
    QStringList order = McuFirmwareSubDir::fallbackOrder();
    try {
        auto mcuQuestion = parts->gateway->checkMcuType(handle);
        const int code = co_await std::move(mcuQuestion);
        // Only the NXP answer changes the order, and TI stays in as second choice. Any other code
        // keeps the default order.
        if (code == static_cast<int>(ZnMcuType::nxp)) order = {QStringLiteral("NXP"), QStringLiteral("TI")};
    } catch (...) {
        const QString text = errorText(std::current_exception());
        devLogWarning(QStringLiteral("checkMcuType failed, falling back by MCU order: ") +
                          McuFirmwareSubDir::listText(order) + QStringLiteral(", error: ") + text,
                      kResolverTag);
        devLogError(QStringLiteral("checkMcuType stack trace"), kResolverTag, text);
    }

    std::exception_ptr failure;
    try {
        auto online = parts->online->resolveSensorBins(channel, order, apiProduct);
        const QList<OnlineReconditionFirmwareCandidate> candidates = co_await std::move(online);
        QStringList paths;
        for (const auto& c : candidates) paths << c.path;
        // An empty answer is turned into an exception so that it takes the same way to the bundled
        // files as a failed request.
        if (paths.isEmpty())
            throw StateError(QStringLiteral("No online sensor firmware candidates resolved."));
        devLogInfo(QStringLiteral("Using online final sensor firmware"), kResolverTag,
                   LogData{{QStringLiteral("series"), CameraSeriesX::name(series)},
                           {QStringLiteral("product"), apiProduct},
                           {QStringLiteral("channel"), reconditionChannelText(channel)},
                           {QStringLiteral("paths"), pathsData(paths)}});
        co_return paths;
    } catch (...) {
        failure = std::current_exception();
    }
    logOnlineFallback(QStringLiteral("resolve final sensor firmware"), failure);
    // The MCU order found above applies here too, so the camera's answer counts even when the
    // catalogue could not help.
    auto bundled = parts->bundled->resolveSensorBinPaths(order, bundledProduct);
    const QStringList paths = co_await std::move(bundled);
    co_return paths;
}

// Works from the seeds the policy lists for the series and needs no camera handle, so neither the
// product nor the MCU is asked for.
QCoro::Task<QStringList> ReconditionFirmwareResolverImpl::resolvePreFlashSensorBinPaths(CameraSeries series) {
    auto parts = parts_;
    const ReconditionFirmwareChannel channel = parts->channel();
    std::exception_ptr failure;
    try {
        // Declared inside the try on purpose: if one seed fails, the paths gathered for earlier
        // seeds are dropped and the whole set comes from the bundled source. Online and bundled
        // images are not mixed in one list.
        QStringList paths;
        for (const PreFlashFirmwareSeed& seed : parts->policy->preFlashSeeds(series)) {
            // A seed without an MCU folder passes an empty order; one with a folder restricts the
            // search to that folder.
            const QStringList order = seed.mcuSubDir ? QStringList{*seed.mcuSubDir} : QStringList{};
            auto online = parts->online->resolveSensorBins(channel, order, seed.apiProductName);
            const QList<OnlineReconditionFirmwareCandidate> candidates = co_await std::move(online);
            for (const auto& c : candidates) paths << c.path;
        }
        // Checked after the loop, so a single seed without candidates is accepted as long as
        // another one gave some. A series without seeds also ends up here and goes on to the
        // bundled source.
        if (paths.isEmpty())
            throw StateError(QStringLiteral("No online pre-flash firmware candidates resolved."));
        devLogInfo(QStringLiteral("Using online pre-flash sensor firmware"), kResolverTag,
                   LogData{{QStringLiteral("series"), CameraSeriesX::name(series)},
                           {QStringLiteral("channel"), reconditionChannelText(channel)},
                           {QStringLiteral("paths"), pathsData(paths)}});
        co_return paths;
    } catch (...) {
        failure = std::current_exception();
    }
    logOnlineFallback(QStringLiteral("resolve pre-flash sensor firmware"), failure);
    auto bundled = parts->bundled->resolvePreFlashSensorBinPaths(series);
    const QStringList paths = co_await std::move(bundled);
    co_return paths;
}

}  // namespace zv
