#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QWidget>

#include "features/cross_feature_camera/domain/entities/camera_property_control_target.h"
#include "features/property_controls/domain/entities/control_mode.h"
#include "features/property_controls/presentation/config/property_section_config.h"

class QStackedLayout;
class QVBoxLayout;

namespace zv {

class CurrentPropertyControlTargetNotifier;
class ExpandableSection;
class PropertyControlModeNotifier;
class PropertyNotifier;
class ProviderContainer;
class ThemedTextButton;
class ToggleButton;

// Present, connected and able to take property commands.
bool isUsablePropertyTarget(const std::optional<CameraPropertyControlTarget>& target);

// The body of one section: its working controls for a usable target that passes the support test,
// else the greyed placeholders. A new target builds a new list.
class PropertySection : public QWidget {
    Q_OBJECT
public:
    using SupportTest = std::function<bool(const CameraPropertyControlTarget&)>;

    PropertySection(ProviderContainer& container, const std::optional<CameraPropertyControlTarget>& target,
                    const PropertySectionConfig& config, SupportTest isSupported = {},
                    QWidget* parent = nullptr);

    void setTarget(std::optional<CameraPropertyControlTarget> target);
    bool isEnabledList() const { return enabled_; }
    QWidget* list() const { return list_; }

private:
    void rebuild();

    ProviderContainer& container_;
    std::optional<CameraPropertyControlTarget> target_;
    const PropertySectionConfig& config_;
    SupportTest isSupported_;
    QVBoxLayout* layout_;
    QWidget* list_ = nullptr;
    bool enabled_ = false;
};

// The ISP exposure section, whose controls follow the exposure mode.
class ExposureSection : public QWidget {
    Q_OBJECT
public:
    ExposureSection(ProviderContainer& container, std::optional<CameraPropertyControlTarget> target,
                    QWidget* parent = nullptr);

    void setTarget(std::optional<CameraPropertyControlTarget> target);
    // The mode whose layout is shown; none for the greyed manual layout.
    std::optional<int> shownMode() const { return shownMode_; }
    QWidget* list() const { return list_; }

private:
    void rebuild();
    void showLayout(std::optional<int> mode);

    ProviderContainer& container_;
    std::optional<CameraPropertyControlTarget> target_;
    std::shared_ptr<PropertyNotifier> mode_;  // shared: auto-dispose handle
    QVBoxLayout* layout_;
    QWidget* list_ = nullptr;
    std::optional<int> shownMode_;
    bool hasLayout_ = false;
    std::optional<PropertySectionConfig> modeConfig_;
};

// The panel body: the UVC and the ISP view, each built the first time it is chosen and kept.
class PropertyControlsContent : public QWidget {
    Q_OBJECT
public:
    explicit PropertyControlsContent(ProviderContainer& container, QWidget* parent = nullptr);

    QWidget* uvcView() const { return uvc_; }
    QWidget* ispView() const { return isp_; }
    QWidget* shownView() const;

private:
    struct View;
    void rebuild();
    QWidget* buildView(bool uvc);

    ProviderContainer& container_;
    CurrentPropertyControlTargetNotifier& target_;
    PropertyControlModeNotifier& mode_;
    QStackedLayout* stack_;
    QWidget* uvc_ = nullptr;
    QWidget* isp_ = nullptr;
    std::vector<PropertySection*> sections_;
    std::vector<ExposureSection*> exposures_;
    ExpandableSection* ehdr_ = nullptr;
};

// The UVC/ISP choice of the panel's title row.
class ControlModeToggleButton : public QWidget {
    Q_OBJECT
public:
    explicit ControlModeToggleButton(ProviderContainer& container, QWidget* parent = nullptr);
    ToggleButton* toggle() const { return toggle_; }
    // As a tap on option index.
    void choose(int index);

private:
    void rebuild();

    CurrentPropertyControlTargetNotifier& target_;
    PropertyControlModeNotifier& mode_;
    ToggleButton* toggle_;
};

// The panel's title-row actions: the mode toggle and "Default".
class PropertyControlsHeaderActions : public QWidget {
    Q_OBJECT
public:
    explicit PropertyControlsHeaderActions(ProviderContainer& container, QWidget* parent = nullptr);
    ThemedTextButton* defaultButton() const { return default_; }
    bool isResetting() const { return resetting_; }
    // As a press on "Default".
    void pressDefault();

private:
    void rebuild();

    ProviderContainer& container_;
    CurrentPropertyControlTargetNotifier& target_;
    ThemedTextButton* default_;
    bool resetting_ = false;
};

}  // namespace zv
