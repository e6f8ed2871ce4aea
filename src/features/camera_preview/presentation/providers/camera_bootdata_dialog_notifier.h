#pragma once

#include <memory>
#include <optional>
#include <variant>

#include <QPointer>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "core/di/auto_dispose_family.h"
#include "core/state/state_notifier.h"
#include "features/local_camera/domain/entities/local_camera_session.h"

namespace zv {

class CameraInformationNotifier;
class LocalCameraBootdataReader;
class ProviderContainer;
struct LocalCameraBootdataSnapshot;

struct CameraBootdataDialogState {
    bool isLoading = true;
    std::optional<QString> bootdataText;
    std::optional<QString> errorMessage;

    friend bool operator==(const CameraBootdataDialogState&, const CameraBootdataDialogState&) = default;
};

// Loads the main local camera's bootdata once per refresh. A load that ends after the notifier is
// disposed, or after a newer refresh began, changes nothing and logs nothing.
class CameraBootdataDialogNotifier : public StateNotifier<CameraBootdataDialogState> {
public:
    CameraBootdataDialogNotifier(CameraInformationNotifier& camera, LocalCameraBootdataReader& reader);
    ~CameraBootdataDialogNotifier() override;

    // Completes when the state holds the outcome (or at once when the result is dropped).
    QCoro::Task<void> refresh();
    void dispose();

    bool isDisposed() const { return disposed_; }
    int requestCounter() const { return requestCounter_; }

private:
    using Self = QPointer<CameraBootdataDialogNotifier>;
    static QCoro::Task<void> load(Self self, LocalCameraBootdataReader* reader,
                                  CameraInformationNotifier* camera, LocalCameraSession session, int request);
    bool isCurrent(int request) const { return !disposed_ && requestCounter_ == request; }

    CameraInformationNotifier& camera_;
    LocalCameraBootdataReader& reader_;
    bool disposed_ = false;
    int requestCounter_ = 0;
};

// "Header Version: <n>", "Bootdata:", then the map as JSON indented by two spaces in its own key
// order (its plain text form when it cannot be written as JSON), or "Unsupported header version."
// without a map. No line feed at the end.
QString formatCameraBootdata(const LocalCameraBootdataSnapshot& snapshot);

// One per open dialog: cameraBootdataDialogProvider.watch(c, {}); disposed with the last holder.
extern const AutoDisposeFamily<CameraBootdataDialogNotifier, std::monostate> cameraBootdataDialogProvider;

}  // namespace zv
