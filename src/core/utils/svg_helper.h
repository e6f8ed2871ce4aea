#pragma once

#include <memory>
#include <optional>

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QSvgRenderer;

namespace zv {

// Draws one SVG asset fitted inside its box (contain, centred), optionally tinted; a broken-image
// icon when the asset could not be loaded.
class SvgIconView : public QWidget {
    Q_OBJECT
public:
    SvgIconView(std::shared_ptr<QSvgRenderer> renderer, std::optional<QColor> color, std::optional<int> width,
                std::optional<int> height, QWidget* parent = nullptr);

    // Shared by all uncoloured views of one asset and size.
    const std::shared_ptr<QSvgRenderer>& renderer() const { return renderer_; }
    bool isBroken() const;
    std::optional<QColor> color() const { return color_; }
    QSize sizeHint() const override;
    // What the view paints, at the given size.
    QImage render(QSize size) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<QSvgRenderer> renderer_;  // shared: with the picture cache and other views
    std::optional<QColor> color_;
    std::optional<int> width_;
    std::optional<int> height_;
};

class SvgHelper {
public:
    // "assets/svg/<name>.svg", resolved below the bundle.
    static QString assetPath(const QString& name);
    // "<asset path>_<width>_<height>_contain"; an absent size reads "null".
    static QString cacheKey(const QString& assetPath, std::optional<int> width, std::optional<int> height);

    // A new view of the icon. Uncoloured pictures are parsed once per cache key and shared;
    // tinted ones are built anew each call. The cache lives for the run.
    static SvgIconView* loadSvg(const QString& name, std::optional<QColor> color = std::nullopt,
                                std::optional<int> width = std::nullopt,
                                std::optional<int> height = std::nullopt, QWidget* parent = nullptr);
    // The same picture as a pixmap, for icons of buttons and menus.
    static QPixmap renderSvg(const QString& name, std::optional<QColor> color, QSize size);

    // A 260 x 60 box (default background red at 30 % opacity) with the message in white, 12 pt
    // medium, at most two lines with an ellipsis.
    static QWidget* createSvgErrorPlaceholder(const QString& message,
                                              std::optional<QColor> backgroundColor = std::nullopt,
                                              QWidget* parent = nullptr);

    static int cachedPictureCount();
};

}  // namespace zv
