#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QWidget>

#include "features/branding/domain/entities/logo_mode.h"

class QSvgRenderer;

namespace zv {

// The user's text in the header: white, bold, scaled to the space it is given, right-aligned.
// Drawn as plain text.
class LogoTextView : public QWidget {
    Q_OBJECT
public:
    explicit LogoTextView(QString text, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// The user's SVG in a 260 x 60 box, fitted and turned white.
class LogoSvgView : public QWidget {
    Q_OBJECT
public:
    explicit LogoSvgView(std::shared_ptr<QSvgRenderer> renderer, QWidget* parent = nullptr);
    const std::shared_ptr<QSvgRenderer>& renderer() const { return renderer_; }
    QSize sizeHint() const override { return {260, 60}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // shared: the parse cache hands one renderer to every header showing that file.
    std::shared_ptr<QSvgRenderer> renderer_;
};

// Builds the header logo for a mode. Views are new each call; the parent (or a layout) owns them.
class LogoBuilder {
public:
    static constexpr int kPieceWidth = 260;
    static constexpr int kGap = 16;

    // alignment: Qt::AlignLeft (start) or Qt::AlignRight (end).
    static QWidget* buildLogo(LogoMode mode, const std::optional<QString>& customText,
                              const std::optional<QString>& svgPath, Qt::Alignment alignment = Qt::AlignLeft,
                              QWidget* parent = nullptr);

    static QWidget* buildZantriViewerLogo(QWidget* parent = nullptr);
    static QWidget* buildQbLogo(QWidget* parent = nullptr);
    static QWidget* createDivider(QWidget* parent = nullptr);
    // "Custom Text" when the text is absent or blank.
    static QWidget* buildCustomText(const std::optional<QString>& text, QWidget* parent = nullptr);
    static QWidget* createTextLogo(const QString& text, QWidget* parent = nullptr);
    // The placeholder "No Custom SVG" without a path; for a file that is no usable SVG, its cause
    // ("SVG Not Found", "SVG Over 1 MiB", "SVG Unreadable"), or what stands there instead ("SVG Is a
    // Named Pipe (FIFO)").
    static QWidget* buildCustomSvg(const std::optional<QString>& path, QWidget* parent = nullptr);

private:
    static QWidget* buildDefaultLogo(Qt::Alignment alignment, QWidget* parent);
    static QWidget* buildZantriViewerOnly(Qt::Alignment alignment, QWidget* parent);
    static QWidget* buildCustomSvgLogo(const std::optional<QString>& path, Qt::Alignment alignment,
                                       QWidget* parent);
    static QWidget* buildCustomTextLogo(const std::optional<QString>& text, Qt::Alignment alignment,
                                        QWidget* parent);
    static QWidget* row(QWidget* leading, Qt::Alignment alignment, QWidget* parent);
};

}  // namespace zv
