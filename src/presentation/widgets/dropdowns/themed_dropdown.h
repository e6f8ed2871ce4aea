#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QPointer>
#include <QWidget>

#include "presentation/theme/theme_colors.h"
#include "presentation/widgets/dropdowns/dropdown_config.h"

class QScrollArea;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace zv {

class ThemeBinding;

// One row of the open menu.
class DropdownMenuItem : public QWidget {
    Q_OBJECT
public:
    DropdownMenuItem(int index, const QString& text, bool disabled, bool selected, const QColor& highlight,
                     std::function<void(int)> onChosen, QWidget* parent = nullptr);

    int index() const { return index_; }
    bool isItemDisabled() const { return disabled_; }
    bool isItemSelected() const { return selected_; }
    bool isHovered() const { return hovered_; }
    // The background this item settles on for its state.
    QColor targetBackground() const;
    QColor textColor() const;
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void animateBackground();

    int index_;
    QString text_;
    bool disabled_;
    bool selected_;
    bool hovered_ = false;
    QColor highlight_;
    QColor shown_;
    std::function<void(int)> onChosen_;
    QVariantAnimation* anim_ = nullptr;
};

// The application's one drop-down: a closed field with the choice (or a hint) and an arrow,
// and a menu drawn over the window below it. Reports the chosen index through onChanged.
class ThemedDropdown : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(int index)>;

    explicit ThemedDropdown(DropdownConfig config, OnChanged onChanged = {}, QWidget* parent = nullptr);
    ~ThemedDropdown() override;

    const DropdownConfig& config() const { return config_; }
    // A rebuild with a new config; an open menu closes after the current event when the new
    // config is disabled or loading.
    void setConfig(DropdownConfig config);
    void setOnChanged(OnChanged onChanged) { onChanged_ = std::move(onChanged); }

    bool isMenuOpen() const { return menuOpen_; }
    void toggleDropdown();

    // What the closed field shows.
    QString displayText() const;
    QColor displayTextColor() const;
    QString arrowSvgName() const;
    QColor arrowColor() const;
    qreal controlOpacity() const { return config_.isLoading ? 0.6 : 1.0; }
    bool isSpinnerVisible() const { return config_.isLoading; }
    bool acceptsTaps() const { return !config_.isDisabled && !config_.isLoading; }

    // The open menu (null while closed) and its parts.
    QWidget* menuBox() const;
    QScrollArea* menuScrollArea() const { return scroll_; }
    QList<DropdownMenuItem*> menuItems() const;
    std::optional<int> resolvedMenuWidth() const { return resolvedWidth_; }
    qreal menuOpacity() const;

    static int calculateMenuHeight(const DropdownConfig& config);
    // Width of a closed field that shows text whole, beside its arrow.
    static int fieldWidthFor(const QString& text, std::optional<int> fieldFontSize = std::nullopt);
    static QFont fieldFont(std::optional<int> fieldFontSize);
    static bool isMenuScrollable(const DropdownConfig& config);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openDropdown();
    void dismissDropdown();
    void handleMenuItemSelected(int index);
    void scheduleOverlayClose();
    void applyConfig();
    void onMenuOpened();
    void onMenuClosed();
    void positionMenu();
    const ThemeColors& theme() const;

    DropdownConfig config_;
    OnChanged onChanged_;
    ThemeBinding* binding_ = nullptr;
    bool menuOpen_ = false;
    bool closeScheduled_ = false;
    std::optional<int> resolvedWidth_;
    QPointer<QWidget> overlay_;
    QScrollArea* scroll_ = nullptr;
    QGraphicsOpacityEffect* menuOpacity_ = nullptr;
    QVariantAnimation* openAnim_ = nullptr;
    QVariantAnimation* spinner_ = nullptr;
    qreal spinnerAngle_ = 0;
};

}  // namespace zv
