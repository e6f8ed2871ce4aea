#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace zv {

class ProviderContainer;

// Pass-through wrapper: shows its child unchanged and watches the whole application's keyboard
// for the Ctrl key sequences of developer mode.
class DeveloperModeShortcutListener : public QWidget {
    Q_OBJECT
public:
    DeveloperModeShortcutListener(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);
    ~DeveloperModeShortcutListener() override;

    // The one-character upper-case label of a key, or empty when the key has no such label.
    static QString keyLabel(int qtKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProviderContainer& container_;
    // A key press travels up the parent chain as the same event; it must be counted once.
    const QEvent* lastPress_ = nullptr;
    int lastKey_ = 0;
    // Labels handed on but not yet processed (processing waits for the next frame).
    QStringList pending_;
};

}  // namespace zv
