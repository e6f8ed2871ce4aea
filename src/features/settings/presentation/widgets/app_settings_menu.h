#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

namespace zv {

class ProviderContainer;

// One plain entry of the menu: a white icon, a 16 gap and the label; chosen on release.
class AppSettingsMenuEntry : public QWidget {
    Q_OBJECT
public:
    // glyph: a KitIcon glyph (26 wide); svgName: an SVG asset (19 by 19) used instead when given.
    AppSettingsMenuEntry(const QString& label, const QString& glyph, const QString& svgName,
                         std::function<void()> onChosen, QWidget* parent = nullptr);
    const QString& label() const { return label_; }
    QColor backgroundColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString label_;
    QString glyph_;
    QString svgName_;
    std::function<void()> onChosen_;
    bool hovered_ = false;
    bool pressed_ = false;
};

// What the button knows of its menu.
struct AppSettingsMenuController {
    std::function<void()> open;
    std::function<void()> close;
    std::function<bool()> isOpen;
};

// "App Settings" in the title bar: accent while hovered or while its menu is open.
class AppSettingsButton : public QWidget {
    Q_OBJECT
public:
    explicit AppSettingsButton(AppSettingsMenuController controller, QWidget* parent = nullptr);
    bool isHovered() const { return hovered_; }
    QColor backgroundColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AppSettingsMenuController controller_;
    bool hovered_ = false;
};

// The application settings menu of the title bar. The open menu is drawn inside the window, over
// everything; a press outside it closes it. Its entries follow the selected tab: the workspace's
// panel set-up second on the Settings, Tools and Labs tabs, absent on the Simulation tab.
class AppSettingsMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 230;
    static constexpr int kHeight = 40;

    explicit AppSettingsMenu(ProviderContainer& container, QWidget* parent = nullptr);
    ~AppSettingsMenu() override;

    AppSettingsButton* button() const { return button_; }
    bool isMenuOpen() const { return overlay_ != nullptr; }
    void openMenu();
    void closeMenu();
    // The open menu's box (none while closed) and its entries top to bottom.
    QWidget* menuBox() const;
    QList<QWidget*> entries() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillMenu();
    void placeMenu();
    void choose(const std::function<void()>& action);

    ProviderContainer& container_;
    AppSettingsButton* button_ = nullptr;
    QPointer<QWidget> overlay_;
};

}  // namespace zv
