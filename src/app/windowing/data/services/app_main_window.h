#pragma once

#include <QPointer>
#include <QWidget>

namespace zv {

// The application's one top-level window. Start-up creates it before the window controller is
// initialised and later puts the root view into it.
class AppMainWindow : public QWidget {
    Q_OBJECT
public:
    explicit AppMainWindow(QWidget* parent = nullptr);
    ~AppMainWindow() override;

    // The window of this run, or null when none exists.
    static AppMainWindow* instance();

    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    // While set, a close request from the window system is reported instead of closing.
    void setPreventClose(bool prevent) { preventClose_ = prevent; }
    bool preventClose() const { return preventClose_; }

signals:
    void moved();
    void resized();
    void minimizedChanged(bool minimized);
    void maximizedChanged(bool maximized);
    void focusChanged(bool focused);
    void closeRequested();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QWidget> content_;
    bool preventClose_ = false;
};

}  // namespace zv
