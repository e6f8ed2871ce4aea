/*
 * Shows the streaming format view model as three drop-downs and an error box, and passes the
 * user's choices back to its notifier. Data runs in a circle: a drop-down reports an index, the
 * matching choose method turns it into a value from the view model's list, the notifier acts on
 * it, and its change signal makes render copy the new state into the widgets. The widgets hold no
 * selection logic of their own, so what they show follows the view model. The choices depend on
 * each other: the resolution needs a format, and the frame rate needs both.
 */
#include "features/camera_preview/presentation/widgets/streaming_format_content.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "features/camera_preview/presentation/providers/local_camera_streaming_format_notifier.h"
#include "features/camera_preview/presentation/view_models/local_camera_streaming_format_view_model.h"
#include "presentation/theme/theme.h"
#include "presentation/widgets/common/content_label.h"
#include "presentation/widgets/common/kit_icon.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv {

namespace {

// The same red as the rgba(244, 67, 54) in the error box's style sheet; change them together.
const QColor kStreamingFormatErrorRed(0xF4, 0x43, 0x36);

ThemedDropdown* streamingFormatDropdown(int width, QWidget* parent, const char* name,
                                        ThemedDropdown::OnChanged onChanged) {
    DropdownConfig config;
    config.width = width;
    config.itemHeight = StreamingFormatContent::kDropdownHeight;
    // Starts disabled and without items; the first render, at the end of the constructor, fills it
    // in.
    config.isDisabled = true;
    auto* dropdown = new ThemedDropdown(config, std::move(onChanged), parent);
    dropdown->setObjectName(QString::fromLatin1(name));
    dropdown->setFixedSize(width, StreamingFormatContent::kDropdownHeight);
    return dropdown;
}

void showStreamingFormatConfig(ThemedDropdown* dropdown, const DropdownConfig& config) {
    // The view model signals a change for the panel as a whole, so a drop-down whose own
    // configuration is unchanged is left alone.
    if (!(config == dropdown->config())) dropdown->setConfig(config);
}

}  // namespace

StreamingFormatContent::StreamingFormatContent(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), viewModel_(container.read(localCameraStreamingFormatViewModelProvider)) {
    setObjectName(QStringLiteral("streamingFormatContent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(20);

    auto* resolutionRow = new QHBoxLayout;
    resolutionRow->setSpacing(10);
    resolutionRow->addWidget(
        createContentLabel(QStringLiteral("Resolution:"), this, "streamingFormatResolutionLabel"));
    resolution_ = streamingFormatDropdown(kResolutionWidth, this, "streamingFormatResolutionDropdown",
                                          [this](int index) { chooseResolution(index); });
    resolutionRow->addWidget(resolution_);
    resolutionRow->addStretch(1);
    column->addLayout(resolutionRow);

    auto* formatRow = new QHBoxLayout;
    formatRow->setSpacing(10);
    formatRow->addWidget(createContentLabel(QStringLiteral("Format:"), this, "streamingFormatFormatLabel"));
    format_ = streamingFormatDropdown(kFormatWidth, this, "streamingFormatFormatDropdown",
                                      [this](int index) { chooseFormat(index); });
    formatRow->addWidget(format_);
    formatRow->addSpacing(14);
    formatRow->addWidget(
        createContentLabel(QStringLiteral("Frame Rate:"), this, "streamingFormatFramerateLabel"));
    framerate_ = streamingFormatDropdown(kFramerateWidth, this, "streamingFormatFramerateDropdown",
                                         [this](int index) { chooseFramerate(index); });
    formatRow->addWidget(framerate_);
    formatRow->addStretch(1);
    column->addLayout(formatRow);

    errorBox_ = new QWidget(this);
    errorBox_->setObjectName(QStringLiteral("streamingFormatError"));
    errorBox_->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector limits the background and the border to the box; without it the icon and the
    // text inside would inherit them.
    errorBox_->setStyleSheet(
        QStringLiteral("#streamingFormatError { background: rgba(244, 67, 54, 0.12); "
                       "border: 1px solid rgba(244, 67, 54, 0.6); border-radius: 6px; }"));
    auto* errorRow = new QHBoxLayout(errorBox_);
    errorRow->setContentsMargins(10, 8, 10, 8);
    errorRow->setSpacing(8);
    auto* errorIcon = new QLabel(errorBox_);
    errorIcon->setPixmap(KitIcon::pixmap(QStringLiteral("error_outline"), {}, kStreamingFormatErrorRed, 18,
                                         devicePixelRatioF()));
    errorIcon->setFixedSize(18, 18);
    // Aligned to the top so that the icon stays beside the first line when a long message wraps.
    errorRow->addWidget(errorIcon, 0, Qt::AlignTop);
    errorText_ = new QLabel(errorBox_);
    errorText_->setObjectName(QStringLiteral("streamingFormatErrorText"));
    // Messages are shown literally; by default a label would interpret text that looks like
    // markup.
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setWordWrap(true);
    QFont errorFont = errorText_->font();
    errorFont.setPixelSize(12);
    errorText_->setFont(errorFont);
    errorText_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(kStreamingFormatErrorRed.name()));
    errorRow->addWidget(errorText_, 1);
    column->addWidget(errorBox_);
    column->addStretch(1);

    // Connected and rendered last, because render uses all three drop-downs and the error widgets
    // without checking for null.
    connect(&viewModel_, &NotifierBase::changed, this, &StreamingFormatContent::render);
    render();
}

StreamingFormatContent::~StreamingFormatContent() = default;

// Gives a reference into the notifier's state, not a snapshot, so it is read anew for each use and
// not kept.
const LocalCameraStreamingFormatViewModel& StreamingFormatContent::viewModel() const {
    return viewModel_.state();
}

QString StreamingFormatContent::shownError() const {
    // Asks isHidden rather than isVisible, so an error is reported even while the panel itself is
    // not on screen.
    return errorBox_->isHidden() ? QString() : errorText_->text();
}

void StreamingFormatContent::render() {
    const LocalCameraStreamingFormatViewModel& vm = viewModel();

    // Each configuration starts as a copy of the current one, which keeps the width and item
    // height set at creation.
    DropdownConfig resolution = resolution_->config();
    // The format comes first: until one is selected the resolution stays disabled, even if the
    // list has entries, and its hint stays blank.
    const bool resolutionEnabled = vm.canSelect && vm.selectedFormat && !vm.resolutions.isEmpty();
    resolution.items = vm.resolutions;
    resolution.selectedIndex = vm.selectedResolutionIndex();
    resolution.hintText = resolutionEnabled ? QStringLiteral("Select Resolution") : QString();
    resolution.isDisabled = !resolutionEnabled;
    resolution.isLoading = vm.isBusy;
    showStreamingFormatConfig(resolution_, resolution);

    DropdownConfig format = format_->config();
    format.items = vm.formats;
    format.selectedIndex = vm.selectedFormatIndex();
    // This hint depends on having formats and not being busy, not on canSelect, so it can also
    // show on a disabled drop-down.
    format.hintText = !vm.isBusy && !vm.formats.isEmpty() ? QStringLiteral("Select Format") : QString();
    format.isDisabled = !vm.canSelect;
    format.isLoading = vm.isBusy;
    showStreamingFormatConfig(format_, format);

    DropdownConfig framerate = framerate_->config();
    framerate.items.clear();
    // The labels keep the order of the rates, so an index means the same in both lists: rates 30
    // and 60 show as "30 fps" and "60 fps", and index 1 leads chooseFramerate to 60.
    for (int rate : vm.framerates) framerate.items.append(QString::number(rate) + QStringLiteral(" fps"));
    framerate.selectedIndex = vm.selectedFramerateIndex();
    framerate.hintText = QString();
    framerate.isDisabled =
        !(vm.canSelect && vm.selectedFormat && vm.selectedResolution && !vm.framerates.isEmpty());
    framerate.isLoading = vm.isBusy;
    showStreamingFormatConfig(framerate_, framerate);

    // The text is set before the box is shown, so an old message never appears; without an error
    // it is cleared as well.
    errorText_->setText(vm.errorMessage.value_or(QString()));
    errorBox_->setVisible(vm.errorMessage.has_value());
}

void StreamingFormatContent::chooseResolution(int index) {
    const LocalCameraStreamingFormatViewModel& vm = viewModel();
    // The index is checked against the current list, which may have changed since the drop-down
    // was filled, and a negative index means no choice. While a change is in progress further
    // choices are dropped, not queued. The result of the call is discarded, as the outcome arrives
    // through the view model.
    if (vm.isBusy || index < 0 || index >= vm.resolutions.size()) return;
    (void)viewModel_.notifier().selectResolution(vm.resolutions.at(index));
}

void StreamingFormatContent::chooseFormat(int index) {
    const LocalCameraStreamingFormatViewModel& vm = viewModel();
    if (vm.isBusy || index < 0 || index >= vm.formats.size()) return;
    (void)viewModel_.notifier().selectFormat(vm.formats.at(index));
}

void StreamingFormatContent::chooseFramerate(int index) {
    const LocalCameraStreamingFormatViewModel& vm = viewModel();
    if (vm.isBusy || index < 0 || index >= vm.framerates.size()) return;
    (void)viewModel_.notifier().selectFramerate(vm.framerates.at(index));
}

}  // namespace zv
