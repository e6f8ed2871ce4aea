#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "presentation/theme/theme_colors.h"

class QLineEdit;

namespace zv {

class ProviderContainer;
class ThemedTextButton;

struct FileSelectorFieldParams {
    std::optional<QString> value;
    std::function<void(std::optional<QString>)> onChanged;  // nothing when the field is cleared
    bool enabled = true;
    ThemeColors colors;
    QString placeholder = QStringLiteral("No file selected");
    QStringList allowedExtensions;
    QString dialogTitle;
    std::optional<double> width;
};

// A path field with a "Browse..." button that opens the file picker. It keeps its own text
// while shown; the owner pushes new values with setParams.
class FileSelectorField : public QWidget {
    Q_OBJECT
public:
    FileSelectorField(ProviderContainer& container, FileSelectorFieldParams params,
                      QWidget* parent = nullptr);

    const FileSelectorFieldParams& params() const { return params_; }
    // The owner's rebuild: a new value replaces the text only when it differs from both the
    // previous value and what the field shows.
    void setParams(FileSelectorFieldParams params);
    QString text() const;

    // Where the picker starts for the field's text: the file's folder, else the folder that
    // would hold the path, else the home folder.
    static QString startFolderFor(const QString& text);

private:
    void applyParams();
    void browse();

    ProviderContainer& container_;
    FileSelectorFieldParams params_;
    ThemedTextButton* browseButton_ = nullptr;
    QLineEdit* field_ = nullptr;
    bool browsing_ = false;
};

}  // namespace zv
