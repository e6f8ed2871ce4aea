/*
 * Lets the user pick the main camera from a dropdown, clear and refresh the list, and see the
 * status or error of the selection. User actions go to the camera notifier, and nothing is drawn
 * from them directly. The notifiers report changes back, and one refresh method derives the whole
 * display from their current states. It can therefore run at any time and in any order of
 * notifications.
 */
#include "app/workspace/interim_camera_chooser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/camera_preview/presentation/providers/camera_information_notifier.h"
#include "features/cross_feature_camera/presentation/providers/cross_feature_camera_options_provider.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv {

namespace {

// An empty result means there is nothing to say, and refresh() then hides the label.
QString statusText(const MainCameraState& state) {
    switch (state.status) {
        case MainCameraSelectionStatus::none:
            return QStringLiteral("No camera selected");
        case MainCameraSelectionStatus::selecting:
            return QStringLiteral("Selecting...");
        case MainCameraSelectionStatus::error:
            // The separate error label carries the message in this case.
            return QString();
        case MainCameraSelectionStatus::selected:
            break;
    }
    // The type alone isn't enough: the camera details are optional and must be present before they
    // are read. If they are missing, the local camera is tried next.
    if (state.cameraType == CameraType::bralix && state.bralix) {
        return QStringLiteral("Selected: ") + state.bralix->displayName() + QStringLiteral(" (Bralix)");
    }
    if (state.localCamera) {
        QString text = QStringLiteral("Selected: ") + state.localCamera->name();
        // The format part is added only when one is selected, giving the name, a dot, the format
        // and its resolution; otherwise the text ends after the name.
        if (const auto format = state.localCamera->selectedFormat()) {
            text += QStringLiteral(" · ") + format->formatDisplayName() + QStringLiteral(" ") +
                    format->resolutionString();
        }
        return text;
    }
    return QString();
}

}  // namespace

InterimCameraChooser::InterimCameraChooser(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      camera_(container.readShared(cameraInformationNotifierProvider)),
      options_(container.readShared(crossFeatureCameraOptionsProvider)),
      names_(container.readShared(crossFeatureCameraDisplayNameListProvider)),
      loading_(container.readShared(isCrossFeatureCameraOptionsLoadingProvider)) {
    setObjectName(QStringLiteral("interim-camera-chooser"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Camera Information"), this);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("color: white; font-weight: 600;"));
    header->addWidget(title, 1);
    refresh_ = new QToolButton(this);
    refresh_->setObjectName(QStringLiteral("interimCameraRefreshButton"));
    refresh_->setText(QStringLiteral("⟳"));
    refresh_->setToolTip(QStringLiteral("Clear selection and refresh camera list"));
    refresh_->setAccessibleName(QStringLiteral("Clear selection and refresh camera list"));
    refresh_->setStyleSheet(
        QStringLiteral("QToolButton { color: white; border: none; font-size: 16px; }"
                       "QToolButton:disabled { color: #556069; }"));
    header->addWidget(refresh_);
    column->addLayout(header);

    DropdownConfig config;
    config.width = 350;
    config.itemHeight = 50;
    config.maxMenuHeight = 200;
    dropdown_ = new ThemedDropdown(config, {}, this);
    dropdown_->setObjectName(QStringLiteral("interimCameraDropdown"));
    column->addWidget(dropdown_, 0, Qt::AlignLeft);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("interimCameraStatus"));
    // Camera names end up in this text, and plain text keeps markup characters in them from being
    // interpreted.
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setStyleSheet(QStringLiteral("color: #B0B8C4;"));
    column->addWidget(status_);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("interimCameraError"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet(
        QStringLiteral("color: #F44336; background: rgba(244, 67, 54, 0.12); "
                       "border-radius: 6px; padding: 8px;"));
    column->addWidget(error_);
    column->addStretch(1);

    // The dropdown reports a position in the name list, which is looked up in the option list, so
    // both must have the same order. The range check covers a list that has become shorter in the
    // meantime and a negative index.
    dropdown_->setOnChanged([this](int index) {
        const QList<CrossFeatureCameraOption>& options = options_->state();
        if (index < 0 || index >= options.size()) return;
        camera_->selectCamera(options.at(index).id);
    });
    connect(refresh_, &QToolButton::clicked, this, [this] { camera_->refreshOptions(); });

    camera_->listen(this, [this](const auto&, const auto&) { refresh(); });
    names_->listen(this, [this](const auto&, const auto&) { refresh(); });
    loading_->listen(this, [this](const auto&, const auto&) { refresh(); });
    // The watches are kept in members, so they last as long as this widget.
    namesWatch_ = names_->watch();
    loadingWatch_ = loading_->watch();
    // The first fill is done by hand, as the listeners only run on later changes.
    refresh();
}

void InterimCameraChooser::refresh() {
    const MainCameraState& state = camera_->state();
    const QList<CrossFeatureCameraOption>& options = options_->state();
    const bool selecting = state.status == MainCameraSelectionStatus::selecting;
    const bool loading = loading_->state();

    // Stays empty when no camera is chosen or its id isn't in the list. With duplicate ids the
    // first match wins.
    std::optional<int> selected;
    for (int i = 0; i < options.size(); ++i) {
        if (state.id && options.at(i).id == *state.id) {
            selected = i;
            break;
        }
    }
    // The order of the tests sets the priority: a running selection comes before loading, and
    // loading before an empty list. While selecting a camera that isn't listed, the hint is the
    // general "Select Camera".
    QString hint;
    if (selecting) {
        hint = selected ? options.at(*selected).displayName : QStringLiteral("Select Camera");
    } else if (loading) {
        hint = QStringLiteral("Loading cameras...");
    } else if (!options.isEmpty()) {
        hint = QStringLiteral("Select Camera");
    } else {
        hint = QStringLiteral("No cameras found");
    }

    // Works on a copy of the present configuration, so width and heights stay as the constructor
    // set them.
    DropdownConfig config = dropdown_->config();
    config.items = names_->state();
    // A failed selection names no camera to show as chosen.
    config.selectedIndex = state.status == MainCameraSelectionStatus::error ? std::nullopt : selected;
    config.hintText = hint;
    // The loading look is for a running selection only; loading the list shows in the hint and in
    // the disabled state.
    config.isLoading = selecting;
    config.isDisabled = loading || selecting || options.isEmpty();
    // Notifications that change nothing visible in the dropdown leave it untouched.
    if (!(config == dropdown_->config())) dropdown_->setConfig(config);
    // Blocked while selecting, so that a selection under way can't be cleared from here.
    refresh_->setEnabled(!selecting);

    status_->setText(statusText(state));
    status_->setVisible(!status_->text().isEmpty());
    error_->setText(state.errorMessage.value_or(QString()));
    // Visibility follows the presence of a message, not the status, so an error text shows in
    // whichever status carries it.
    error_->setVisible(state.errorMessage.has_value());
}

}  // namespace zv
