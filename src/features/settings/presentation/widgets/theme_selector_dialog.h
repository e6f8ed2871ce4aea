#pragma once

#include <QWidget>

#include <qcoro/qcorofwd.h>

#include "presentation/theme/theme_colors.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

namespace zv {

class ThemeProvider;

// One predefined theme: its swatch, name, primary colour and a check mark while it is current.
class ThemeCard : public QWidget {
    Q_OBJECT
public:
    ThemeCard(ThemeColors theme, QWidget* parent = nullptr);
    const ThemeColors& theme() const { return theme_; }
    bool isCurrent() const;
    // "Primary: #003A66".
    static QString primaryText(const ThemeColors& theme);
    QSize sizeHint() const override { return {363, 64}; }

signals:
    void chosen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ThemeColors theme_;
};

// The colour theme selector: a tap applies and stores a theme at once; OK closes. A press outside
// closes it too.
class ThemeSelectorDialog : public KitDialogFrame {
    Q_OBJECT
public:
    explicit ThemeSelectorDialog(ThemeProvider& themes, QWidget* parent = nullptr);
    static QCoro::Task<void> show(QWidget* context);

    QList<ThemeCard*> cards() const;
    void choose(const ThemeColors& theme);

private:
    ThemeProvider& themes_;
};

}  // namespace zv
