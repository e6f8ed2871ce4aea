#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "features/simulation/grid/presentation/providers/simulation_slot_fps_notifier.h"
#include "features/simulation/grid/presentation/view_models/camera_info_section_view_model.h"
#include "presentation/theme/theme_colors.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"

class QHBoxLayout;

class QFontMetrics;

namespace zv {

class ProviderContainer;
class SimulationElidedText;
class SimulationInfoColumn;

// The painted box of the frame-rate badge: "<rate> FPS" in the widget's font (its badge's), with a
// warning icon when warned.
class SimulationFpsBadgeBox : public QWidget {
    Q_OBJECT
public:
    explicit SimulationFpsBadgeBox(QWidget* parent = nullptr);

    void setConfig(const SimulationSlotFpsDisplayConfig& config);
    const SimulationSlotFpsDisplayConfig& config() const { return config_; }
    // "29.7 FPS"
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The height of a box whose text is in that font: the same with and without the warning icon,
    // whichever of the text and the icon is taller.
    static int fixedHeight(const QFont& font);
    // The icon's side.
    static int iconSize();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SimulationSlotFpsDisplayConfig config_;
};

// The slot's frame-rate badge: follows the slot's measured rate against its target, with the
// warning message as a hover text below it.
class SimulationFpsBadge : public QWidget {
    Q_OBJECT
public:
    SimulationFpsBadge(ProviderContainer& container, int slotIndex, std::optional<int> targetFps,
                       QWidget* parent = nullptr);

    void setTarget(std::optional<int> targetFps);
    SimulationFpsBadgeBox* box() const { return box_; }
    // Null while there is no warning message.
    CustomHoverTooltip* tooltip() const { return tooltip_; }

protected:
    // A new font (its badge font, or one set on it) gives the badge its height anew.
    void changeEvent(QEvent* event) override;

private:
    void follow();
    void show(const SimulationSlotFpsDisplayConfig& config);

    ProviderContainer& container_;
    int slotIndex_;
    std::optional<int> target_;
    QMetaObject::Connection connection_;
    QHBoxLayout* layout_ = nullptr;
    SimulationFpsBadgeBox* box_ = nullptr;
    QPointer<CustomHoverTooltip> tooltip_;
};

// The white panel below a slot's picture: camera name, configuration, frame-rate badge and, unless
// hidden, the camera's facts in two columns; a wide slot (the 2 x 2 layout) lays each column out as two,
// so that the panel is lower and the picture larger.
class CameraInfoSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 280;
    static constexpr int kMinShownHeight = 125;
    static constexpr int kMinHiddenHeight = 60;
    // From this width on the facts take four columns of two lines.
    static constexpr int kWideWidth = 520;
    static constexpr int kMinShownWideHeight = 88;

    CameraInfoSection(ProviderContainer& container, int slotIndex, CameraInfoSectionViewModel viewModel,
                      const ThemeColors& colors, bool isInfoHidden, QWidget* parent = nullptr);

    // A rebuild in place: the badge keeps following the slot.
    void setInputs(const CameraInfoSectionViewModel& viewModel, const ThemeColors& colors, bool isInfoHidden);

    const CameraInfoSectionViewModel& viewModel() const { return viewModel_; }
    bool isInfoHidden() const { return hidden_; }
    QString titleText() const;
    QString subtitleText() const;
    SimulationFpsBadge* badge() const { return badge_; }
    // The lines each column shows ("Format: YUY2"; a spacer reads " ").
    QStringList firstColumnLines() const;
    QStringList secondColumnLines() const;
    bool areColumnsShown() const;
    bool isWide() const { return wide_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();

    CameraInfoSectionViewModel viewModel_;
    ThemeColors colors_;
    bool hidden_;
    SimulationElidedText* title_ = nullptr;
    SimulationElidedText* subtitle_ = nullptr;
    SimulationFpsBadge* badge_ = nullptr;
    QWidget* columns_ = nullptr;
    SimulationInfoColumn* first_ = nullptr;
    SimulationInfoColumn* second_ = nullptr;
    // The halves of the two columns in a wide panel: first_, firstRest_, second_, secondRest_.
    SimulationInfoColumn* firstRest_ = nullptr;
    SimulationInfoColumn* secondRest_ = nullptr;
    bool wide_ = false;
};

// One line of text shortened in the middle to the width it is given (middleElidedText).
class SimulationElidedText : public QWidget {
    Q_OBJECT
public:
    explicit SimulationElidedText(QWidget* parent = nullptr);
    void setText(const QString& text);
    void setStyle(const QFont& font, const QColor& color);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QFont font_;
    QColor color_;
};

// A column of info lines, scaled down as a whole (keeping its left edge) when a line is wider
// than the column.
class SimulationInfoColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLineSpacing = 4;

    explicit SimulationInfoColumn(QWidget* parent = nullptr);
    void setFields(const QList<CameraInfoFieldViewModel>& fields);
    const QStringList& lines() const { return lines_; }
    // 1 when every line fits.
    double scaleFor(int width) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList lines_;
};

}  // namespace zv
