#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"

namespace zv {

struct DeveloperModeState {
    bool isEnabled = false;
    // Labels of the last keys typed with Ctrl held, upper case, oldest first, at most three.
    QStringList recentKeys;

    bool operator==(const DeveloperModeState&) const = default;
};

// Hidden switch read by features to swap real devices for demonstration fixtures. Never persisted.
class DeveloperModeNotifier : public StateNotifier<DeveloperModeState> {
public:
    static const QStringList enableSequence;  // X, J, Q
    static const QStringList resetSequence;   // Q, R

    explicit DeveloperModeNotifier(QObject* parent = nullptr)
        : StateNotifier<DeveloperModeState>(DeveloperModeState{}, parent) {}

    void processKeyPress(const QString& keyLabel);

    // Whether a key typed after `recentKeys` would carry a sequence on past its first key or
    // complete it. Only such keys are taken from the rest of the application, so a lone Ctrl+X,
    // Ctrl+C or Ctrl+V still reaches the focused field.
    static bool advancesSequence(const QStringList& recentKeys, const QString& keyLabel);

    // The key list `processKeyPress` leaves behind (empty after a match).
    static QStringList keysAfter(const QStringList& recentKeys, const QString& keyLabel);
};

inline const Provider<DeveloperModeNotifier> developerModeProvider{
    [](ProviderContainer&) { return std::make_unique<DeveloperModeNotifier>(); }, "developerModeProvider"};

// Reads the notifier and hands it one key label.
void processDeveloperModeKey(ProviderContainer& container, const QString& keyLabel);

}  // namespace zv
