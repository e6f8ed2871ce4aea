#pragma once

#include <memory>
#include <utility>

#include <QWidget>

#include "core/di/provider_container.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace zv {

class I2CController;
struct I2CControllerState;
struct ThemeColors;
class ThemedTextButton;

// The workspace panel "Developer Tool": usage help, the register command editor with Run and
// Clear, and the result of the last run with Copy and Clear Results. The typed commands belong
// to the panel; the result belongs to the controller and outlives the panel.
class DeveloperToolContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kResultAreaHeight = 300;

    explicit DeveloperToolContent(ProviderContainer& container, QWidget* parent = nullptr);

    static QString usageText();
    static QString hintText();
    // Lines of a run's result that failed, and all its lines.
    static std::pair<int, int> failedLineCount(const QString& result);

    // Run and the editor's submit (Ctrl+Enter): starts a run of the trimmed text unless empty
    // or a run is in progress; does not wait for it.
    void run();
    // Puts the shown result (or "Error: " and the error) on the clipboard.
    void copyResults();

    QPlainTextEdit* commandField() const { return field_; }
    ThemedTextButton* runButton() const { return run_; }
    ThemedTextButton* clearButton() const { return clear_; }
    ThemedTextButton* copyButton() const { return copy_; }
    ThemedTextButton* clearResultsButton() const { return clearResults_; }
    QLabel* usageLabel() const { return usage_; }
    QScrollArea* resultArea() const { return resultArea_; }
    // The card or placeholder currently in the result area.
    QWidget* resultView() const { return resultView_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyState(const I2CControllerState& state);
    void rebuildResult(const I2CControllerState& state);
    void applyTheme(const ThemeColors& colors);

    I2CController& controller_;
    QLabel* usage_ = nullptr;
    QFrame* usageBox_ = nullptr;
    QList<QLabel*> headings_;
    QPlainTextEdit* field_ = nullptr;
    ThemedTextButton* run_ = nullptr;
    ThemedTextButton* clear_ = nullptr;
    ThemedTextButton* copy_ = nullptr;
    ThemedTextButton* clearResults_ = nullptr;
    QScrollArea* resultArea_ = nullptr;
    QWidget* resultBody_ = nullptr;
    QVBoxLayout* resultLayout_ = nullptr;
    QWidget* resultView_ = nullptr;
};

}  // namespace zv
