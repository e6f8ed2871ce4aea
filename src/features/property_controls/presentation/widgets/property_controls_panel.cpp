/*
 * Assembles the camera property panel: expandable sections of property rows, the UVC/ISP toggle
 * and the button that resets the properties. The content, the toggle and the header actions each
 * read the same target notifier from the container and rebuild when it changes. The content hands
 * the target on through setTarget to its sections, which replace their list of rows when it
 * differs from the one they hold. ExposureSection also watches the exposure mode, because the mode
 * decides which rows it has. Sections reduce an unusable target to none and then show disabled
 * rows.
 */
#include "features/property_controls/presentation/widgets/property_controls_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/property_controls/di/property_usecase_providers.h"
#include "features/property_controls/domain/usecases/reset_property_controls_usecase.h"
#include "features/property_controls/presentation/providers/property_control_target_providers.h"
#include "features/property_controls/presentation/providers/property_notifier.h"
#include "features/property_controls/presentation/view_models/property_view_model.h"
#include "features/property_controls/presentation/widgets/property_control.h"
#include "features/property_controls/presentation/widgets/property_control_builders.h"
#include "features/property_controls/presentation/widgets/toggle_button.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/common/expandable_section.h"

namespace zv {

namespace {

constexpr int kControlGap = 12;
constexpr int kSubtitleIndent = 12;
constexpr int kToggleOptionWidth = 85;
constexpr int kToggleFontSize = 12;

bool isMipi(const CameraPropertyControlTarget& t) {
    return t.localTarget && t.localTarget->interfaceType == ZnCameraInterfaceType::mipiCsi2;
}

bool canSwitchMode(const CameraPropertyControlTarget& t) {
    return t.cameraType == CameraType::local && !isMipi(t) && t.capabilities.supportsUvc;
}

// Makes a disconnected camera and no camera compare equal in setTarget, so moving between them
// doesn't rebuild the rows.
std::optional<CameraPropertyControlTarget> usableOrNone(const std::optional<CameraPropertyControlTarget>& t) {
    return isUsablePropertyTarget(t) ? t : std::nullopt;
}

QWidget* makeSubtitle(const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("property_section_subtitle"));
    label->setContentsMargins(kSubtitleIndent, 0, 0, 0);
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.6); font-size: 12px;"));
    return label;
}

// The column of one section: its subtitle, then one entry per item, each followed by a gap.
QWidget* makeControlList(ProviderContainer& container, const PropertySectionConfig& config,
                         const std::optional<CameraPropertyControlTarget>& target, bool withSubtitle) {
    // Neither the list nor its entries get a parent at creation. addWidget gives the entries to
    // the list, and replaceList gives the list to the section, so the caller must not drop the
    // result.
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (withSubtitle && config.subtitle()) column->addWidget(makeSubtitle(*config.subtitle()));
    for (const PropertyItemConfigPtr& item : config.items()) {
        QWidget* entry =
            target ? static_cast<QWidget*>(PropertyControlBuilderFactory::create(container, item, *target))
                   : DisabledControlExtensions::toDisabledControl(container, *item);
        column->addWidget(entry);
        column->addSpacing(kControlGap);
    }
    return list;
}

// current refers to the caller's member, so that member is not left pointing at the deleted list.
// It is null on the first call.
void replaceList(QVBoxLayout* layout, QWidget*& current, QWidget* next) {
    // The new list watches its notifiers before the old one lets them go, so no property reloads.
    layout->addWidget(next);
    if (current) {
        layout->removeWidget(current);
        delete current;
    }
    current = next;
}

// The use case is whole-run and outlives the reset; the actions may not, hence the guard.
QCoro::Task<void> runPropertyReset(QPointer<PropertyControlsHeaderActions> self,
                                   ResetPropertyControlsUseCase* reset, CameraPropertyControlTarget target,
                                   std::function<void()> finished) {
    const QString tag = QStringLiteral("PropertyControlsHeaderActions");
    devLogInfo(QStringLiteral("Resetting properties for ") + target.displayName, tag);
    // The failure is kept as text and handled after the catch: it is logged even when the actions
    // are gone, while the message and finished() need them alive.
    std::optional<QString> failure;
    try {
        auto task = (*reset)(target);
        co_await std::move(task);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (failure) {
        devLogError(QStringLiteral("Property reset operation failed"), tag, failure);
    }
    // The widget can be deleted while the reset is awaited; the QPointer then reads null and
    // nothing below may run.
    if (!self) co_return;
    if (failure) {
        SnackbarService::showError(self, QStringLiteral("Failed to reset: ") + *failure);
    } else {
        SnackbarService::showSuccess(self, QStringLiteral("Properties reset to default"));
    }
    finished();
}

}  // namespace

bool isUsablePropertyTarget(const std::optional<CameraPropertyControlTarget>& target) {
    return target && target->isConnected && target->supportsControls;
}

PropertySection::PropertySection(ProviderContainer& container,
                                 const std::optional<CameraPropertyControlTarget>& target,
                                 const PropertySectionConfig& config, SupportTest isSupported,
                                 QWidget* parent)
    : QWidget(parent),
      container_(container),
      target_(usableOrNone(target)),
      config_(config),
      isSupported_(std::move(isSupported)),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// The target is reduced before it is compared, so a repeated or still unusable one leaves the rows
// alone, along with their notifiers and any input in progress.
void PropertySection::setTarget(std::optional<CameraPropertyControlTarget> target) {
    target = usableOrNone(target);
    if (target == target_ && list_) return;
    target_ = std::move(target);
    rebuild();
}

void PropertySection::rebuild() {
    // An empty isSupported_ means there is no test, and a usable target is enough. A usable target
    // that fails the test still gives disabled rows, such as eHDR on a camera without it.
    enabled_ = target_ && (!isSupported_ || isSupported_(*target_));
    QWidget* next = makeControlList(container_, config_, enabled_ ? target_ : std::nullopt, true);
    next->setObjectName(enabled_ ? QStringLiteral("enabled_property_section")
                                 : QStringLiteral("disabled_property_section"));
    replaceList(layout_, list_, next);
}

ExposureSection::ExposureSection(ProviderContainer& container,
                                 std::optional<CameraPropertyControlTarget> target, QWidget* parent)
    : QWidget(parent), container_(container), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    setTarget(std::move(target));
}

void ExposureSection::setTarget(std::optional<CameraPropertyControlTarget> target) {
    target = usableOrNone(target);
    if (target == target_ && hasLayout_) return;
    target_ = std::move(target);
    // The rows on screen belong to the old target. Without this reset showLayout would return
    // early when both cameras are in the same mode, and the old rows would stay.
    hasLayout_ = false;
    // Holds the old notifier until the new rows are in place, so one that both targets need is not
    // disposed and loaded again.
    std::shared_ptr<PropertyNotifier> previous = std::move(mode_);
    if (target_) {
        mode_ =
            propertyNotifierProvider.watch(container_, PropertyParams{*target_, IspPropertyId::exposureMode});
        connect(mode_.get(), &NotifierBase::changed, this, [this] { rebuild(); });
    }
    rebuild();
    // Another holder may keep the old notifier alive, so dropping the handle would not be enough
    // to stop its signals from reaching rebuild().
    if (previous) disconnect(previous.get(), nullptr, this, nullptr);
}

// Anything other than a loaded, complete property counts as no mode, so during a reload the
// section falls back to disabled rows until the value arrives.
void ExposureSection::rebuild() {
    if (!mode_) {
        showLayout(std::nullopt);
        return;
    }
    const PropertyState& s = mode_->state();
    if (s.isLoaded() && s.property && s.property->isComplete()) {
        showLayout(*s.property->value);
    } else {
        showLayout(std::nullopt);
    }
}

// Returns early when the mode is the same, since the notifier also signals other changes. No mode
// and mode 0 use the same row set but stay distinct in shownMode_: going from nullopt to 0
// replaces disabled rows with live ones, and going from 0 to 1 replaces them with the rows for
// mode 1.
void ExposureSection::showLayout(std::optional<int> mode) {
    if (hasLayout_ && mode == shownMode_) return;
    modeConfig_.emplace(PropertySectionConfigs::ispExposureForMode(mode.value_or(0)));
    QWidget* next = makeControlList(container_, *modeConfig_, mode ? target_ : std::nullopt, false);
    next->setObjectName(mode ? QStringLiteral("enabled_property_section")
                             : QStringLiteral("disabled_property_section"));
    replaceList(layout_, list_, next);
    shownMode_ = mode;
    hasLayout_ = true;
}

PropertyControlsContent::PropertyControlsContent(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      target_(container.read(currentPropertyControlTargetProvider)),
      mode_(container.read(propertyControlModeProvider)),
      stack_(new QStackedLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    connect(&target_, &NotifierBase::changed, this, [this] { rebuild(); });
    connect(&mode_, &NotifierBase::changed, this, [this] { rebuild(); });
    rebuild();
}

QWidget* PropertyControlsContent::shownView() const { return stack_->currentWidget(); }

// Builds the view with the current target and records its sections in sections_ and exposures_,
// through which rebuild() reaches them later. The result has no parent until the caller puts it
// into the stack.
QWidget* PropertyControlsContent::buildView(bool uvc) {
    const std::optional<CameraPropertyControlTarget>& target = target_.state();
    // The workspace column scrolls; the view takes the height of its sections.
    auto* inner = new QWidget;
    inner->setObjectName(uvc ? QStringLiteral("property_controls_uvc")
                             : QStringLiteral("property_controls_isp"));
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bool first = true;
    auto addSection = [&](const QString& title, QWidget* body, bool expanded) {
        if (!first) {
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.12);"));
            column->addWidget(divider);
        }
        first = false;
        auto* section = new ExpandableSection(title, body, expanded);
        column->addWidget(section);
        return section;
    };
    auto plain = [&](const QString& title, const PropertySectionConfig& config) {
        auto* body = new PropertySection(container_, target, config);
        sections_.push_back(body);
        addSection(title, body, true);
    };
    if (uvc) {
        plain(QStringLiteral("White Balance"), PropertySectionConfigs::uvcWhiteBalance());
        plain(QStringLiteral("Exposure"), PropertySectionConfigs::uvcExposure());
        plain(QStringLiteral("Image Adjust"), PropertySectionConfigs::uvcImageAdjust());
        plain(QStringLiteral("Region of Interest"), PropertySectionConfigs::uvcRegionOfInterest());
    } else {
        plain(QStringLiteral("White Balance"), PropertySectionConfigs::ispWhiteBalance());
        // eHDR differs from the plain sections in two ways: its rows need the capability, and it
        // starts collapsed on a camera that lacks it. With no target it starts expanded, showing
        // disabled rows.
        auto* ehdr = new PropertySection(
            container_, target, PropertySectionConfigs::ehdr(),
            [](const CameraPropertyControlTarget& t) { return t.capabilities.supportsEhdr; });
        sections_.push_back(ehdr);
        ehdr_ = addSection(QStringLiteral("eHDR"), ehdr, !target || target->capabilities.supportsEhdr);
        auto* exposure = new ExposureSection(container_, target);
        exposures_.push_back(exposure);
        addSection(QStringLiteral("Exposure"), exposure, true);
        plain(QStringLiteral("Image Adjust"), PropertySectionConfigs::ispImageAdjust());
        plain(QStringLiteral("Region of Interest"), PropertySectionConfigs::ispRegionOfInterest());
    }
    column->addStretch(1);
    return inner;
}

void PropertyControlsContent::rebuild() {
    const std::optional<CameraPropertyControlTarget>& target = target_.state();
    // The target's own mode wins; mode_ decides the view only while there is no target.
    const bool uvc = target ? target->isUvcMode : mode_.state() == ControlMode::uvc;
    // The hidden view's sections get the target too, so switching views doesn't bring up rows of
    // an earlier camera. A view built further down reads the target itself.
    for (PropertySection* s : sections_) s->setTarget(target);
    for (ExposureSection* e : exposures_) e->setTarget(target);
    if (ehdr_) ehdr_->setInitiallyExpanded(!target || target->capabilities.supportsEhdr);
    // Views are built when first needed and then kept, so the raw pointers in sections_ and
    // exposures_ stay valid. Index 0 puts the UVC view ahead of the ISP one, whichever is built
    // first.
    if (uvc && !uvc_) {
        uvc_ = buildView(true);
        stack_->insertWidget(0, uvc_);
    } else if (!uvc && !isp_) {
        isp_ = buildView(false);
        stack_->addWidget(isp_);
    }
    stack_->setCurrentWidget(uvc ? uvc_ : isp_);
}

ControlModeToggleButton::ControlModeToggleButton(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      target_(container.read(currentPropertyControlTargetProvider)),
      mode_(container.read(propertyControlModeProvider)),
      toggle_(new ToggleButton(
          {}, [this](int index) { choose(index); }, this)) {
    toggle_->setObjectName(QStringLiteral("control_mode_toggle"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(toggle_);
    connect(&target_, &NotifierBase::changed, this, [this] { rebuild(); });
    connect(&mode_, &NotifierBase::changed, this, [this] { rebuild(); });
    rebuild();
}

// Without a usable target no option is selected and the toggle is disabled. A bralix target is
// fixed on ISP, and a MIPI one shows ISP whatever mode_ says. A local camera with UVC support and
// mode_ at uvc gets index 0 and may switch.
void ControlModeToggleButton::rebuild() {
    ToggleButtonConfig config;
    config.labels = QStringList{QStringLiteral("UVC"), QStringLiteral("ISP")};
    config.minWidth = kToggleOptionWidth;
    config.fontSize = kToggleFontSize;
    config.isEnabled = false;
    const std::optional<CameraPropertyControlTarget>& target = target_.state();
    if (isUsablePropertyTarget(target)) {
        if (target->cameraType == CameraType::bralix) {
            config.selectedIndex = 1;
        } else {
            config.selectedIndex = isMipi(*target) || mode_.state() == ControlMode::isp ? 1 : 0;
            config.isEnabled = canSwitchMode(*target);
        }
    }
    toggle_->setConfig(std::move(config));
    const QList<ToggleOption*>& options = toggle_->options();
    for (int i = 0; i < options.size(); ++i) {
        options[i]->setObjectName(i == 0 ? QStringLiteral("control_mode_option_UVC")
                                         : QStringLiteral("control_mode_option_ISP"));
    }
}

void ControlModeToggleButton::choose(int index) {
    // Copied, because setMode notifies listeners and target_ could change before the name is
    // logged.
    const std::optional<CameraPropertyControlTarget> target = target_.state();
    if (!target || !canSwitchMode(*target)) return;
    const ControlMode next = index == 1 ? ControlMode::isp : ControlMode::uvc;
    if (next == mode_.state()) return;
    mode_.setMode(next);
    devLogInfo(QStringLiteral("Property control mode switched to ") + controlModeName(next) +
                   QStringLiteral(" for ") + target->displayName,
               QStringLiteral("ControlModeToggleButton"));
}

PropertyControlsHeaderActions::PropertyControlsHeaderActions(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), target_(container.read(currentPropertyControlTargetProvider)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* toggle = new ControlModeToggleButton(container, this);
    toggle->setContentsMargins(0, 2, 0, 0);
    row->addWidget(toggle, 0, Qt::AlignTop);
    ButtonThemedTextOptions options;
    options.width = 64;
    options.height = 30;
    options.fontSize = 11;
    default_ = ButtonFactory::createThemedTextButton({}, QStringLiteral("Default"), options, this);
    default_->setObjectName(QStringLiteral("property_controls_default"));
    row->addWidget(default_, 0, Qt::AlignTop);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    connect(&target_, &NotifierBase::changed, this, [this] { rebuild(); });
    rebuild();
}

// Copies the button's params and changes onPressed alone, so the text and sizes survive. The
// handler depends on resetting_ as well as on the target, which is why each change of that flag
// has to be followed by a call here.
void PropertyControlsHeaderActions::rebuild() {
    ThemedTextButtonParams params = default_->params();
    if (isUsablePropertyTarget(target_.state()) && !resetting_) {
        params.onPressed = [this] { pressDefault(); };
    } else {
        params.onPressed = {};
    }
    default_->setParams(std::move(params));
}

void PropertyControlsHeaderActions::pressDefault() {
    if (resetting_) return;
    const std::optional<CameraPropertyControlTarget> target = target_.state();
    if (!target) {
        SnackbarService::showError(this, QStringLiteral("No camera selected"));
        return;
    }
    // Set before the reset starts: the coroutine begins running inside the call and could even
    // finish there, and setting the flag afterwards would then leave the button without a handler.
    resetting_ = true;
    rebuild();
    QPointer<PropertyControlsHeaderActions> self(this);
    auto finished = [self] {
        if (!self) return;
        self->resetting_ = false;
        self->rebuild();
    };
    // The target is passed by value, so the reset continues for the camera chosen at the press
    // even if the selection changes meanwhile. Dropping the task does not cancel it.
    auto task =
        runPropertyReset(self, &container_.read(resetPropertyControlsUseCaseProvider), *target, finished);
    Q_UNUSED(task);
}

}  // namespace zv
