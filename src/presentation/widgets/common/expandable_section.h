#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>

class QLabel;

namespace zv {

// A titled section the user folds and unfolds by tapping its title row; the arrow always shows
// whether it is unfolded.
class ExpandableSection : public QWidget {
    Q_OBJECT
public:
    ExpandableSection(const QString& title, QWidget* child, bool initiallyExpanded = false,
                      QMargins childrenPadding = {}, QWidget* parent = nullptr);

    // What the arrow shows.
    bool isExpanded() const { return isExpanded_; }
    // Whether the content is unfolded.
    bool isTileExpanded() const { return tileExpanded_; }
    bool initiallyExpanded() const { return initiallyExpanded_; }
    // A rebuild with another initiallyExpanded: taken over after the current event.
    void setInitiallyExpanded(bool value);

    QWidget* headerRow() const { return header_; }
    QWidget* content() const { return content_; }
    QString title() const;

    // As a tap on the title row.
    void toggle();

signals:
    void expansionChanged(bool expanded);

private:
    void setTileExpanded(bool expanded);

    QWidget* header_ = nullptr;
    QWidget* arrow_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* content_ = nullptr;
    bool isExpanded_ = false;
    bool tileExpanded_ = false;
    bool initiallyExpanded_ = false;
};

}  // namespace zv
