/*
 * Derives the camera information panel from the main camera state, the camera options and the
 * loading flag. A pure conversion picks the selected option, the hint and the detail fields, which
 * differ for USB, other local and Bralix cameras. The notifier runs that conversion again whenever
 * one of its three sources changes, and holds watches on the options and the loading flag for as
 * long as it lives.
 */
#include "features/camera_preview/presentation/view_models/camera_information_view_model.h"

#include <QStringList>

#include "core/di/provider_container.h"
#include "features/cross_feature_camera/domain/utils/camera_uid_formatter.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/main_camera/presentation/providers/cross_feature_camera_options_provider.h"

namespace zv {

namespace {

using CameraInfoField = CameraInformationFieldViewModel;

const QString kCameraInfoNotAvailable = QStringLiteral("N/A");

// Keeps a row from showing a blank value when the device reports an empty string.
QString cameraInfoOrNotAvailable(const QString& value) {
    return value.isEmpty() ? kCameraInfoNotAvailable : value;
}

// The order of the fields decides their column, because the list is later cut in the middle. With
// the six USB fields, Format, USB Speed and VendorID go left, and Resolution, ProductID and UID go
// right.
QList<CameraInfoField> cameraInfoLocalFields(const PreparedLocalCamera& camera) {
    const std::optional<LocalCameraFormatEntity> format = camera.selectedFormat();
    const QString formatText = format ? format->formatDisplayName() : kCameraInfoNotAvailable;
    const QString resolution = format ? format->resolutionString() : kCameraInfoNotAvailable;
    if (const auto* usb = dynamic_cast<const UsbLocalCamera*>(&camera)) {
        return {{QStringLiteral("Format"), formatText},
                {QStringLiteral("USB Speed"), znDisplayText(usb->usbSpeed())},
                {QStringLiteral("VendorID"), cameraInfoOrNotAvailable(usb->vendorId())},
                {QStringLiteral("Resolution"), resolution},
                {QStringLiteral("ProductID"), cameraInfoOrNotAvailable(usb->productId())},
                {QStringLiteral("UID"),
                 CameraUidFormatter::suffixOrNull(usb->uid()).value_or(kCameraInfoNotAvailable)}};
    }
    // A local camera that is neither USB nor MIPI still gets all three rows, with N/A as its UID.
    const auto* mipi = dynamic_cast<const MipiLocalCamera*>(&camera);
    const QString uid = mipi ? CameraUidFormatter::suffixOrNull(mipi->uid()).value_or(kCameraInfoNotAvailable)
                             : kCameraInfoNotAvailable;
    return {{QStringLiteral("Format"), formatText},
            {QStringLiteral("Resolution"), resolution},
            {QStringLiteral("UID"), uid}};
}

// For resolution, frame rate and codec, what the running stream reports wins over what is
// selected. Each falls back by itself, so a status with a codec but no frame rate shows the
// reported codec beside the selected format's rate. With neither source the value stays empty, not
// N/A.
QList<CameraInfoField> cameraInfoBralixFields(const BralixEntity& camera) {
    // A stored status that no longer reports a running stream says nothing about the stream.
    const std::optional<BralixStreamStatus> status =
        camera.streamStatus() && camera.streamStatus()->running ? camera.streamStatus() : std::nullopt;
    const std::optional<BralixStreamFormat>& format = camera.selectedStreamFormat();

    QString resolution;
    // Width and height count only together; with one missing, the selected format's resolution is
    // shown rather than a mixed pair.
    if (status && status->width && status->height) {
        resolution =
            QString::number(*status->width) + QStringLiteral(" x ") + QString::number(*status->height);
    } else if (format) {
        resolution = format->resolutionString();
    }
    QString fps;
    if (status && status->framerate) {
        fps = QString::number(*status->framerate);
    } else if (format) {
        fps = QString::number(format->framerate);
    }
    QString codec;
    if (status && status->codec) {
        codec = *status->codec;
    } else if (camera.selectedCodec()) {
        codec = camera.selectedCodec()->name;
    }
    return {{QStringLiteral("IP Address"), camera.ip()},
            {QStringLiteral("Streaming"),
             camera.isStreaming() ? QStringLiteral("Active") : QStringLiteral("Inactive")},
            {QStringLiteral("Resolution"), resolution},
            {QStringLiteral("FPS"), fps},
            {QStringLiteral("Codec"), codec}};
}

// No details exist until a selection is complete with both id and type. If those are there but the
// camera entity is not, the result is a details block with a title and two empty columns, not
// none.
std::optional<CameraInformationDetailsViewModel> cameraInfoDetailsOf(const MainCameraState& state) {
    if (state.status != MainCameraSelectionStatus::selected || !state.id || !state.cameraType)
        return std::nullopt;
    QList<CameraInfoField> fields;
    if (*state.cameraType == CameraType::bralix) {
        if (state.bralix) fields = cameraInfoBralixFields(*state.bralix);
    } else if (state.localCamera) {
        fields = cameraInfoLocalFields(*state.localCamera);
    }
    CameraInformationDetailsViewModel details;
    // Adding one before halving gives the left column the odd field: five Bralix fields split into
    // 3 and 2, three MIPI fields into 2 and 1.
    const qsizetype leftCount = (fields.size() + 1) / 2;
    details.leftFields = fields.mid(0, leftCount);
    details.rightFields = fields.mid(leftCount);
    return details;
}

// The pointer refers to an element of the given list, so it is valid only while that list lives
// unchanged. Null means no id or no match.
const CrossFeatureCameraOption* cameraInfoOptionWithId(const QList<CrossFeatureCameraOption>& options,
                                                       const std::optional<QString>& id) {
    if (!id) return nullptr;
    for (const CrossFeatureCameraOption& option : options) {
        if (option.id == *id) return &option;
    }
    return nullptr;
}

}  // namespace

// Searches on each call and returns the first match. An id that is not in the list gives none,
// never a negative index.
std::optional<int> CameraInformationViewModel::selectedIndex() const {
    if (!selectedCameraId) return std::nullopt;
    for (int i = 0; i < options.size(); ++i) {
        if (options.at(i).id == *selectedCameraId) return i;
    }
    return std::nullopt;
}

QStringList CameraInformationViewModel::itemTexts() const {
    QStringList texts;
    texts.reserve(options.size());
    for (const CrossFeatureCameraOption& option : options) texts.append(option.displayName);
    return texts;
}

CameraInformationViewModel CameraInformationViewModel::from(const MainCameraState& state,
                                                            const QList<CrossFeatureCameraOption>& options,
                                                            bool isLoading) {
    CameraInformationViewModel vm;
    vm.options = options;
    const CrossFeatureCameraOption* current = cameraInfoOptionWithId(options, state.id);
    // The id is taken over only when an option carries it, so the dropdown does not point at a
    // missing row.
    if (current) vm.selectedCameraId = state.id;
    vm.isSelecting = state.status == MainCameraSelectionStatus::selecting;
    vm.isBusy = isLoading || vm.isSelecting;
    // The order sets which hint wins: a running selection comes before loading, and loading before
    // the check for an empty list. While selecting, the hint names the camera in the state if it
    // is among the options. While options load, "No cameras found" is held back even if the list
    // is still empty.
    if (vm.isSelecting) {
        vm.hintText = current ? current->displayName : QStringLiteral("Select Camera");
    } else if (isLoading) {
        vm.hintText = QStringLiteral("Loading cameras...");
    } else if (!options.isEmpty()) {
        vm.hintText = QStringLiteral("Select Camera");
    } else {
        vm.hintText = QStringLiteral("No cameras found");
    }
    vm.errorMessage = state.errorMessage;
    vm.details = cameraInfoDetailsOf(state);
    return vm;
}

// The base is built from the parameters because the reference members are not yet set at that
// point. The three sources are referenced, not owned, so they must outlive this notifier.
CameraInformationViewModelNotifier::CameraInformationViewModelNotifier(
    CameraInformationNotifier& camera, CrossFeatureCameraOptionsNotifier& options,
    CrossFeatureCameraOptionsLoadingNotifier& loading)
    : StateNotifier<CameraInformationViewModel>(
          CameraInformationViewModel::from(camera.state(), options.state(), loading.state())),
      camera_(camera),
      options_(options),
      loading_(loading) {
    // The casts give the three different types one common element type for the list.
    for (NotifierBase* source : {static_cast<NotifierBase*>(&camera_), static_cast<NotifierBase*>(&options_),
                                 static_cast<NotifierBase*>(&loading_)}) {
        connect(source, &NotifierBase::changed, this, [this] { setState(compute()); });
    }
    // The connections are made before the watches are taken, so a change that watching sets off is
    // not missed.
    optionsWatch_ = options_.watch();
    loadingWatch_ = loading_.watch();
    // Replaces the state computed before the watches were held with one read from the sources as
    // they stand now.
    setState(compute());
}

CameraInformationViewModel CameraInformationViewModelNotifier::compute() const {
    return CameraInformationViewModel::from(camera_.state(), options_.state(), loading_.state());
}

const AutoDisposeFamily<CameraInformationViewModelNotifier, std::monostate>
    cameraInformationViewModelProvider{[](ProviderContainer& c, const std::monostate&) {
                                           return std::make_unique<CameraInformationViewModelNotifier>(
                                               c.read(cameraInformationNotifierProvider),
                                               c.read(crossFeatureCameraOptionsProvider),
                                               c.read(isCrossFeatureCameraOptionsLoadingProvider));
                                       },
                                       "cameraInformationViewModelProvider"};

}  // namespace zv
