#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QWidget>

#include "features/cross_feature_camera/domain/entities/camera_property_control_target.h"
#include "features/property_controls/presentation/config/property_item_config.h"

namespace zv {

class BusySpinner;
class PropertyControl;
class PropertyNotifier;
class ProviderContainer;
class RealtimePropertyNotifier;
class TimeUnitNotifier;
struct PropertyControlConfig;

// What a builder shows for its property at the moment.
enum class PropertyControlBuilderView { progress, functional, placeholder };

// Shows one item of a section: follows the notifiers it needs and swaps between a spinner, the
// working control and the greyed placeholder.
class BasePropertyControlBuilder : public QWidget {
    Q_OBJECT
public:
    const CameraPropertyControlTarget& target() const { return target_; }
    const PropertyItemConfig& item() const { return *item_; }
    PropertyControlBuilderView view() const { return view_; }
    // The row on screen; none while the spinner shows.
    PropertyControl* control() const;

protected:
    BasePropertyControlBuilder(ProviderContainer& container, CameraPropertyControlTarget target,
                               PropertyItemConfigPtr item, QWidget* parent);
    // shared: an auto-dispose handle; the notifier lives while some builder (or a write in flight)
    // holds one.
    std::shared_ptr<PropertyNotifier> watchProperty(PropertyIdentifier id);
    void showProgress();
    void showPlaceholder();
    void showFunctional(PropertyControlConfig config);
    // Installs the callbacks of the working row; called once, when it is first built.
    virtual PropertyControl* makeFunctional(PropertyControlConfig config) = 0;
    // Once the working row shows what the camera holds after it refused a value, says why under
    // the row; told keeps the refusal last told for this notifier, so that each is told once.
    void tellRefusal(const PropertyNotifier& notifier, std::optional<QString>& told);

    ProviderContainer& container_;

private:
    void showOnly(QWidget* widget);

    CameraPropertyControlTarget target_;
    PropertyItemConfigPtr item_;
    PropertyControlBuilderView view_ = PropertyControlBuilderView::progress;
    BusySpinner* spinner_ = nullptr;
    PropertyControl* functional_ = nullptr;
    PropertyControl* placeholder_ = nullptr;
};

class SinglePropertyControlBuilder final : public BasePropertyControlBuilder {
    Q_OBJECT
public:
    // Throws StateError for a range-slider or live-pair item.
    SinglePropertyControlBuilder(ProviderContainer& container, CameraPropertyControlTarget target,
                                 PropertyItemConfigPtr item, QWidget* parent = nullptr);

private:
    PropertyControl* makeFunctional(PropertyControlConfig config) override;
    void rebuild();

    std::shared_ptr<PropertyNotifier> notifier_;  // shared: auto-dispose handle
    TimeUnitNotifier* unit_ = nullptr;            // whole-run; only for an exposure-time item
    std::optional<QString> toldRefusal_;
};

class RangePropertyControlBuilder final : public BasePropertyControlBuilder {
    Q_OBJECT
public:
    RangePropertyControlBuilder(ProviderContainer& container, CameraPropertyControlTarget target,
                                std::shared_ptr<const RangeSliderPropertyItemConfig> item,
                                QWidget* parent = nullptr);

private:
    PropertyControl* makeFunctional(PropertyControlConfig config) override;
    void rebuild();

    std::shared_ptr<const RangeSliderPropertyItemConfig> range_;  // shared: immutable item of the tables
    // shared: auto-dispose handles
    std::shared_ptr<PropertyNotifier> mode_;
    std::shared_ptr<PropertyNotifier> min_;
    std::shared_ptr<PropertyNotifier> max_;
    std::optional<QString> toldMinRefusal_;
    std::optional<QString> toldMaxRefusal_;
};

class RealtimePropertyPairControlBuilder final : public BasePropertyControlBuilder {
    Q_OBJECT
public:
    RealtimePropertyPairControlBuilder(ProviderContainer& container, CameraPropertyControlTarget target,
                                       PropertyItemConfigPtr item, QWidget* parent = nullptr);

private:
    PropertyControl* makeFunctional(PropertyControlConfig config) override;
    void rebuild();

    // shared: auto-dispose handles
    std::shared_ptr<RealtimePropertyNotifier> exposure_;
    std::shared_ptr<RealtimePropertyNotifier> gain_;
    TimeUnitNotifier& unit_;  // whole-run
};

struct PropertyControlBuilderFactory {
    static BasePropertyControlBuilder* create(ProviderContainer& container, const PropertyItemConfigPtr& item,
                                              const CameraPropertyControlTarget& target,
                                              QWidget* parent = nullptr);
};

}  // namespace zv
