#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include "presentation/theme/theme_colors.h"

class QHBoxLayout;
class QLabel;

namespace zv {

class ActionButton;

// What a dialog's panel is painted with. Every dialog is light; the start-up camera dialogs, whose
// texts and icons are light grey, sit on the theme's own colour instead.
enum class KitDialogSurface { light, theme };

// The text colour of light dialogs (fields and lists inside them use it too).
inline const QColor kKitDialogInk{0x22, 0x22, 0x22};

// The colours of a dialog on its surface, in the given theme.
struct KitDialogColors {
    QColor background;
    QColor outline;  // the theme's accent
    QColor title;
    QColor text;
    QColor mutedText;
    QColor closeIcon;

    static KitDialogColors of(KitDialogSurface surface, const ThemeColors& theme);
};

// The one frame of the window's dialogs: a panel with rounded corners and an outline in the theme's
// accent colour, its text in the theme's font. A dialog derives from it (or lays its content in
// one) and leaves the painting of its background to it; it follows theme changes by itself.
class KitDialogFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kOutlineWidth = 3.5;
    static constexpr qreal kCornerRadius = 12;
    // Content margins that keep clear of the outline.
    static constexpr int kMarginLeft = 24;
    static constexpr int kMarginTop = 16;
    static constexpr int kMarginRight = 16;
    static constexpr int kMarginBottom = 24;

    explicit KitDialogFrame(QWidget* parent = nullptr, KitDialogSurface surface = KitDialogSurface::light);

    KitDialogSurface surface() const { return surface_; }
    KitDialogColors colors() const;
    // A different outline for one state of a dialog (a confirmation drawn with a thin grey line);
    // none goes back to the accent outline.
    void setOutline(std::optional<QColor> color, qreal width = kOutlineWidth);
    qreal outlineWidth() const { return outlineWidth_; }

    // The dialogs' text font: the theme's family at the given pixel size and weight (100-900).
    static QFont font(int pixelSize, int weight = 400);
    // The frame around widget, or none.
    static const KitDialogFrame* of(const QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KitDialogSurface surface_;
    std::optional<QColor> outlineColor_;
    qreal outlineWidth_ = kOutlineWidth;
};

// A plain-text label in the dialog's colours: the title colour for titles, the text colour
// otherwise. Follows theme changes.
enum class KitDialogTextRole { title, text, muted };
QLabel* kitDialogLabel(const QString& text, KitDialogTextRole role, int pixelSize, int weight,
                       QWidget* frame);
inline QLabel* kitDialogTitle(const QString& text, QWidget* frame, int pixelSize = 22) {
    return kitDialogLabel(text, KitDialogTextRole::title, pixelSize, 700, frame);
}
// The close button of a dialog's title row (close icon in the surface's colour).
ActionButton* kitDialogCloseButton(std::function<void()> onClose, QWidget* frame, int size = 36);
// The close button of the settings dialogs (Customize Logo, About, General, Options): a close icon
// of size 40 in the theme's primary colour on a transparent 44 x 44 button; follows theme changes.
ActionButton* kitDialogPrimaryCloseButton(std::function<void()> onClose, QWidget* frame);
// A title row: the title at the left, the close button at the right. The title is named
// objectPrefix + "Title", the button objectPrefix + "CloseButton".
QHBoxLayout* kitDialogTitleRow(const QString& title, const QString& objectPrefix,
                               std::function<void()> onClose, QWidget* frame,
                               ActionButton** closeButton = nullptr, QLabel** titleLabel = nullptr);

}  // namespace zv
