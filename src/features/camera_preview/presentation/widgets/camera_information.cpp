/*
 * Draws the camera panel: a title bar with bootdata and refresh buttons, a camera dropdown, a
 * section of detail fields and an error box. The constructor builds the fixed parts once, and
 * render() then fills them from the view model, the developer mode and the camera session, running
 * again whenever one of these reports a change. User actions go the other way: the handlers check
 * the current state, then call the camera notifier or open a dialog, and do not touch the widgets
 * themselves. The details section is the exception to the fixed parts, as it is thrown away and
 * rebuilt when its data changes.
 */
#include "features/camera_preview/presentation/widgets/camera_information.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/utils/platform_utils.h"
#include "features/camera_preview/di/camera_information_developer_mode_provider.h"
#include "features/camera_preview/presentation/widgets/camera_bootdata_dialog.h"
#include "features/file_picker/presentation/widgets/busy_spinner.h"
#include "features/local_camera/presentation/widgets/route_config_dialog.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "presentation/theme/theme.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "presentation/widgets/common/expandable_section.h"
#include "presentation/widgets/common/kit_icon.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv {

namespace {

// The same red as rgba(244, 67, 54, ...) in the error box's style sheet (0xF4 = 244, 0x43 = 67,
// 0x36 = 54); change them together.
const QColor kCameraInfoErrorRed(0xF4, 0x43, 0x36);
constexpr int kCameraInfoButtonSize = 36;

// A title-bar button inside a hover tooltip shown at once to its right, with the accessibility
// label, the button role and the enabled flag on the button itself.
QWidget* cameraInfoActionTooltip(ActionButton* button, const QString& tooltip, const QString& label) {
    button->setAccessibleName(label);
    CustomHoverTooltipParams params;
    params.message = tooltip;
    params.child = button;
    params.placement = CustomHoverTooltipPlacement::right;
    params.tooltipOffset = QPointF(10, -4);
    return new CustomHoverTooltip(params);
}

// Plain text format shows any markup in the string literally. The colour is written with its alpha
// (HexArgb), since the default name() would drop it and make a translucent style colour opaque.
QLabel* cameraInfoText(const QString& text, const TextStyle& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font());
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(style.color.name(QColor::HexArgb)));
    return label;
}

// The value takes all the stretch, so the field's name keeps its own width and the value is what
// gets shortened in a narrow row. The value's font is set here, before the row is laid out,
// because the label measures its text only when it is resized.
QWidget* cameraInfoFieldRow(const CameraInformationFieldViewModel& field, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("cameraInformationField:") + field.label);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    auto* label = cameraInfoText(field.label + QStringLiteral(":"), AppTheme::contentStyle, row);
    label->setObjectName(QStringLiteral("cameraInformationFieldLabel"));
    layout->addWidget(label);
    auto* value = new CameraInfoElidedLabel(field.value, row);
    value->setObjectName(QStringLiteral("cameraInformationFieldValue"));
    value->setFont(AppTheme::contentWhite.font());
    value->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    layout->addWidget(value, 1);
    return row;
}

// The stretch at the end keeps the rows at the top when the other column has more of them. An
// empty list still gives a column, so the other one does not spread over its place.
QWidget* cameraInfoColumn(const QList<CameraInformationFieldViewModel>& fields, QWidget* parent,
                          const char* name) {
    auto* column = new QWidget(parent);
    column->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (const CameraInformationFieldViewModel& field : fields)
        layout->addWidget(cameraInfoFieldRow(field, column));
    layout->addStretch(1);
    return column;
}

}  // namespace

// full_ keeps the whole text, because the label's own text is replaced by the shortened one. The
// accessible name also carries the whole text, so a screen reader does not get the ellipsis.
CameraInfoElidedLabel::CameraInfoElidedLabel(QString text, QWidget* parent)
    : QLabel(parent), full_(std::move(text)) {
    setTextFormat(Qt::PlainText);
    setToolTip(QString());
    setAccessibleName(full_);
    setText(full_);
}

// A QLabel without word wrap asks for at least the width of its text, which would stop the layout
// from ever making it narrow enough to elide. A minimum width of 0 lifts that limit; the height
// stays the label's own.
QSize CameraInfoElidedLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void CameraInfoElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

// Shortening starts from full_ and not from the text on show, so a label that grows again gets its
// missing characters back. An unchanged result is not set, which avoids asking the layout for
// another pass during a resize.
void CameraInfoElidedLabel::elide() {
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, width());
    if (shown != text()) setText(shown);
}

CameraInformation::CameraInformation(ProviderContainer& container, QWidget* parent,
                                     const X64BuildCheck& isX64Build)
    : QWidget(parent),
      container_(container),
      viewModel_(cameraInformationViewModelProvider.watch(container, {})),
      developerMode_(container.read(cameraInformationDeveloperModeProvider)) {
    setObjectName(QStringLiteral("cameraInformation"));
    setAccessibleName(QStringLiteral("Camera Information"));
    setFixedWidth(kWidth);
    // An empty check falls back to the real platform test; a caller can pass its own to get either
    // layout. The route config button is built only when the answer is false, and this is decided
    // once, here.
    const bool x64 = isX64Build ? isX64Build() : PlatformUtils::isX64Build();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTitleBar());

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("cameraInformationContent"));
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(16, 12, 16, 12);
    body->setSpacing(10);
    body->addWidget(buildDropdownRow(!x64));

    // An empty layout that holds the place between the dropdown and the error box, so
    // renderDetails() can swap the section without knowing its position in the column.
    detailsSlot_ = new QVBoxLayout;
    detailsSlot_->setContentsMargins(0, 0, 0, 0);
    body->addLayout(detailsSlot_);

    errorBox_ = new QWidget(content);
    errorBox_->setObjectName(QStringLiteral("cameraInformationError"));
    // Lets a plain widget paint the background and border of its style sheet. The rule selects by
    // object name, so the icon and text inside do not get a border too.
    errorBox_->setAttribute(Qt::WA_StyledBackground, true);
    errorBox_->setStyleSheet(
        QStringLiteral("#cameraInformationError { background: rgba(244, 67, 54, 0.12); "
                       "border: 1px solid rgba(244, 67, 54, 0.5); border-radius: 6px; }"));
    auto* errorRow = new QHBoxLayout(errorBox_);
    errorRow->setContentsMargins(10, 8, 10, 8);
    errorRow->setSpacing(8);
    auto* errorIcon = new QLabel(errorBox_);
    errorIcon->setPixmap(
        KitIcon::pixmap(QStringLiteral("error_outline"), {}, kCameraInfoErrorRed, 20, devicePixelRatioF()));
    errorIcon->setFixedSize(20, 20);
    errorRow->addWidget(errorIcon, 0, Qt::AlignTop);
    errorText_ = new QLabel(errorBox_);
    errorText_->setObjectName(QStringLiteral("cameraInformationErrorText"));
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setWordWrap(true);
    errorText_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(kCameraInfoErrorRed.name()));
    errorRow->addWidget(errorText_, 1);
    body->addWidget(errorBox_);
    body->addStretch(1);
    column->addWidget(content, 1);

    // Connected only after the widgets are built, since render() uses them without null checks.
    // Developer mode has its own connection because render() reads it apart from the view model.
    connect(viewModel_.get(), &NotifierBase::changed, this, &CameraInformation::render);
    connect(&developerMode_, &NotifierBase::changed, this, &CameraInformation::render);
    // The bootdata button follows the session, which the view model does not carry.
    connect(&viewModel_->camera(), &NotifierBase::changed, this, &CameraInformation::render);
    bindTheme(this, [this](const ThemeColors& colors) {
        titleBar_->setStyleSheet(QStringLiteral("#cameraInformationTitleBar { background: %1; }")
                                     .arg(colors.titleBarColor().name(QColor::HexArgb)));
    });
    render();
}

CameraInformation::~CameraInformation() = default;

// Sets titleBar_, both buttons, the bootdata tooltip and the spinner, so it has to run before the
// theme is bound and before the first render().
QWidget* CameraInformation::buildTitleBar() {
    titleBar_ = new QWidget(this);
    titleBar_->setObjectName(QStringLiteral("cameraInformationTitleBar"));
    titleBar_->setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(titleBar_);
    row->setContentsMargins(16, 6, 10, 6);
    row->setSpacing(6);
    auto* header = cameraInfoText(QStringLiteral("Camera Information"), AppTheme::headerStyle, titleBar_);
    header->setObjectName(QStringLiteral("cameraInformationHeader"));
    row->addWidget(header);

    bootdataButton_ = ButtonFactory::createIconActionButton(QStringLiteral("info_outline"),
                                                            [this] { openBootdataDialog(); },
                                                            {.height = kCameraInfoButtonSize,
                                                             .iconSize = 22,
                                                             .isBackgroundTransparent = true,
                                                             .useIconColorStates = true,
                                                             .width = kCameraInfoButtonSize});
    bootdataButton_->setObjectName(QStringLiteral("cameraInformationBootdataButton"));
    bootdataTooltip_ = cameraInfoActionTooltip(bootdataButton_, QStringLiteral("Header Info"),
                                               QStringLiteral("Open full camera bootdata dialog"));
    bootdataTooltip_->setParent(titleBar_);
    row->addWidget(bootdataTooltip_);
    row->addStretch(1);

    // The holder has no layout, so that the spinner can lie over the button. That is why the
    // children are given their parent and geometry by hand.
    auto* refreshHolder = new QWidget(titleBar_);
    refreshHolder->setFixedSize(kCameraInfoButtonSize, kCameraInfoButtonSize);
    refreshButton_ =
        ButtonFactory::createIconActionButton(QStringLiteral("refresh"), [this] { pressRefresh(); },
                                              {.height = kCameraInfoButtonSize,
                                               .iconSize = 22,
                                               .isBackgroundTransparent = true,
                                               .useIconColorStates = true,
                                               .width = kCameraInfoButtonSize});
    refreshButton_->setObjectName(QStringLiteral("cameraInformationRefreshButton"));
    auto* refreshTooltip =
        cameraInfoActionTooltip(refreshButton_, QStringLiteral("Clear selection and refresh camera list"),
                                QStringLiteral("Clear selection and refresh camera list"));
    refreshTooltip->setParent(refreshHolder);
    refreshTooltip->setGeometry(0, 0, kCameraInfoButtonSize, kCameraInfoButtonSize);
    refreshSpinner_ = new BusySpinner(18, refreshHolder);
    refreshSpinner_->setObjectName(QStringLiteral("cameraInformationRefreshSpinner"));
    // The spinner lies above the button, so mouse events must pass through it for the button and
    // its tooltip to keep getting them. It is centred: (36 - 18) / 2 = 9 on both axes.
    refreshSpinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    refreshSpinner_->setGeometry((kCameraInfoButtonSize - 18) / 2, (kCameraInfoButtonSize - 18) / 2, 18, 18);
    refreshSpinner_->raise();
    row->addWidget(refreshHolder);
    return titleBar_;
}

QWidget* CameraInformation::buildDropdownRow(bool showRouteButton) {
    auto* rowWidget = new QWidget(this);
    rowWidget->setObjectName(QStringLiteral("cameraInformationDropdownRow"));
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Only the fixed measures are set here; render() adds the items, selection, hint and state on
    // top of them. With items of 50, a menu limited to 200 shows at most four before it has to
    // scroll.
    DropdownConfig config;
    config.width = 350;
    config.itemHeight = 50;
    config.maxMenuHeight = 200;
    dropdown_ = new ThemedDropdown(
        config, [this](int index) { chooseCamera(index); }, rowWidget);
    dropdown_->setObjectName(QStringLiteral("cameraInformationDropdown"));
    row->addWidget(dropdown_);
    if (showRouteButton) {
        auto* route = ButtonFactory::createIconActionButton(QStringLiteral("receipt_long"),
                                                            [this] { openRouteConfig(); },
                                                            {.height = 44,
                                                             .iconSize = 24,
                                                             .isBackgroundTransparent = true,
                                                             .useIconColorStates = true,
                                                             .width = 44});
        route->setObjectName(QStringLiteral("cameraInformationRouteConfigButton"));
        route->setAccessibleName(QStringLiteral("Load route config yaml"));
        CustomHoverTooltipParams params;
        params.message = QStringLiteral("Load route config yaml");
        params.child = route;
        params.placement = CustomHoverTooltipPlacement::belowStart;
        auto* tooltip = new CustomHoverTooltip(params, rowWidget);
        tooltip->setObjectName(QStringLiteral("cameraInformationRouteConfigTooltip"));
        row->addWidget(tooltip);
    }
    row->addStretch(1);
    return rowWidget;
}

// The index counts in vm.options, so the item texts given to the dropdown must keep that order. It
// is checked against the options as they are now, which may differ from those the menu was opened
// with: with three options, 0 to 2 pass, while -1 and 3 are ignored.
void CameraInformation::chooseCamera(int index) {
    const CameraInformationViewModel& vm = viewModel();
    if (vm.isDropdownDisabled()) return;
    if (index < 0 || index >= vm.options.size()) return;
    (void)viewModel_->camera().selectCamera(vm.options.at(index).id);
}

void CameraInformation::pressRefresh() {
    // render() also disables the button while busy; the check here uses the state at the moment of
    // the press, so a second refresh does not start on top of a running one.
    if (viewModel().isBusy) return;
    viewModel_->camera().refreshOptions();
}

// Needs a session, the same condition that enables the button in render(). The returned task is
// dropped on purpose of not waiting: the handler returns while the dialog is still open.
void CameraInformation::openBootdataDialog() {
    if (!viewModel_->camera().state().session) return;
    (void)CameraBootdataDialog::show(container_, this);
}

void CameraInformation::openRouteConfig() { (void)RouteConfigDialog::show(container_, this); }

// Works in two parts. The title bar is updated on every call, because developer mode and the
// session are not in the view model and can change while it stays equal. The rest depends on the
// view model alone and is skipped when that has not changed.
void CameraInformation::render() {
    const CameraInformationViewModel& vm = viewModel();
    const bool developer = developerMode_.state();
    const bool hasSession = viewModel_->camera().state().session.has_value();

    bootdataTooltip_->setVisible(developer);
    // Copying the current parameters and changing one flag keeps the icon, size and colours given
    // when the button was built.
    ActionButtonParams bootdata = bootdataButton_->params();
    bootdata.isDisabled = !hasSession;
    bootdataButton_->setParams(bootdata);

    ActionButtonParams refresh = refreshButton_->params();
    refresh.isDisabled = vm.isBusy;
    refreshButton_->setParams(refresh);
    refreshSpinner_->setVisible(vm.isBusy);

    // rendered_ forces the first pass, as the first view model may equal the default shown_ and
    // the dropdown and error box would then never be set up. Title bar updates must stay above
    // this return.
    if (rendered_ && vm == shown_) return;
    // Starts from the dropdown's present configuration, so the width and heights from
    // buildDropdownRow() survive. If only the error message changed, the result compares equal and
    // the dropdown is left alone.
    DropdownConfig config = dropdown_->config();
    config.items = vm.itemTexts();
    config.disabledIndices.clear();
    config.selectedIndex = vm.selectedIndex();
    config.hintText = vm.hintText;
    config.isLoading = vm.isBusy;
    config.isDisabled = !vm.hasOptions();
    if (!(config == dropdown_->config())) dropdown_->setConfig(config);

    // The section is rebuilt only for new details, since a rebuild discards the one on screen with
    // whatever state it holds. A refresh that changes just isBusy therefore leaves it in place.
    if (!rendered_ || vm.details != shown_.details) renderDetails(vm.details);
    errorText_->setText(vm.errorMessage.value_or(QString()));
    errorBox_->setVisible(vm.errorMessage.has_value());
    // Recorded last, because the details comparison above needs the previous view model.
    rendered_ = true;
    shown_ = vm;
}

// Replaces the section: the old one is hidden at once, so the layout stops giving it room, but
// deleted later, as this may run during an event one of its widgets is still handling. Without
// details the slot stays empty and details_ stays null, which the next call relies on.
void CameraInformation::renderDetails(const std::optional<CameraInformationDetailsViewModel>& details) {
    if (details_) {
        details_->hide();
        details_->deleteLater();
        details_ = nullptr;
    }
    if (!details) return;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("cameraInformationDetailsContent"));
    auto* columns = new QHBoxLayout(content);
    columns->setContentsMargins(0, 4, 0, 4);
    columns->setSpacing(16);
    // Equal stretch splits the width evenly between the columns, whatever the length of their
    // values.
    columns->addWidget(cameraInfoColumn(details->leftFields, content, "cameraInformationLeftColumn"), 1);
    columns->addWidget(cameraInfoColumn(details->rightFields, content, "cameraInformationRightColumn"), 1);
    details_ = new ExpandableSection(details->title, content, true, QMargins(8, 0, 8, 8), this);
    details_->setObjectName(QStringLiteral("cameraInformationDetails"));
    detailsSlot_->addWidget(details_);
}

}  // namespace zv
