#pragma once

#include <optional>

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace zv {

enum class SnackBarBehavior { fixed, floating };

struct SnackBarTextStyle {
    std::optional<QFont> font;
    std::optional<QColor> color;
};

// The window-wide messenger: one per top-level window, showing one snack bar at a time along
// the bottom edge; later messages wait their turn.
class SnackbarMessenger : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultDurationMs = 2000;

    // The messenger of the window that holds `context`, created on first use.
    static SnackbarMessenger* of(QWidget* context);

    void show(const QString& message, const QColor& background, SnackBarBehavior behavior,
              const std::optional<SnackBarTextStyle>& textStyle, int durationMs);

    // Text of the snack bar on screen, empty when none is shown.
    QString currentMessage() const;
    // Its colour; invalid when none is shown.
    QColor currentBackground() const;
    int queuedCount() const { return static_cast<int>(queue_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QString message;
        QColor background;
        SnackBarBehavior behavior;
        std::optional<SnackBarTextStyle> textStyle;
        int durationMs;
    };
    explicit SnackbarMessenger(QWidget* window);
    void showNext();
    void place();

    QLabel* label_;
    QTimer* timer_;
    QQueue<Entry> queue_;
    std::optional<Entry> current_;
};

// Short transient feedback at the bottom of the window: red for errors, green for successes, amber
// for warnings (something the user should know that did not stop the action).
class SnackbarService {
public:
    static const QColor errorColor;
    static const QColor successColor;
    static const QColor warningColor;

    static void showError(QWidget* context, const QString& message,
                          std::optional<SnackBarBehavior> behavior = std::nullopt,
                          const std::optional<SnackBarTextStyle>& textStyle = std::nullopt,
                          int durationMs = SnackbarMessenger::kDefaultDurationMs);
    static void showSuccess(QWidget* context, const QString& message,
                            std::optional<SnackBarBehavior> behavior = std::nullopt,
                            const std::optional<SnackBarTextStyle>& textStyle = std::nullopt,
                            int durationMs = SnackbarMessenger::kDefaultDurationMs);
    static void showWarning(QWidget* context, const QString& message,
                            std::optional<SnackBarBehavior> behavior = std::nullopt,
                            const std::optional<SnackBarTextStyle>& textStyle = std::nullopt,
                            int durationMs = SnackbarMessenger::kDefaultDurationMs);
};

}  // namespace zv
