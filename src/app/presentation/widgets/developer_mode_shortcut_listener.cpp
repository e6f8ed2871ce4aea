/*
 * Filters every event that reaches the application object and turns Ctrl plus a printable key into
 * a label for the developer-mode notifier. Whether the press is swallowed must be answered at
 * once, but the notifier takes the label later, from a zero timer. The filter therefore replays
 * the labels still queued in pending_ on top of the notifier's recent keys before it decides.
 */
#include "app/presentation/widgets/developer_mode_shortcut_listener.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/providers/developer_mode_provider.h"
#include "core/utils/app_logger.h"

namespace zv {

DeveloperModeShortcutListener::DeveloperModeShortcutListener(ProviderContainer& container, QWidget* child,
                                                             QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("developer-mode-shortcut-listener"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) layout->addWidget(child);
    qApp->installEventFilter(this);
}

DeveloperModeShortcutListener::~DeveloperModeShortcutListener() {
    if (qApp) qApp->removeEventFilter(this);
}

QString DeveloperModeShortcutListener::keyLabel(int qtKey) {
    // Printable ASCII and Latin-1 keys carry their character as key code (letters upper case).
    const bool printable = (qtKey > 0x20 && qtKey < 0x7f) || (qtKey >= 0xa1 && qtKey <= 0xff);
    // Qt::Key_X is 0x58 and gives "X"; space (0x20) and the Ctrl key itself lie outside both
    // ranges and give an empty label.
    if (!printable) return {};
    return QString(QChar(qtKey)).toUpper();
}

bool DeveloperModeShortcutListener::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        // Forgetting the press lets the same key count again when its next event reuses the
        // address.
        lastPress_ = nullptr;
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Events may reuse an address (a held Ctrl and the letter after it), so the key decides too.
    if (event == lastPress_ && key->key() == lastKey_) return false;
    lastPress_ = event;
    lastKey_ = key->key();

    if (key->isAutoRepeat()) return false;
    if (!(key->modifiers() & Qt::ControlModifier)) return false;
    const QString label = keyLabel(key->key());
    if (label.isEmpty()) return false;

    QStringList keys = container_.read(developerModeProvider).state().recentKeys;
    // With recentKeys [X] and J still pending, the replay gives [X, J], so a following Q is seen
    // to complete the sequence.
    for (const auto& p : pending_) keys = DeveloperModeNotifier::keysAfter(keys, p);
    const bool consume = DeveloperModeNotifier::advancesSequence(keys, label);

    pending_.append(label);
    QPointer<DeveloperModeShortcutListener> self(this);
    QTimer::singleShot(0, this, [self, label] {
        if (!self) return;
        // The label leaves pending_ before the notifier takes it, so no key is counted in both
        // lists.
        self->pending_.removeFirst();
        processDeveloperModeKey(self->container_, label);
    });
    devLogInfo(QStringLiteral("Ctrl+") + label + QStringLiteral(" pressed for developer mode"),
               QStringLiteral("DeveloperModeShortcut"));
    return consume;
}

}  // namespace zv
