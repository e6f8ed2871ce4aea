/*
 * Keeps the last Ctrl-typed labels and switches developer mode on or off when they end in one of
 * two sequences. processKeyPress changes the state, while advancesSequence and keysAfter work out
 * the same steps on a given list without touching it. The keyboard listener predicts with those
 * two, so the matching rules in all three have to stay in step.
 */
#include "app/providers/developer_mode_provider.h"

#include "core/utils/app_logger.h"

namespace zv {

namespace {
const QString kDeveloperModeTag = QStringLiteral("DeveloperModeProvider");

// Compares from the end and ignores case: for keys [A, Q, R] and tail [Q, R] the offset is 1, so Q
// and R are compared.
bool endsWith(const QStringList& keys, const QStringList& tail) {
    if (keys.size() < tail.size()) return false;
    const auto offset = keys.size() - tail.size();
    for (qsizetype i = 0; i < tail.size(); ++i) {
        if (keys[offset + i].toUpper() != tail[i].toUpper()) return false;
    }
    return true;
}

// Keeps the newest three labels, so [A, X, J] plus Q becomes [X, J, Q]. A sequence longer than
// three could not match without raising this limit.
QStringList appended(const QStringList& recentKeys, const QString& keyLabel) {
    QStringList keys = recentKeys;
    keys.append(keyLabel);
    while (keys.size() > 3) keys.removeFirst();
    return keys;
}
}  // namespace

const QStringList DeveloperModeNotifier::enableSequence{QStringLiteral("X"), QStringLiteral("J"),
                                                        QStringLiteral("Q")};
const QStringList DeveloperModeNotifier::resetSequence{QStringLiteral("Q"), QStringLiteral("R")};

void DeveloperModeNotifier::processKeyPress(const QString& keyLabel) {
    devLogInfo(QStringLiteral("Developer mode key pressed: ") + keyLabel, kDeveloperModeTag);
    const QStringList keys = appended(state().recentKeys, keyLabel);

    const bool enableMatch = keys.size() == 3 && endsWith(keys, enableSequence);
    const QStringList lastTwo = keys.size() > 2 ? keys.mid(keys.size() - 2) : keys;
    const bool resetMatch = lastTwo.size() == 2 && endsWith(lastTwo, resetSequence);

    setState(DeveloperModeState{state().isEnabled, keys});
    if (enableMatch) {
        devLogInfo(QStringLiteral("Developer mode enabled!"), kDeveloperModeTag);
        // Clearing the keys stops the closing Q from also opening Q, R: an R typed right after
        // enabling does not switch the mode off again.
        setState(DeveloperModeState{true, {}});
    } else if (resetMatch) {
        devLogInfo(QStringLiteral("Developer mode reset/disabled!"), kDeveloperModeTag);
        setState(DeveloperModeState{false, {}});
    }
}

bool DeveloperModeNotifier::advancesSequence(const QStringList& recentKeys, const QString& keyLabel) {
    const QStringList keys = appended(recentKeys, keyLabel.toUpper());
    for (const QStringList* sequence : {&enableSequence, &resetSequence}) {
        // A partial match of two or more keys, or the whole sequence, ending at the new key.
        for (qsizetype n = 2; n <= sequence->size(); ++n) {
            // X then J matches the first two keys of the enable sequence; X on an empty list is
            // too short for n = 2 and gives false.
            if (endsWith(keys, sequence->mid(0, n))) return true;
        }
    }
    return false;
}

// Must end with the same list as processKeyPress for the same input, or the listener would swallow
// the wrong keys while labels are pending.
QStringList DeveloperModeNotifier::keysAfter(const QStringList& recentKeys, const QString& keyLabel) {
    QStringList keys = appended(recentKeys, keyLabel);
    const QStringList lastTwo = keys.size() > 2 ? keys.mid(keys.size() - 2) : keys;
    if (keys.size() == 3 && endsWith(keys, enableSequence)) return {};
    if (lastTwo.size() == 2 && endsWith(lastTwo, resetSequence)) return {};
    return keys;
}

void processDeveloperModeKey(ProviderContainer& container, const QString& keyLabel) {
    container.read(developerModeProvider).processKeyPress(keyLabel);
}

}  // namespace zv
