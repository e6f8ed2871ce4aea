/*
 * Turns the online driver dialog's view model into widgets. setViewModel stores a changed model
 * and rebuild empties the column, then fills it for the state the model holds: a spinner while
 * loading, a red message after a failure, or the section of one driver family. User input leaves
 * through the callbacks in actions_, and these widgets do not alter the model themselves. A choice
 * therefore shows up when a new model comes back through setViewModel and the column is built
 * again.
 */
#include "features/camera_driver/presentation/widgets/online_driver_dialog_body.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "features/camera_driver/presentation/widgets/driver_installation_dialog_frame.h"
#include "features/camera_driver/presentation/widgets/driver_installation_info_row.h"
#include "features/file_picker/presentation/widgets/busy_spinner.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/common/kit_marks.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv {

namespace {

// Shared by the info rows, the empty dropdown's row and the availability summary, so that their
// label columns get the same width.
constexpr int kOnlineLabelWidth = 170;
// One width for the dropdowns, the profile card and the advanced options box, so their edges line
// up in the column.
constexpr int kOnlineFieldWidth = 420;

// fail leaves the switch and takes the final return, which also covers a value outside the
// enumerators: an unknown tone reads as a failure, not as a pass. Without a default label, a
// compiler that checks enum switches can report a newly added tone.
QColor onlineToneColor(OnlineDriverStatusTone tone) {
    switch (tone) {
        case OnlineDriverStatusTone::pass:
            return DriverDialogColors::passed;
        case OnlineDriverStatusTone::warning:
            return DriverDialogColors::warning;
        case OnlineDriverStatusTone::fail:
            break;
    }
    return DriverDialogColors::failed;
}

// The theme is read at the time of the call. Labels are handed the colour once, while they are
// built, whereas OnlineArrow asks again each time it paints.
QColor onlineInk(const QWidget* w) { return ThemeProvider::of(w)->currentTheme().primaryColor; }

// "Platform category" above its field.
QLabel* onlineFieldLabel(const QString& text, QWidget* parent) {
    auto* label = driverDialogLabel(text, 15, 600, onlineInk(parent), parent);
    label->setObjectName(QStringLiteral("onlineDriverFieldLabel"));
    return label;
}

// The returned row is already a child of parent, so the caller has to place it in a layout but not
// delete it. The same holds for the other helpers here that return a widget.
QWidget* onlineSpinnerLine(const QString& text, int diameter, const QString& objectName, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(objectName);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    auto* spinner = new BusySpinner(diameter, box);
    spinner->setColor(ThemeProvider::of(parent)->currentTheme().accentColor);
    row->addWidget(spinner);
    auto* label = driverDialogLabel(text, 15, 400, onlineInk(parent), box);
    // The text's name derives from the row's: "onlineDriverLoading" gives
    // "onlineDriverLoadingText".
    label->setObjectName(objectName + QStringLiteral("Text"));
    row->addWidget(label, 1);
    return box;
}

QLabel* onlineRedText(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = driverDialogLabel(text, 15, 400, DriverDialogColors::failed, parent);
    label->setObjectName(objectName);
    // Wrapping lets a long message grow downwards instead of demanding a wider column.
    label->setWordWrap(true);
    return label;
}

QWidget* onlineDetectionText(const OnlineDriverStatusTextViewModel& detection, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("onlineDriverDetection"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    const QColor tone = onlineToneColor(detection.tone);
    auto* title = driverDialogLabel(detection.title, 20, 700, tone, box);
    title->setObjectName(QStringLiteral("onlineDriverDetectionTitle"));
    column->addWidget(title);
    // Without a detail no label is created, so the title is not followed by an empty line and its
    // spacing.
    if (detection.detail) {
        auto* detail = driverDialogLabel(*detection.detail, 15, 400, tone, box);
        detail->setObjectName(QStringLiteral("onlineDriverDetectionDetail"));
        detail->setWordWrap(true);
        column->addWidget(detail);
    }
    return box;
}

QWidget* onlineResolutionSummary(const OnlineDriverResolutionSummaryViewModel& summary, QWidget* parent) {
    if (const auto* loading = std::get_if<OnlineDriverResolutionLoadingViewModel>(&summary))
        return onlineSpinnerLine(loading->message, 16, QStringLiteral("onlineDriverResolving"), parent);
    // std::get throws if the variant holds another type, so a further kind of summary needs its
    // own branch above this line.
    const auto& result = std::get<OnlineDriverResolutionResultViewModel>(summary);
    return new DriverInstallationAvailabilitySummary(result.statusText, result.message, result.available,
                                                     kOnlineLabelWidth, parent);
}

QWidget* onlineInfoRow(const OnlineDriverInfoRowViewModel& row, QWidget* parent) {
    return new DriverInstallationInfoRow(row.label, row.value, kOnlineLabelWidth, std::nullopt, parent);
}

// "Camera profile", then the board's card with a green check.
class OnlineProfileCard : public QWidget {
public:
    OnlineProfileCard(const OnlineDriverProfileCardViewModel& card, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("onlineDriverProfileCard"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(12);
        row->addWidget(
            new DriverDialogIcon(QStringLiteral("check_circle"), 24, DriverDialogColors::passed, this), 0,
            Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = driverDialogLabel(card.title, 15, 700, onlineInk(parent), this);
        title->setObjectName(QStringLiteral("onlineDriverProfileTitle"));
        texts->addWidget(title);
        auto* text = driverDialogLabel(card.profileText, 14, 400, DriverDialogColors::plainValue, this);
        text->setObjectName(QStringLiteral("onlineDriverProfileText"));
        texts->addWidget(text);
        // texts was created without a parent; addLayout hands it over to the row. The labels
        // inside are children of the card from the start.
        row->addLayout(texts, 1);
        setFixedWidth(kOnlineFieldWidth);
    }

protected:
    // The white fill and grey border do not follow the theme.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // The half-pixel inset puts the centre of the 1-pixel border on pixel centres. At a width
        // of 420 the path runs from 0.5 to 419.5, so the pen covers 0 to 1 and 419 to 420: a sharp
        // line that is not clipped at the edge.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(box, Qt::white);
        p.setPen(QPen(QColor(0xD5, 0xDA, 0xE1), 1));
        p.drawPath(box);
    }
};

// A row that runs its action on a press, unless disabled.
class OnlinePressRow : public QWidget {
public:
    OnlinePressRow(std::function<void()> onPress, bool disabled, QWidget* parent)
        : QWidget(parent), onPress_(std::move(onPress)), disabled_(disabled) {
        setCursor(disabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
        // Disabling the widget also disables its children, and Qt then withholds mouse input from
        // the row. The handler tests disabled_ as well.
        setEnabled(!disabled);
    }

protected:
    // The action runs when the left button is released inside the row, so dragging off the row
    // before letting go cancels it. Other buttons do nothing, and an empty callback is skipped,
    // since calling an empty std::function throws.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && !disabled_ && rect().contains(event->position().toPoint()) &&
            onPress_)
            onPress_();
    }

private:
    std::function<void()> onPress_;
    bool disabled_;
};

// The header's arrow, up when expanded.
class OnlineArrow : public QWidget {
public:
    // The size is fixed because the chevron's points are absolute coordinates in a 20 by 20
    // square.
    OnlineArrow(bool up, QWidget* parent) : QWidget(parent), up_(up) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(onlineInk(this), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPolygonF chevron;
        if (up_) {
            // y grows downwards, so a tip at 7.5 with ends at 12.5 points up. The other branch
            // swaps the two heights, which keeps both chevrons 10 wide, 5 high and centred on (10,
            // 10).
            chevron << QPointF(5, 12.5) << QPointF(10, 7.5) << QPointF(15, 12.5);
        } else {
            chevron << QPointF(5, 7.5) << QPointF(10, 12.5) << QPointF(15, 7.5);
        }
        p.drawPolyline(chevron);
    }

private:
    bool up_;
};

}  // namespace

OnlineDriverDropdownField::OnlineDriverDropdownField(const OnlineDriverDropdownViewModel& field,
                                                     std::function<void(int)> onChosen,
                                                     const QString& objectName, QWidget* parent)
    : QWidget(parent) {
    // The wrapper takes the suffix and the dropdown the bare name:
    // "onlineDriverModelDropdownField" contains "onlineDriverModelDropdown".
    setObjectName(objectName + QStringLiteral("Field"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // With nothing to choose from, the label and the empty text appear as one info row in the
    // failed colour. The return comes before dropdown_ is assigned and onChosen is dropped, so
    // code using dropdown_ must allow for this case.
    if (field.items.isEmpty()) {
        column->addWidget(new DriverInstallationInfoRow(field.label, field.emptyText, kOnlineLabelWidth,
                                                        DriverDialogColors::failed, this));
        return;
    }
    column->addWidget(onlineFieldLabel(field.label, this));
    DropdownConfig config;
    config.items = field.items;
    config.selectedIndex = field.selectedIndex;
    config.isDisabled = field.disabled;
    config.width = kOnlineFieldWidth;
    config.itemHeight = 45;
    dropdown_ = new ThemedDropdown(config, std::move(onChosen), this);
    dropdown_->setObjectName(objectName);
    // The visible label is a separate widget, so the dropdown needs the text as its own name for
    // screen readers.
    dropdown_->setAccessibleName(field.label);
    dropdown_->setFixedSize(kOnlineFieldWidth, 45);
    column->addWidget(dropdown_);
}

// The header with its summary is built in both states, the two-lane option just when expanded. The
// expanded state is not kept here: a click calls onToggle, and the arrow turns when a new widget
// is built from a model with the other value.
OnlineDriverAdvancedOptions::OnlineDriverAdvancedOptions(const OnlineDriverAdvancedOptionsViewModel& options,
                                                         std::function<void()> onToggle,
                                                         const std::function<void(bool)>& onTwoLane,
                                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("onlineDriverAdvancedOptions"));
    setFixedWidth(kOnlineFieldWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 6);
    column->setSpacing(4);
    header_ = new OnlinePressRow(std::move(onToggle), options.disabled, this);
    header_->setObjectName(QStringLiteral("onlineDriverAdvancedOptionsHeader"));
    header_->setAccessibleName(QStringLiteral("Advanced options"));
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(0, 4, 0, 4);
    headerRow->setSpacing(8);
    headerRow->addWidget(new OnlineArrow(options.expanded, header_));
    headerRow->addWidget(
        driverDialogLabel(QStringLiteral("Advanced options"), 15, 600, onlineInk(parent), header_), 1);
    auto* summary = driverDialogLabel(options.summaryText, 14, 400, DriverDialogColors::plainValue, header_);
    summary->setObjectName(QStringLiteral("onlineDriverAdvancedOptionsSummary"));
    headerRow->addWidget(summary);
    column->addWidget(header_);
    // While collapsed, twoLane_ and checkBox_ are left unassigned.
    if (!options.expanded) return;

    // Copied so that the callbacks below hold plain values. They run long after this constructor,
    // when the options reference may no longer be valid.
    const bool value = options.value;
    const bool disabled = options.disabled;
    twoLane_ = new OnlinePressRow(
        [onTwoLane, value] {
            // The row asks for the opposite of the value it was built with: built with false, a
            // click sends true. It does not tick the box itself.
            if (onTwoLane) onTwoLane(!value);
        },
        disabled, this);
    twoLane_->setObjectName(QStringLiteral("onlineDriverTwoLaneOption"));
    auto* row = new QHBoxLayout(twoLane_);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    // The box reports the state it wants, so next is passed on without negation. Row and box share
    // one callback, which is why onTwoLane is copied into both lambdas rather than moved.
    checkBox_ = new KitCheckBox(
        [onTwoLane, disabled](bool next) {
            if (!disabled && onTwoLane) onTwoLane(next);
        },
        twoLane_);
    checkBox_->setObjectName(QStringLiteral("onlineDriverTwoLaneCheckBox"));
    checkBox_->setChecked(value);
    checkBox_->setEnabled(!disabled);
    // Top alignment keeps the box beside the title when the description wraps over several lines.
    row->addWidget(checkBox_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(driverDialogLabel(options.title, 15, 600, onlineInk(parent), twoLane_));
    auto* description =
        driverDialogLabel(options.description, 14, 400, DriverDialogColors::plainValue, twoLane_);
    description->setWordWrap(true);
    texts->addWidget(description);
    row->addLayout(texts, 1);
    column->addWidget(twoLane_);
}

void OnlineDriverAdvancedOptions::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(box, Qt::white);
    p.setPen(QPen(QColor(0xD5, 0xDA, 0xE1), 1));
    p.drawPath(box);
}

// The actions are kept for the body's whole life and copied into the widgets. Moving them out
// would leave the next rebuild with empty callbacks.
OnlineDriverDialogBody::OnlineDriverDialogBody(OnlineDriverDialogBodyActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("onlineDriverDialogBody"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 8, 0);
    column_->setSpacing(12);
}

void OnlineDriverDialogBody::setViewModel(const OnlineDriverDialogBodyViewModel& body) {
    // An equal model keeps the existing widgets. built_ is needed for the first call: a first
    // model equal to the default body_ would otherwise be taken as unchanged and the column would
    // stay empty.
    if (built_ && body == body_) return;
    body_ = body;
    built_ = true;
    rebuild();
}

void OnlineDriverDialogBody::rebuild() {
    ++rebuilds_;
    // Taking an item shifts the rest down, so index 0 is right until takeAt returns null. The item
    // now belongs to this loop and is deleted here, which does not delete its widget. A stretch
    // item has no widget.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater acts once control is back in the event loop. Until then the old widget
            // would stay visible over the new ones, so it is hidden at once.
            w->hide();
            // Not a direct delete: a rebuild may be set off by a callback of one of these widgets,
            // such as onPress_ of a header row, whose handler must still be able to return.
            w->deleteLater();
        }
        delete item;
    }
    if (const auto* loading = std::get_if<OnlineDriverDialogLoadingViewModel>(&body_)) {
        column_->addWidget(
            onlineSpinnerLine(loading->message, 20, QStringLiteral("onlineDriverLoading"), this));
        // The stretch takes up the spare height, so the content stays at the top; the other states
        // end the same way.
        column_->addStretch(1);
        return;
    }
    if (const auto* failure = std::get_if<OnlineDriverDialogFailureViewModel>(&body_)) {
        column_->addWidget(onlineRedText(failure->message, QStringLiteral("onlineDriverErrorMessage"), this));
        column_->addStretch(1);
        return;
    }
    const auto& ready = std::get<OnlineDriverDialogReadyViewModel>(body_);
    // Unlike the failure state, this error leaves the section in place below it. Both messages use
    // the same object name.
    if (ready.errorMessage)
        column_->addWidget(
            onlineRedText(*ready.errorMessage, QStringLiteral("onlineDriverErrorMessage"), this));
    // The sections exclude each other: if both were set, this one would win. With neither, the
    // column holds at most the error message.
    if (ready.nvidiaSection) {
        const OnlineNvidiaDriverSectionViewModel& s = *ready.nvidiaSection;
        column_->addWidget(new OnlineDriverDropdownField(s.categoryDropdown, actions_.selectCategory,
                                                         QStringLiteral("onlineDriverCategoryDropdown"),
                                                         this));
        column_->addWidget(new OnlineDriverDropdownField(s.modelDropdown, actions_.selectModel,
                                                         QStringLiteral("onlineDriverModelDropdown"), this));
        // A missing dropdown adds nothing here, whereas one without items still shows its label
        // and empty text.
        if (s.cameraModuleDropdown) {
            column_->addWidget(
                new OnlineDriverDropdownField(*s.cameraModuleDropdown, actions_.selectDriverOption,
                                              QStringLiteral("onlineDriverCameraModuleDropdown"), this));
        }
        column_->addWidget(onlineDetectionText(s.detection, this));
        column_->addWidget(onlineInfoRow(s.infoRow, this));
        column_->addWidget(onlineResolutionSummary(s.resolutionSummary, this));
    } else if (ready.raspberryPiSection) {
        const OnlineRaspberryPiDriverSectionViewModel& s = *ready.raspberryPiSection;
        // The camera module field shares its object name and its selectDriverOption action with
        // the other family's, but here it is not optional.
        column_->addWidget(new OnlineDriverDropdownField(s.cameraModuleDropdown, actions_.selectDriverOption,
                                                         QStringLiteral("onlineDriverCameraModuleDropdown"),
                                                         this));
        column_->addWidget(onlineFieldLabel(QStringLiteral("Camera profile"), this));
        column_->addWidget(new OnlineProfileCard(s.profileCard, this));
        // Left out entirely when the model offers no options, which is different from collapsed
        // options, where the header remains.
        if (s.advancedOptions) {
            column_->addWidget(new OnlineDriverAdvancedOptions(*s.advancedOptions,
                                                               actions_.toggleRaspberryPiAdvancedOptions,
                                                               actions_.setRaspberryPiTwoLaneProfile, this));
        }
        column_->addWidget(onlineDetectionText(s.detection, this));
        column_->addWidget(onlineFieldLabel(QStringLiteral("Detected environment"), this));
        column_->addWidget(onlineInfoRow(s.infoRow, this));
        column_->addWidget(onlineResolutionSummary(s.resolutionSummary, this));
    }
    column_->addStretch(1);
}

}  // namespace zv
