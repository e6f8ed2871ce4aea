/*
 * A dialog button built through the static styleA, since the constructor is private, and drawn
 * from a Look worked out from its current state.
 */
#pragma once

#include <functional>

#include <QColor>
#include <QString>

#include "presentation/widgets/buttons/kit_button_base.h"

namespace zv {

// The outlined orange text button of dialog action rows, in fixed colours (not themed).
class DialogThemedTextButton : public KitButtonBase {
    Q_OBJECT
public:
    // The defaulted comparison goes member by member, so two looks with equal colours but border
    // widths 0 and 1 differ.
    struct Look {
        QColor background;
        QColor label;
        double borderWidth = 0;  // 0: no border
        QColor border;
        bool operator==(const Look&) const = default;
    };

    // onPressed absent: disabled.
    static DialogThemedTextButton* styleA(const QString& text, std::function<void()> onPressed, int width,
                                          int height = 45, QWidget* parent = nullptr);

    bool isEffectivelyDisabled() const { return !onPressed_; }
    Look currentLook() const;
    void setOnPressed(std::function<void()> onPressed);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DialogThemedTextButton(const QString& text, std::function<void()> onPressed, int width, int height,
                           QWidget* parent);
    void applyEnabled();

    // Doubles as the enabled flag: isEffectivelyDisabled() reads nothing else, so no second flag
    // has to be kept in step.
    std::function<void()> onPressed_;
};

}  // namespace zv
