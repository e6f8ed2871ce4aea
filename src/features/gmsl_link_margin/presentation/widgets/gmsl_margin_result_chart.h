#pragma once

#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_result_page_view_model.h"

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace zv {

class GmslMarginMetricCard;

// The two cards of one result, SER above DES, full width.
class GmslMarginSingleResultChart : public QWidget {
    Q_OBJECT
public:
    explicit GmslMarginSingleResultChart(const GmslMarginResultPageViewModel& page,
                                         QWidget* parent = nullptr);
    QList<GmslMarginMetricCard*> cards() const { return cards_; }

private:
    QList<GmslMarginMetricCard*> cards_;
};

// One tab of the results: the page's label on one line, the camera's name cut in the middle beyond
// 180 wide (the whole label then is the tooltip), underlined when selected. A simulated mark follows
// the name outside those 180, so two demonstration cameras never read the same.
class GmslMarginResultTab : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kLabelMaxWidth = 180;

    GmslMarginResultTab(const GmslMarginResultPageViewModel& page, int index, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // The label as drawn: the name within kLabelMaxWidth, then any simulated mark whole.
    QString shownText() const;
    bool isCut() const { return shownText() != page_.tabLabel(); }
    QColor textColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GmslMarginResultPageViewModel page_;
    bool selected_ = false;
};

// The tabbed chart of all results: the selected page's cards over a scrollable row of tabs.
// Without pages it is empty and takes no room.
class GmslMarginResultChart : public QWidget {
    Q_OBJECT
public:
    using TabCallback = std::function<void(int)>;

    GmslMarginResultChart(std::vector<GmslMarginResultPageViewModel> pages, int selectedIndex,
                          TabCallback onTab, QWidget* parent = nullptr);

    // index clamped to the pages, 0 without pages.
    static int clampedIndex(int index, int pageCount);

    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index);
    GmslMarginSingleResultChart* singleChart() const { return single_; }
    QList<GmslMarginResultTab*> tabs() const { return tabs_; }

private:
    std::vector<GmslMarginResultPageViewModel> pages_;
    int selectedIndex_ = 0;
    TabCallback onTab_;
    QVBoxLayout* column_ = nullptr;
    GmslMarginSingleResultChart* single_ = nullptr;
    QScrollArea* tabScroll_ = nullptr;
    QList<GmslMarginResultTab*> tabs_;
};

}  // namespace zv
