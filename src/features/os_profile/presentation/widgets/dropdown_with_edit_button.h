#pragma once

#include <functional>

#include <QString>
#include <QWidget>

#include "presentation/widgets/dropdowns/dropdown_config.h"

namespace zv {

class CustomHoverTooltip;

class ActionButton;
class EditableTextFieldWithButton;
class ThemedDropdown;

// A drop-down with a pen button over its right part; the pen swaps the drop-down for a name field
// holding value, which renames on submit and swaps back when the edit ends.
class DropdownWithEditButton : public QWidget {
public:
    static constexpr int kWidth = 330;
    static constexpr int kHeight = 37;

    struct Params {
        DropdownConfig config;
        QString value;
        std::function<void(int)> onChanged;
        std::function<void(const QString&)> onRename;
        bool enabled = true;
    };

    explicit DropdownWithEditButton(Params params, QWidget* parent = nullptr);

    void setParams(Params params);

    bool isEditing() const { return editing_; }
    ThemedDropdown* dropdown() const { return dropdown_; }
    ActionButton* editButton() const { return editButton_; }
    // Null unless editing.
    EditableTextFieldWithButton* editor() const { return editor_; }
    // The pen acts only when enabled and the drop-down is neither locked nor loading.
    bool canEdit() const;
    // Names given to the editor's field and button each time editing starts.
    void setEditorObjectNames(QString field, QString submitButton) {
        fieldObjectName_ = std::move(field);
        submitObjectName_ = std::move(submitButton);
    }

private:
    void startEditing();
    void finishEditing();
    void applyParams();

    Params params_;
    bool editing_ = false;
    ThemedDropdown* dropdown_;
    ActionButton* editButton_;
    CustomHoverTooltip* editTip_ = nullptr;  // holds editButton_ and takes its place
    EditableTextFieldWithButton* editor_ = nullptr;
    QString fieldObjectName_;
    QString submitObjectName_;
};

}  // namespace zv
