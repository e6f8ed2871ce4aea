#pragma once

#include <functional>
#include <utility>

#include <QColor>
#include <QWidget>

#include "presentation/theme/theme_colors.h"

class QVariantAnimation;

namespace zv {

class KitRadioMark;

// The untyped part of RadioOptionCard: frame, radio mark, title row and details.
class RadioOptionCardBase : public QWidget {
    Q_OBJECT
public:
    bool isSelected() const { return selected_; }
    // The outline the card settles on: 3.5 orange when selected, else 1 in the button colour.
    double outlineWidth() const;
    QColor outlineColor() const;
    const ThemeColors& colors() const { return colors_; }
    void setColors(const ThemeColors& colors);
    KitRadioMark* radioMark() const { return mark_; }
    QWidget* titleRow() const { return row_; }
    QWidget* details() const { return details_; }

protected:
    RadioOptionCardBase(QWidget* title, const ThemeColors& colors, QWidget* details, QWidget* parent);
    void setSelected(bool selected);
    virtual void choose() = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* row_ = nullptr;
    QWidget* details_ = nullptr;
    KitRadioMark* mark_ = nullptr;
    ThemeColors colors_;
    bool selected_ = false;
    double progress_ = 0;  // 0 unselected look, 1 selected look
    QVariantAnimation* anim_ = nullptr;
};

// A framed card for one option of a single choice; selected when value equals groupValue.
template <class T>
class RadioOptionCard : public RadioOptionCardBase {
public:
    RadioOptionCard(QWidget* title, T value, T groupValue, std::function<void(const T&)> onChanged,
                    const ThemeColors& colors, QWidget* details = nullptr, QWidget* parent = nullptr)
        : RadioOptionCardBase(title, colors, details, parent),
          value_(std::move(value)),
          groupValue_(std::move(groupValue)),
          onChanged_(std::move(onChanged)) {
        setSelected(value_ == groupValue_);
    }

    const T& value() const { return value_; }
    const T& groupValue() const { return groupValue_; }
    // The owner's choice changed.
    void setGroupValue(T groupValue) {
        groupValue_ = std::move(groupValue);
        setSelected(value_ == groupValue_);
    }

protected:
    void choose() override {
        if (onChanged_) onChanged_(value_);
    }

private:
    T value_;
    T groupValue_;
    std::function<void(const T&)> onChanged_;
};

}  // namespace zv
