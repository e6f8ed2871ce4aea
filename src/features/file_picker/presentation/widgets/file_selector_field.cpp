/*
 * Pairs a path field with a browse button and reports changes through the onChanged callback in
 * its parameters. Typing reaches the callback through the line edit's signal, while a picked file
 * is written to the field and reported by browse() itself. Parameters are replaced as a whole by
 * setParams(), and applyParams() then brings the child widgets in line with them.
 */
#include "features/file_picker/presentation/widgets/file_selector_field.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "features/file_picker/presentation/file_picker_dialog_factory.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {
namespace {

// Tries HOME, then USERPROFILE, then the root, so the result is never empty.
QString homeFolder() {
    QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty()) return home;
    QString profile = qEnvironmentVariable("USERPROFILE");
    if (!profile.isEmpty()) return profile;
    return QStringLiteral("/");
}

QString fieldCssColor(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

}  // namespace

FileSelectorField::FileSelectorField(ProviderContainer& container, FileSelectorFieldParams params,
                                     QWidget* parent)
    : QWidget(parent), container_(container), params_(std::move(params)) {
    setObjectName(QStringLiteral("fileSelectorField"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    ButtonThemedTextOptions browseOptions;
    browseOptions.height = 35;
    browseOptions.fontSize = 14;
    browseButton_ = ButtonFactory::createThemedTextButton([this] { browse(); }, QStringLiteral("Browse..."),
                                                          browseOptions, this);
    browseButton_->setObjectName(QStringLiteral("fileSelectorBrowseButton"));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("fileSelectorPathField"));
    field_->setFixedHeight(35);
    field_->setText(params_.value.value_or(QString()));
    row->addWidget(browseButton_);
    // With a fixed width the trailing stretch takes the spare room and the field stays beside the
    // button; otherwise the field itself grows.
    row->addWidget(field_, params_.width ? 0 : 1);
    if (params_.width) row->addStretch(1);

    // textEdited fires for user edits but not for setText(), so values set by setParams() are not
    // echoed back to the owner.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString trimmed = text.trimmed();
        // Text of nothing but spaces is reported as no value; the field itself keeps what was
        // typed.
        if (params_.onChanged)
            params_.onChanged(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
    });
    applyParams();
}

void FileSelectorField::setParams(FileSelectorFieldParams params) {
    // Has to be compared before params_ is overwritten. When the owner passes the same value
    // again, text the user has typed since is left alone.
    const bool valueChanged = params.value != params_.value;
    const QString incoming = params.value.value_or(QString());
    // Setting equal text again would move the cursor to the end while the user is typing.
    if (valueChanged && incoming != field_->text()) field_->setText(incoming);
    params_ = std::move(params);
    applyParams();
}

QString FileSelectorField::text() const { return field_->text(); }

void FileSelectorField::applyParams() {
    field_->setPlaceholderText(params_.placeholder);
    if (params_.width) {
        field_->setFixedWidth(static_cast<int>(*params_.width));
    } else {
        // Undoes an earlier setFixedWidth(), which pins both the minimum and the maximum.
        field_->setMinimumWidth(0);
        field_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // The kit's button is disabled by taking its action away.
    auto buttonParams = browseButton_->params();
    buttonParams.onPressed =
        params_.enabled ? ButtonFactory::Action([this] { browse(); }) : ButtonFactory::Action();
    browseButton_->setParams(std::move(buttonParams));
    field_->setEnabled(params_.enabled);
    // An invalid colour means the owner gave none, so a default is used. The conditional yields a
    // temporary, which the const reference keeps alive to the end of the function.
    const QColor& primary =
        params_.colors.primaryColor.isValid() ? params_.colors.primaryColor : QColor(0x00, 0x3A, 0x66);
    const QColor& secondary =
        params_.colors.secondaryColor.isValid() ? params_.colors.secondaryColor : QColor(0x22, 0x4E, 0x73);
    const QColor& accent =
        params_.colors.accentColor.isValid() ? params_.colors.accentColor : QColor(0xF5, 0x63, 0x23);
    // Semi-bold primary text while enabled, regular grey while disabled.
    setStyleSheet(
        QStringLiteral(
            "QLineEdit { color: %1; font-family: Inter; font-size: 14px; font-weight: 600; background: white;"
            "  border: 1px solid %2; border-radius: 6px; padding: 0 10px; }"
            "QLineEdit:disabled { color: #556069; font-weight: 400; background: #EEF0F2; }"
            "QLineEdit:focus { border: 2px solid %3; }")
            .arg(fieldCssColor(primary), fieldCssColor(secondary), fieldCssColor(accent)));
}

// Picks the folder the dialog opens in. For /data/new.txt it is /data, whether or not the file
// exists, as long as /data is a folder; failing that, or for blank text, it is the home folder.
QString FileSelectorField::startFolderFor(const QString& text) {
    const QString path = text.trimmed();
    if (path.isEmpty()) return homeFolder();
    const QFileInfo info(path);
    QString folder = info.path();
    if (info.isFile()) return folder;
    if (QFileInfo(folder).isDir()) return folder;
    return homeFolder();
}

void FileSelectorField::browse() {
    // The browsing_ flag stops a second press from opening another dialog while one is still open.
    if (!params_.enabled || browsing_) return;
    browsing_ = true;
    QPointer<FileSelectorField> self(this);
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // whereas captures live in the lambda object, which is gone once browse() returns.
    auto run = [](QPointer<FileSelectorField> field) -> QCoro::Task<> {
        std::optional<QString> picked;
        try {
            const QString start = startFolderFor(field->field_->text());
            picked = co_await FilePickerDialogFactory::showFilePicker(field->container_, field,
                                                                      field->params_.allowedExtensions,
                                                                      field->params_.dialogTitle, start);
        } catch (...) {
            picked.reset();  // browsing failures leave the field as it was
        }
        // The field may have been destroyed while the dialog was open, so this check must come
        // before any member is touched.
        if (!field) co_return;
        // Cleared before the result is looked at, so that a cancelled or failed pick also lets the
        // user browse again.
        field->browsing_ = false;
        if (!picked || picked->isEmpty()) co_return;
        field->field_->setText(*picked);
        // setText() above does not raise textEdited, so the owner has to be told here.
        if (field->params_.onChanged) field->params_.onChanged(*picked);
    };
    // The task starts at once and runs on after its handle is dropped, so browse() returns at the
    // first wait instead of blocking.
    run(self);
}

}  // namespace zv
