#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QString>
#include <QWidget>

class QLineEdit;

namespace zv {

class CustomHoverTooltip;

class ActionButton;
class ThemeBinding;

// A one-line name field with a round button at its right: a pen enters editing, a check mark
// submits. Enter submits, Escape or a click elsewhere cancels; input is cut to 20 characters.
class EditableTextFieldWithButton : public QWidget {
public:
    static constexpr int kMaxLength = 20;
    static constexpr int kWidth = 330;
    static constexpr int kHeight = 37;

    struct Params {
        QString value;
        std::function<void(const QString&)> onSubmitted;
        bool enabled = true;
        std::optional<QString> hintText;
        bool startInEditMode = false;
        std::function<void()> onEditingFinished;
    };

    explicit EditableTextFieldWithButton(Params params, QWidget* parent = nullptr);
    ~EditableTextFieldWithButton() override;

    // A rebuild: a new value reaches the field only while not editing.
    void setParams(Params params);

    bool isEditing() const { return editing_; }
    bool isPointerDownOnButton() const { return pointerDownOnButton_; }
    QLineEdit* field() const { return field_; }
    ActionButton* button() const { return button_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void enterEditMode();
    void submitEdit();
    void cancelEdit();
    void stopEditing();
    void onButtonPressed();
    void applyLook();

    Params params_;
    bool editing_ = false;
    bool pointerDownOnButton_ = false;
    bool watchingClicks_ = false;
    QLineEdit* field_;
    ActionButton* button_;
    CustomHoverTooltip* buttonTip_ = nullptr;  // holds button_ and takes its place
    ThemeBinding* binding_ = nullptr;
    QColor background_;
};

}  // namespace zv
