#pragma once

#include <functional>

#include <QString>
#include <QWidget>

namespace zv {

enum class CameraButtonState { normal, hovered, selected, disabled };

// One camera of the selection grid: a drawn card with the camera's name and device path over its
// lower right part.
class CameraSelectionButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 212;
    static constexpr int kHeight = 150;

    CameraSelectionButton(QString title, QString subtitle, CameraButtonState state,
                          std::function<void()> onPressed, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    const QString& subtitle() const { return subtitle_; }
    CameraButtonState state() const { return state_; }
    // What is drawn now: the given state, pressed and hover taken into account.
    CameraButtonState effectiveState() const;
    // The two lines as the card draws them, shortened in the middle when they do not fit.
    QString shownTitle() const;
    QString shownSubtitle() const;
    // The picture of a state.
    static QString svgNameOf(CameraButtonState state);

    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect titleBox() const;
    QRect subtitleBox() const;

    QString title_;
    QString subtitle_;
    CameraButtonState state_;
    std::function<void()> onPressed_;
    bool isHovered_ = false;
    bool isPressed_ = false;
};

}  // namespace zv
