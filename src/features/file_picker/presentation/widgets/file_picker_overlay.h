#pragma once

#include <QPointer>
#include <QWidget>

namespace zv {

// Hosts one modal panel over a window: a dimming scrim that covers the whole window, keeps the
// pointer away from what lies beneath and asks to dismiss on a press outside the panel (or when
// it is a window of its own and gets closed).
class FilePickerOverlay : public QWidget {
    Q_OBJECT
public:
    // Without a host window the overlay becomes a window of its own.
    explicit FilePickerOverlay(QWidget* hostWindow);
    void setPanel(QWidget* panel);
    QWidget* panel() const { return panel_; }

signals:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void centrePanel();

    QPointer<QWidget> host_;
    QWidget* panel_ = nullptr;
};

}  // namespace zv
