#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/local_camera/domain/services/local_camera_streaming_format_selector.h"

namespace zv {

class ApplyMainLocalCameraStreamFormatUseCase;

struct LocalCameraStreamingFormatState {
    bool isApplying = false;
    std::optional<QString> errorMessage{};

    // An omitted isApplying keeps its value; the error is always the given one (none when omitted),
    // and clearErrorMessage drops it whatever is given.
    LocalCameraStreamingFormatState copyWith(std::optional<bool> isApplying = std::nullopt,
                                             std::optional<QString> errorMessage = std::nullopt,
                                             bool clearErrorMessage = false) const;

    friend bool operator==(const LocalCameraStreamingFormatState&,
                           const LocalCameraStreamingFormatState&) = default;
};

// Turns a choice of pixel format, resolution or frame rate into one entry of the main local
// camera's format list and applies it. Each change builds its own apply-format use case; a failure
// stays in the state until the next choice.
class LocalCameraStreamingFormatNotifier : public StateNotifier<LocalCameraStreamingFormatState> {
public:
    static constexpr int kCameraResponseLimitMs = 3000;
    static inline const QString kLogTag = QStringLiteral("LocalCameraStreamingFormatNotifier");
    static inline const QString kNoMatchMessage =
        QStringLiteral("No matching streaming format is available.");

    explicit LocalCameraStreamingFormatNotifier(ProviderContainer& container,
                                                int cameraResponseLimitMs = kCameraResponseLimitMs);
    ~LocalCameraStreamingFormatNotifier() override;

    // Each completes once the change has been applied or has failed; none ever fails.
    QCoro::Task<void> selectFormat(QString format);
    QCoro::Task<void> selectResolution(QString resolution);
    QCoro::Task<void> selectFramerate(int framerate);

private:
    using Self = QPointer<LocalCameraStreamingFormatNotifier>;

    static QCoro::Task<void> applyResolvedFormatIndex(Self self, std::optional<int> formatIndex);
    static QCoro::Task<void> applyFormatIndex(Self self, int formatIndex);
    std::unique_ptr<ApplyMainLocalCameraStreamFormatUseCase> buildApplyFormatUseCase();

    ProviderContainer& container_;
    int cameraResponseLimitMs_;
    LocalCameraStreamingFormatSelector selector_;
};

inline const Provider<LocalCameraStreamingFormatNotifier> localCameraStreamingFormatProvider{
    [](ProviderContainer& c) { return std::make_unique<LocalCameraStreamingFormatNotifier>(c); },
    "localCameraStreamingFormatProvider"};

}  // namespace zv
