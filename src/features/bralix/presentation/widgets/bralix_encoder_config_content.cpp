/*
 * Shows one of four stacked pages for the selected device's state entry and turns drop-down
 * choices into change requests. render() is the centre: it runs once at the end of construction
 * and again on each changed signal, picks the page and, for the form, refills the lists of
 * resolutions, frame rates and codecs along with the drop-downs that show them. The choose
 * handlers map an index back through those same lists and hand the value, with the device's ip, to
 * apply(). Nothing here edits the state entry itself; render() takes the selections from the
 * entry.
 */
#include "features/bralix/presentation/widgets/bralix_encoder_config_content.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "features/bralix/di/bralix_state_providers.h"
#include "features/bralix/domain/usecases/bralix_format_selector.h"
#include "features/bralix/presentation/providers/bralix_encoder_config_applier.h"
#include "features/file_picker/presentation/widgets/busy_spinner.h"
#include "presentation/theme/theme.h"
#include "presentation/widgets/common/content_label.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv {

namespace {

const QColor kEncoderFailureRed(0xF4, 0x43, 0x36);

// The closed control and its list items share kDropdownHeight, so both have to be changed through
// that one constant.
ThemedDropdown* encoderDropdown(int width, const QString& hint, QWidget* parent, const char* name,
                                ThemedDropdown::OnChanged onChanged) {
    DropdownConfig config;
    config.width = width;
    config.itemHeight = BralixEncoderConfigContent::kDropdownHeight;
    config.hintText = hint;
    auto* dropdown = new ThemedDropdown(config, std::move(onChanged), parent);
    dropdown->setObjectName(QString::fromLatin1(name));
    dropdown->setFixedSize(width, BralixEncoderConfigContent::kDropdownHeight);
    return dropdown;
}

// A page holding one centred widget.
QWidget* centredPage(QWidget* child, QWidget* parent, const char* name) {
    auto* page = new QWidget(parent);
    page->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(child, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return page;
}

// An absent value and a value not in the list both give nullopt, so the drop-down gets no
// selection instead of a wrong one. With {"A", "B"}, "B" gives 1 and "C" gives nullopt.
std::optional<int> indexIn(const QStringList& list, const std::optional<QString>& value) {
    if (!value) return std::nullopt;
    const qsizetype at = list.indexOf(*value);
    return at < 0 ? std::nullopt : std::optional<int>(int(at));
}

// State changes that leave this drop-down's content alone stop at the comparison, so setConfig()
// runs just for a real difference. The callers start from a copy of dropdown->config(), which
// keeps the width, item height and hint set at creation.
void showEncoderConfig(ThemedDropdown* dropdown, DropdownConfig config) {
    if (!(config == dropdown->config())) dropdown->setConfig(std::move(config));
}

}  // namespace

BralixEncoderConfigContent::BralixEncoderConfigContent(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), selected_(container.read(selectedBralixDeviceStateProvider)) {
    setObjectName(QStringLiteral("bralixEncoderConfigContent"));
    // Constructed on this widget, the stacked layout becomes its layout; render() switches pages
    // by pointer, so the order of the addWidget() calls matters just for which page is current
    // before the first render().
    pages_ = new QStackedLayout(this);

    auto* noDevice =
        createContentLabel(QStringLiteral("No Bralix device selected"), this, "bralixEncoderNoDeviceText");
    noDevicePage_ = centredPage(noDevice, this, "bralixEncoderNoDevice");
    pages_->addWidget(noDevicePage_);

    spinner_ = new BusySpinner(36, this);
    spinner_->setObjectName(QStringLiteral("bralixEncoderSpinner"));
    loadingPage_ = centredPage(spinner_, this, "bralixEncoderLoading");
    pages_->addWidget(loadingPage_);

    auto* failed = createContentLabel(QStringLiteral("Failed to load encoder configuration"), this,
                                      "bralixEncoderFailedText");
    failed->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(kEncoderFailureRed.name()));
    failedPage_ = centredPage(failed, this, "bralixEncoderFailed");
    pages_->addWidget(failedPage_);

    formPage_ = new QWidget(this);
    formPage_->setObjectName(QStringLiteral("bralixEncoderForm"));
    auto* column = new QVBoxLayout(formPage_);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(20);
    auto* resolutionRow = new QHBoxLayout;
    resolutionRow->setSpacing(10);
    resolutionRow->addWidget(
        createContentLabel(QStringLiteral("Resolution:"), formPage_, "bralixEncoderResolutionLabel"));
    // The callback passes on a bare index. It has meaning only against resolutionKeys_ as filled
    // by the latest render(), and the same holds for the two drop-downs below with framerates_ and
    // codecNames_.
    resolution_ =
        encoderDropdown(kResolutionWidth, QStringLiteral("Select Resolution"), formPage_,
                        "bralixEncoderResolutionDropdown", [this](int index) { chooseResolution(index); });
    resolutionRow->addWidget(resolution_);
    resolutionRow->addStretch(1);
    column->addLayout(resolutionRow);
    auto* streamRow = new QHBoxLayout;
    streamRow->setSpacing(10);
    framerateLabel_ =
        createContentLabel(QStringLiteral("Frame Rate:"), formPage_, "bralixEncoderFramerateLabel");
    streamRow->addWidget(framerateLabel_);
    framerate_ =
        encoderDropdown(kFramerateWidth, QStringLiteral("Select Frame Rate"), formPage_,
                        "bralixEncoderFramerateDropdown", [this](int index) { chooseFramerate(index); });
    streamRow->addWidget(framerate_);
    streamRow->addSpacing(14);
    streamRow->addWidget(createContentLabel(QStringLiteral("Codec:"), formPage_, "bralixEncoderCodecLabel"));
    codec_ = encoderDropdown(kCodecWidth, QStringLiteral("Select Encoding"), formPage_,
                             "bralixEncoderCodecDropdown", [this](int index) { chooseCodec(index); });
    streamRow->addWidget(codec_);
    streamRow->addStretch(1);
    column->addLayout(streamRow);
    column->addStretch(1);
    pages_->addWidget(formPage_);

    // The signal reports later changes, so the direct render() call afterwards is what shows the
    // state that already exists. Both have to stay behind the building of the pages, since
    // render() uses the pages and drop-downs without null checks.
    connect(&selected_, &NotifierBase::changed, this, &BralixEncoderConfigContent::render);
    render();
}

BralixEncoderConfigContent::~BralixEncoderConfigContent() = default;

QWidget* BralixEncoderConfigContent::currentPage() const { return pages_->currentWidget(); }

// The checks run from the least information to the most: no entry, loading, lists missing, form.
// Each early return leaves the form's lists and drop-downs as they were, which is why the choose
// handlers test the entry and the index again.
void BralixEncoderConfigContent::render() {
    const BralixDeviceStates::Entry entry = selected_.state();
    if (!entry) {
        pages_->setCurrentWidget(noDevicePage_);
        return;
    }
    // Loading is tested before the lists, because otherwise a load that has not delivered them yet
    // would appear as a failure.
    if (entry->isLoading) {
        pages_->setCurrentWidget(loadingPage_);
        return;
    }
    // Either list missing is enough for the failure page. A list that is present but empty passes,
    // and the form then shows a drop-down without items.
    if (!entry->streamFormats || !entry->codecs) {
        pages_->setCurrentWidget(failedPage_);
        return;
    }
    // This reference is reached through the local entry, which therefore has to stay in scope
    // until render() ends.
    const QList<BralixStreamFormat>& formats = *entry->streamFormats;
    const std::optional<BralixStreamFormat>& current = entry->device.selectedStreamFormat();

    resolutionKeys_ = BralixFormatSelector::getAvailableResolutions(formats);
    DropdownConfig resolution = resolution_->config();
    resolution.items = resolutionKeys_;
    resolution.selectedIndex = indexIn(resolutionKeys_, entry->selectedResolution());
    showEncoderConfig(resolution_, resolution);

    // Frame rates depend on the height and width of the current stream format. Without one there
    // is nothing to look up, so the list stays empty, and the label and the drop-down are hidden
    // further down.
    framerates_ = current
                      ? BralixFormatSelector::getAvailableFramerates(formats, current->height, current->width)
                      : QList<int>{};
    DropdownConfig framerate = framerate_->config();
    // The config is a copy of the one on show, so its old items must go before the new ones are
    // appended.
    framerate.items.clear();
    for (const int rate : framerates_) framerate.items << QString::number(rate) + QStringLiteral(" fps");
    // Items and framerates_ share their positions. With rates {25, 30, 60} and a current rate of
    // 30, rateAt is 1, which selects "30 fps"; a rate not in the list gives -1 and no selection.
    const qsizetype rateAt = current ? framerates_.indexOf(current->framerate) : -1;
    framerate.selectedIndex = rateAt < 0 ? std::nullopt : std::optional<int>(int(rateAt));
    showEncoderConfig(framerate_, framerate);
    framerateLabel_->setVisible(current.has_value());
    framerate_->setVisible(current.has_value());

    // Unavailable codecs are left out, so if the device's selected codec is one of them, indexIn()
    // finds nothing and no item is selected. Sorting has to come before the items and the index
    // are taken, as chooseCodec() reads the same order.
    codecNames_.clear();
    for (const BralixCodec& codec : *entry->codecs) {
        if (codec.available) codecNames_ << codec.name;
    }
    std::sort(codecNames_.begin(), codecNames_.end());
    DropdownConfig codec = codec_->config();
    codec.items = codecNames_;
    const std::optional<BralixCodec>& chosenCodec = entry->device.selectedCodec();
    codec.selectedIndex =
        indexIn(codecNames_, chosenCodec ? std::optional<QString>(chosenCodec->name) : std::nullopt);
    showEncoderConfig(codec_, codec);

    // The form comes to the front last, once its drop-downs hold the new values.
    pages_->setCurrentWidget(formPage_);
}

// Each handler starts the sequence and does not wait for it; the applier keeps the order.
void BralixEncoderConfigContent::apply(const QString& ip, const BralixEncoderChange& change) {
    // The QCoro task starts running at the call, and dropping its handle here does not cancel it.
    // Nothing is awaited, so this returns while the change may still be in progress.
    auto applying = container_.read(bralixEncoderConfigApplierProvider).apply(ip, change);
}

// The entry is read afresh, so the ip belongs to the device selected at this moment, and a choice
// made after the selection has gone is dropped. The index is checked before at(): with three
// resolutions, 0 to 2 pass, while -1 and 3 are ignored. The other two handlers follow the same
// pattern.
void BralixEncoderConfigContent::chooseResolution(int index) {
    const BralixDeviceStates::Entry entry = selected_.state();
    if (!entry || index < 0 || index >= resolutionKeys_.size()) return;
    apply(entry->device.ip(), BralixResolutionChange{resolutionKeys_.at(index)});
}

void BralixEncoderConfigContent::chooseFramerate(int index) {
    const BralixDeviceStates::Entry entry = selected_.state();
    if (!entry || index < 0 || index >= framerates_.size()) return;
    apply(entry->device.ip(), BralixFramerateChange{framerates_.at(index)});
}

void BralixEncoderConfigContent::chooseCodec(int index) {
    const BralixDeviceStates::Entry entry = selected_.state();
    if (!entry || index < 0 || index >= codecNames_.size()) return;
    apply(entry->device.ip(), BralixCodecChange{codecNames_.at(index)});
}

}  // namespace zv
