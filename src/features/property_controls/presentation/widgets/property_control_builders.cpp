/*
 * Builds the row widget for one camera property item and keeps it in step with its notifiers.
 * PropertyControlBuilderFactory picks the builder by item kind; the builder's constructor takes
 * its notifiers, connects their changed signal to rebuild() and then calls rebuild() once itself.
 * Each rebuild() reads the notifier states and shows a spinner, a placeholder or the working row,
 * which are created on first use and reused later. Values travel the other way: callbacks
 * installed by makeFunctional start coroutines that write them. Notifiers have to be assigned
 * before the first rebuild(), because makeFunctional captures them.
 */
#include "features/property_controls/presentation/widgets/property_control_builders.h"

#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/file_picker/presentation/widgets/busy_spinner.h"
#include "features/property_controls/di/property_usecase_providers.h"
#include "features/property_controls/domain/usecases/set_isp_exposure_mode_usecase.h"
#include "features/property_controls/domain/usecases/set_isp_white_balance_mode_usecase.h"
#include "features/property_controls/domain/usecases/set_uvc_exposure_mode_usecase.h"
#include "features/property_controls/domain/usecases/set_uvc_white_balance_mode_usecase.h"
#include "features/property_controls/presentation/providers/property_notifier.h"
#include "features/property_controls/presentation/providers/realtime_property_notifier.h"
#include "features/property_controls/presentation/providers/time_unit_notifier.h"
#include "features/property_controls/presentation/view_models/property_view_model.h"
#include "features/property_controls/presentation/widgets/property_control.h"

namespace zv {

namespace {

constexpr int kBuilderSpinnerDiameter = 16;

const QString& singleBuilderTag() {
    static const QString tag = QStringLiteral("SinglePropertyControlBuilder");
    return tag;
}

// One reported value: a mode change goes through its use case (whole-run, it outlives the call),
// anything else is written as is; the call holds the notifier's handle until it ends.
QCoro::Task<void> routePropertyValue(SetIspWhiteBalanceModeUseCase* ispWhiteBalance,
                                     SetIspExposureModeUseCase* ispExposure,
                                     SetUvcWhiteBalanceModeUseCase* uvcWhiteBalance,
                                     SetUvcExposureModeUseCase* uvcExposure,
                                     std::shared_ptr<PropertyNotifier> notifier, PropertyIdentifier id,
                                     int value, CameraPropertyControlTarget target) {
    // An ISP and a UVC white balance mode take different branches, each with its own use case. An
    // id that matches none of the four modes falls through to setValue.
    if (id == PropertyIdentifier(IspPropertyId::whiteBalanceMode)) {
        devLogInfo(QStringLiteral("Handling white balance mode change to ") + QString::number(value),
                   singleBuilderTag());
        auto task = (*ispWhiteBalance)(value, target);
        co_await std::move(task);
    } else if (id == PropertyIdentifier(IspPropertyId::exposureMode)) {
        devLogInfo(QStringLiteral("Handling exposure mode switch"), singleBuilderTag());
        auto task = (*ispExposure)(value, target);
        co_await std::move(task);
    } else if (id == PropertyIdentifier(UvcPropertyId::whiteBalanceMode)) {
        devLogInfo(QStringLiteral("Handling UVC mode change to ") + QString::number(value),
                   singleBuilderTag());
        auto task = (*uvcWhiteBalance)(value, target);
        co_await std::move(task);
    } else if (id == PropertyIdentifier(UvcPropertyId::exposureMode)) {
        devLogInfo(QStringLiteral("Handling UVC exposure mode change to ") + QString::number(value),
                   singleBuilderTag());
        auto task = (*uvcExposure)(value, target);
        co_await std::move(task);
    } else {
        auto task = notifier->setValue(value);
        co_await std::move(task);
    }
}

// The write holds the notifier's handle until it ends.
QCoro::Task<void> writeRangeEnd(std::shared_ptr<PropertyNotifier> notifier, int value) {
    auto task = notifier->setValue(value);
    co_await std::move(task);
}

bool loadedComplete(const PropertyNotifier& n) {
    return n.state().isLoaded() && n.state().property && n.state().property->isComplete();
}

}  // namespace

BasePropertyControlBuilder::BasePropertyControlBuilder(ProviderContainer& container,
                                                       CameraPropertyControlTarget target,
                                                       PropertyItemConfigPtr item, QWidget* parent)
    : QWidget(parent), container_(container), target_(std::move(target)), item_(std::move(item)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

PropertyControl* BasePropertyControlBuilder::control() const {
    switch (view_) {
        case PropertyControlBuilderView::functional:
            return functional_;
        case PropertyControlBuilderView::placeholder:
            return placeholder_;
        case PropertyControlBuilderView::progress:
            break;
    }
    return nullptr;
}

std::shared_ptr<PropertyNotifier> BasePropertyControlBuilder::watchProperty(PropertyIdentifier id) {
    return propertyNotifierProvider.watch(container_, PropertyParams{target_, id});
}

// Hides the other widgets before showing the requested one, so two rows don't share the layout.
// Widgets not created yet are null and skipped, but the argument itself must not be null.
void BasePropertyControlBuilder::showOnly(QWidget* widget) {
    for (QWidget* w : {static_cast<QWidget*>(spinner_), static_cast<QWidget*>(functional_),
                       static_cast<QWidget*>(placeholder_)}) {
        if (w && w != widget) w->hide();
    }
    widget->show();
}

void BasePropertyControlBuilder::showProgress() {
    if (!spinner_) {
        spinner_ = new BusySpinner(kBuilderSpinnerDiameter, this);
        layout()->addWidget(spinner_);
        static_cast<QVBoxLayout*>(layout())->setAlignment(spinner_, Qt::AlignLeft);
    }
    view_ = PropertyControlBuilderView::progress;
    showOnly(spinner_);
}

void BasePropertyControlBuilder::showPlaceholder() {
    if (!placeholder_) {
        placeholder_ = DisabledControlExtensions::toDisabledControl(container_, *item_, this);
        layout()->addWidget(placeholder_);
    }
    view_ = PropertyControlBuilderView::placeholder;
    showOnly(placeholder_);
}

// The first call installs the callbacks through makeFunctional; later calls pass a new config and
// leave the callbacks as they were. What those capture must therefore stay right for the builder's
// whole life, as the target and the notifier handles do.
void BasePropertyControlBuilder::showFunctional(PropertyControlConfig config) {
    if (!functional_) {
        functional_ = makeFunctional(std::move(config));
        layout()->addWidget(functional_);
    } else {
        functional_->setConfig(std::move(config));
    }
    view_ = PropertyControlBuilderView::functional;
    showOnly(functional_);
}

// Compares notes because rebuild() also runs for changes unrelated to a refusal. With note A the
// first call shows it and further calls with A return early; once the refusal is cleared, told
// becomes empty and a later A is shown again. Equal notes with no cleared state between them count
// as one.
void BasePropertyControlBuilder::tellRefusal(const PropertyNotifier& notifier, std::optional<QString>& told) {
    const std::optional<PropertyRefusal>& refusal = notifier.state().refusal;
    const std::optional<QString> now = refusal ? std::optional(refusal->note) : std::nullopt;
    if (now == told) return;
    told = now;
    if (now && view_ == PropertyControlBuilderView::functional) functional_->showRefusal(*now);
}

SinglePropertyControlBuilder::SinglePropertyControlBuilder(ProviderContainer& container,
                                                           CameraPropertyControlTarget target,
                                                           PropertyItemConfigPtr item, QWidget* parent)
    : BasePropertyControlBuilder(container, std::move(target), std::move(item), parent) {
    // The parameter item has been moved into the base and hides the accessor of the same name,
    // hence this->item().
    if (this->item().kind() == PropertyItemConfig::Kind::rangeSlider) {
        throw StateError(QStringLiteral(
            "RangeSliderPropertyItemConfig should not be handled by SinglePropertyControlBuilder"));
    }
    if (this->item().kind() == PropertyItemConfig::Kind::realtimePair) {
        throw StateError(QStringLiteral(
            "RealtimePropertyItemConfig should not be handled by SinglePropertyControlBuilder"));
    }
    notifier_ = watchProperty(this->item().propertyId());
    // With this as the context object, Qt drops the connection when the builder is destroyed. The
    // notifier can live longer, held by a write in flight.
    connect(notifier_.get(), &NotifierBase::changed, this, [this] { rebuild(); });
    if (this->item().kind() == PropertyItemConfig::Kind::unitAdjust) {
        unit_ = &container.read(timeUnitNotifierProvider, this->item().propertyId().toString());
        connect(unit_, &NotifierBase::changed, this, [this] { rebuild(); });
    }
    // The notifier may already be loaded through another holder, and then no changed signal would
    // come to fill the row. Calling the virtual makeFunctional from here works because the class
    // is final and its base is already constructed.
    rebuild();
}

void SinglePropertyControlBuilder::rebuild() {
    const PropertyState& state = notifier_->state();
    if (state.isLoading()) {
        showProgress();
        return;
    }
    if (!loadedComplete(*notifier_)) {
        showPlaceholder();
        return;
    }
    const PropertyViewModel vm(*state.property);
    using Kind = PropertyItemConfig::Kind;
    switch (item().kind()) {
        case Kind::unitAdjust: {
            // Milliseconds pass 3 and 1000, otherwise no first value and 1. Three decimals are
            // enough to write a whole number of microseconds in milliseconds: 12345 microseconds
            // are 12.345 milliseconds.
            const bool ms = unit_->state() == TimeUnit::milliseconds;
            showFunctional(
                vm.toUnitAdjustPropertyConfig(ms ? std::optional<int>(3) : std::nullopt, ms ? 1000 : 1));
            break;
        }
        case Kind::dropdown:
            showFunctional(vm.toDropdownPropertyConfig(
                static_cast<const DropdownPropertyItemConfig&>(item()).options()));
            break;
        case Kind::slider:
            showFunctional(vm.toSliderPropertyConfig(
                static_cast<const SliderPropertyItemConfig&>(item()).showRangeLabels()));
            break;
        case Kind::switchControl:
            showFunctional(vm.toSwitchPropertyConfig(static_cast<const SwitchPropertyItemConfig&>(item())));
            break;
        case Kind::toggle: {
            const auto& toggle = static_cast<const TogglePropertyItemConfig&>(item());
            showFunctional(vm.toTogglePropertyConfig(toggle.options(), toggle.isModeSelection()));
            break;
        }
        // The constructor has already thrown for these two kinds. Naming them instead of writing a
        // default lets the compiler warn when a new kind has no case.
        case Kind::rangeSlider:
        case Kind::realtimePair:
            break;
    }
    tellRefusal(*notifier_, toldRefusal_);
}

// The callback captures the container pointer, notifier handle, id and target, but not the
// builder, so a write it has started doesn't depend on the builder staying alive.
PropertyControl* SinglePropertyControlBuilder::makeFunctional(PropertyControlConfig config) {
    auto onValue = [c = &container_, notifier = notifier_, id = item().propertyId(),
                    target = target()](int value) {
        // Not awaited: every reported value becomes one call of its own.
        auto task = routePropertyValue(
            &c->read(setWhiteBalanceModeUseCaseProvider), &c->read(setExposureManualUseCaseProvider),
            &c->read(setUvcWhiteBalanceModeUseCaseProvider), &c->read(setUvcExposureModeUseCaseProvider),
            notifier, id, value, target);
        // A QCoro task starts at once and its coroutine runs on when the Task object is dropped,
        // so leaving this scope does not cancel the write.
        Q_UNUSED(task);
    };
    return new PropertyControl(container_, std::move(config), onValue, {}, makeQtControlTimer, this);
}

RangePropertyControlBuilder::RangePropertyControlBuilder(
    ProviderContainer& container, CameraPropertyControlTarget target,
    std::shared_ptr<const RangeSliderPropertyItemConfig> item, QWidget* parent)
    : BasePropertyControlBuilder(container, std::move(target), item, parent), range_(std::move(item)) {
    // Bases are initialised before members, so item was copied into the base first and then moved
    // into range_. From here on range_ gives the three ids without a cast.
    mode_ = watchProperty(range_->propertyId());
    min_ = watchProperty(range_->pair().min);
    max_ = watchProperty(range_->pair().max);
    for (const auto& n : {mode_, min_, max_})
        connect(n.get(), &NotifierBase::changed, this, [this] { rebuild(); });
    rebuild();
}

void RangePropertyControlBuilder::rebuild() {
    if (!mode_->state().isLoaded() || !min_->state().isLoaded() || !max_->state().isLoaded()) {
        showPlaceholder();
        return;
    }
    // Has to come before the lines below, which dereference the property of all three notifiers.
    if (!loadedComplete(*mode_) || !loadedComplete(*min_) || !loadedComplete(*max_)) {
        showProgress();
        return;
    }
    // The range row works in one mode value alone. As mode_ is watched too, leaving that mode
    // brings the placeholder and returning to it brings the row back.
    if (mode_->state().property->value != range_->activeModeValue()) {
        showPlaceholder();
        return;
    }
    showFunctional(
        RangeSliderConfigFactory::create(range_->label(), *min_->state().property, *max_->state().property));
    // Each end has its own told text, so a repeated note from min_ doesn't hide a new one from
    // max_.
    tellRefusal(*min_, toldMinRefusal_);
    tellRefusal(*max_, toldMaxRefusal_);
}

PropertyControl* RangePropertyControlBuilder::makeFunctional(PropertyControlConfig config) {
    // The min id selects min_ and any other id selects max_. The int callback below is empty
    // because both ends report through onRange.
    auto onRange = [min = min_, max = max_](PropertyIdentifier id, int value) {
        auto task = writeRangeEnd(id == min->propertyId() ? min : max, value);
        Q_UNUSED(task);
    };
    return new PropertyControl(
        container_, std::move(config), [](int) {}, onRange, makeQtControlTimer, this);
}

RealtimePropertyPairControlBuilder::RealtimePropertyPairControlBuilder(ProviderContainer& container,
                                                                       CameraPropertyControlTarget target,
                                                                       PropertyItemConfigPtr item,
                                                                       QWidget* parent)
    : BasePropertyControlBuilder(container, std::move(target), std::move(item), parent),
      unit_(container.read(timeUnitNotifierProvider,
                           PropertyIdentifier(RealtimePropertyId::currentExposureTime).toString())) {
    exposure_ = realtimePropertyNotifierProvider.watch(
        container, RealtimePropertyParams{this->target(), RealtimePropertyId::currentExposureTime});
    gain_ = realtimePropertyNotifierProvider.watch(
        container, RealtimePropertyParams{this->target(), RealtimePropertyId::currentGain});
    for (NotifierBase* n : {static_cast<NotifierBase*>(exposure_.get()),
                            static_cast<NotifierBase*>(gain_.get()), static_cast<NotifierBase*>(&unit_)}) {
        connect(n, &NotifierBase::changed, this, [this] { rebuild(); });
    }
    rebuild();
}

// This row never switches to the spinner or the placeholder, since loading and errors are
// expressed in the config. With exposure still loading and gain loaded at 64, exposureValue is
// empty, gainValue is 64, isDimmed is true and errorMessage stays unset.
void RealtimePropertyPairControlBuilder::rebuild() {
    using K = RealtimePropertyState::Kind;
    const RealtimePropertyState& e = exposure_->state();
    const RealtimePropertyState& g = gain_->state();
    RealtimePropertyConfig live;
    live.exposureValue = e.kind == K::loaded ? e.value : std::nullopt;
    live.gainValue = g.kind == K::loaded ? g.value : std::nullopt;
    live.unit = unit_.state();
    // There is one message for the pair: exposure's error wins when both have failed, and gain's
    // appears once exposure has recovered.
    if (e.kind == K::error) {
        live.errorMessage = e.message;
    } else if (g.kind == K::error) {
        live.errorMessage = g.message;
    }
    // Must be the string the constructor used to read unit_, otherwise the row would name a
    // different unit notifier from the one that triggers rebuild().
    live.unitKey = PropertyIdentifier(RealtimePropertyId::currentExposureTime).toString();
    PropertyControlConfig config;
    config.displayName = item().displayName();
    config.isDimmed = e.kind == K::loading || g.kind == K::loading;
    config.isLabelDisabled = e.kind == K::error || g.kind == K::error;
    config.labelWidth = 75;
    config.kind = live;
    showFunctional(std::move(config));
}

PropertyControl* RealtimePropertyPairControlBuilder::makeFunctional(PropertyControlConfig config) {
    return new PropertyControl(
        container_, std::move(config), [](int) {}, {}, makeQtControlTimer, this);
}

// The pointer cast relies on kind() matching the item's real class. Both named kinds need their
// own case, because SinglePropertyControlBuilder throws for them. The parent owns the result; with
// a null parent the caller does.
BasePropertyControlBuilder* PropertyControlBuilderFactory::create(ProviderContainer& container,
                                                                  const PropertyItemConfigPtr& item,
                                                                  const CameraPropertyControlTarget& target,
                                                                  QWidget* parent) {
    switch (item->kind()) {
        case PropertyItemConfig::Kind::rangeSlider:
            return new RangePropertyControlBuilder(
                container, target, std::static_pointer_cast<const RangeSliderPropertyItemConfig>(item),
                parent);
        case PropertyItemConfig::Kind::realtimePair:
            return new RealtimePropertyPairControlBuilder(container, target, item, parent);
        default:
            return new SinglePropertyControlBuilder(container, target, item, parent);
    }
}

}  // namespace zv
