#pragma once

#include <QFrame>
#include <QWidget>

#include "core/di/provider_container.h"
#include "features/activity_log/domain/entities/user_event_log_entry.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zv {

class LineHeightText;
class ThemedTextButton;
class UserEventLogNotifier;

// One entry of the Logger panel: time and source, title, message and, when present, details.
class ActivityLogEntryTile : public QFrame {
    Q_OBJECT
public:
    explicit ActivityLogEntryTile(const UserEventLogEntry& entry, QWidget* parent = nullptr);
    const UserEventLogEntry& entry() const { return entry_; }
    // The text lines shown, top to bottom ("12:03:04 Local Camera" counts as one line).
    QStringList textLines() const;

    // Message and details lines stand this many times their font size apart.
    static constexpr double kLineHeight = 1.25;
    LineHeightText* messageText() const { return message_; }
    LineHeightText* detailsText() const { return details_; }

private:
    UserEventLogEntry entry_;
    QLabel* time_ = nullptr;
    QLabel* title_ = nullptr;
    LineHeightText* message_ = nullptr;
    LineHeightText* details_ = nullptr;
};

// The body of the workspace panel "Logger": a count, a Clear button and the recent entries.
class ActivityLogContent : public QWidget {
    Q_OBJECT
public:
    // Its natural height; it grows into room its panel offers.
    static constexpr int kHeight = 240;

    explicit ActivityLogContent(ProviderContainer& container, QWidget* parent = nullptr);

    // "12 activity updates", "1 activity update".
    static QString countText(int count);

    QLabel* countLabel() const { return count_; }
    ThemedTextButton* clearButton() const { return clear_; }
    bool isShowingEmptyState() const;
    QList<ActivityLogEntryTile*> tiles() const;
    QSize sizeHint() const override;

private:
    void rebuild();

    UserEventLogNotifier& log_;
    QLabel* count_ = nullptr;
    ThemedTextButton* clear_ = nullptr;
    QWidget* empty_ = nullptr;
    QScrollArea* list_ = nullptr;
    QWidget* listBody_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
};

}  // namespace zv
