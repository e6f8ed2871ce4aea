/*
 * Shows one dialog in three modes: choosing a folder, choosing a file or composing a save path.
 * The constructor builds the widgets and then watches one navigation notifier; a state change runs
 * render(), which takes a snapshot through currentView() and brings the path bar, page stack, list
 * and action button in line with it. Clicks on rows and on the up button go the other way: they
 * call the notifier and leave the widgets alone until its new state comes back. Closing, choosing
 * and destruction all meet in finish(), which keeps the first result, lets go of the notifier and
 * emits finished().
 */
#include "features/file_picker/presentation/widgets/unified_file_picker_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/file_picker/di/file_picker_providers.h"
#include "features/file_picker/presentation/widgets/busy_spinner.h"
#include "features/file_picker/presentation/widgets/file_picker_icons.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {
namespace {

// Given to each item as its size hint. The list uses uniform item sizes, so rows must keep one
// common height.
constexpr int kRowHeight = 40;
// The style sheet in applyTheme() spells these two colours again as #B32922 and #556069, so a
// change here has to be made there too.
const QColor kErrorRed{0xB3, 0x29, 0x22};
const QColor kMutedGrey{0x55, 0x60, 0x69};

// The values are indexes into listStack_, so they must follow the order in which buildUi() adds
// the pages: spinner, error, empty, list.
enum ListPage { spinnerPage = 0, errorPage = 1, emptyPage = 2, listPage = 3 };
// Each list item carries its path and its kind under these roles, so a click can be handled
// without looking the row up in the entry vector.
enum ItemRole { pathRole = Qt::UserRole + 1, isDirectoryRole };

// A one-line label that cuts its text with an ellipsis instead of growing.
class ElidingLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The whole text is kept apart from QLabel's own, which holds the cut version; cutting that
    // one again would lose characters for good when the label grows.
    void setFullText(const QString& text) {
        full_ = text;
        refresh();
    }
    const QString& fullText() const { return full_; }
    // A minimum width of 0 lets the layout squeeze the label below the width of its text; only the
    // height still comes from QLabel.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // The cut depends on the width, so it is made again from full_ on each resize, and a wider
    // label gets its hidden characters back.
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        refresh();
    }

private:
    void refresh() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, qMax(0, width()))); }
    QString full_;
};

// Paints a row's own background under the style sheet's drawing, which ignores it.
class RowBackgroundDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant background = index.data(Qt::BackgroundRole);
        // Both forms of "no background" skip the fill: data that holds no brush, and a brush with
        // the style NoBrush, which renderList() sets on unselected rows.
        if (background.canConvert<QBrush>()) {
            const QBrush brush = background.value<QBrush>();
            if (brush.style() != Qt::NoBrush) painter->fillRect(option.rect, brush);
        }
        // The base class draws last, so icon, text and the hover colour land on top of the fill.
        // The other way round the fill would cover them.
        QStyledItemDelegate::paint(painter, option, index);
    }
};

// Red, green and blue are written as 0 to 255 but alpha as a fraction from 0 to 1, so opaque black
// becomes rgba(0,0,0,1).
QString cssColor(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// The extensions are expected without their dot: "bin" and "hex" give ".bin, .hex". An empty list
// gives an empty string.
QString formattedExtensions(const QStringList& extensions) {
    QStringList dotted;
    for (const auto& e : extensions) dotted << QStringLiteral(".") + e;
    return dotted.join(QStringLiteral(", "));
}

}  // namespace

UnifiedFilePickerDialog::UnifiedFilePickerDialog(ProviderContainer& container, FilePickerDialogConfig config,
                                                 QWidget* parent)
    : KitDialogFrame(parent), container_(container), config_(std::move(config)) {
    setObjectName(QStringLiteral("unifiedFilePickerDialog"));
    const auto token = makeNavigationToken();
    // Both keys share one token and are filled in whatever the mode, so directoryKey() and
    // fileKey() can be read in each mode although only one of them is watched.
    directoryKey_ = DirectoryNavigationParams{token, config_.initialDirectory};
    fileKey_ = FileNavigationParams{token, config_.allowedExtensions, config_.initialDirectory};

    // Has to come before the listeners, render() and bindTheme(), which all use the widgets
    // without checking for null.
    buildUi();

    // The folder mode watches the folder notifier, the two file modes the file notifier.
    if (config_.mode == FilePickerMode::selectDirectory) {
        directoryNotifier_ = directoryNavigationProvider.watch(container_, directoryKey_);
        directoryNotifier_->listen(this, [this](const auto&, const auto&) { render(); });
    } else {
        fileNotifier_ = fileNavigationProvider.watch(container_, fileKey_);
        fileNotifier_->listen(this, [this](const auto&, const auto&) { render(); });
    }
    // Draws the state the notifier holds already, without waiting for its next change. Rows made
    // here still use the default colours; applyTheme() has them built again.
    render();
    bindTheme(this, [this](const ThemeColors& colors) { applyTheme(colors); });
}

// The members are still alive here and QObject has not yet cut the connections, so a receiver of
// finished() can still read result().
UnifiedFilePickerDialog::~UnifiedFilePickerDialog() {
    // Destroyed with its window while open: the caller's wait still ends, without a result.
    if (!finished_) finish(std::nullopt);
}

QString UnifiedFilePickerDialog::composeSavePath(const QString& folder, const QString& fileName) {
    // One backslash anywhere in the folder selects the backslash style. "/home/u" with " a.bin "
    // gives "/home/u/a.bin", and "/" with "a.bin" gives "/a.bin".
    const QString separator = folder.contains(u'\\') ? QStringLiteral("\\") : QStringLiteral("/");
    // A folder that already ends in the separator (the root) does not get a second one.
    const QString base = folder.endsWith(separator) ? folder : folder + separator;
    return base + fileName.trimmed();
}

QString UnifiedFilePickerDialog::extensionInfoText(const FilePickerDialogConfig& config) {
    if (!config.showsExtensionInfo()) return {};
    // The dereference relies on showsExtensionInfo() being true only when allowedExtensions holds
    // a list.
    const QString list = formattedExtensions(*config.allowedExtensions);
    if (config.mode == FilePickerMode::saveFile) return QStringLiteral("Allowed extensions: ") + list;
    return QStringLiteral("Showing: ") + list + QStringLiteral(" files");
}

void UnifiedFilePickerDialog::buildUi() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 18, 24, 20);
    outer->setSpacing(14);

    // Title row.
    auto* titleRow = new QHBoxLayout;
    titleLabel_ = new QLabel(config_.title, this);
    titleLabel_->setObjectName(QStringLiteral("filePickerTitle"));
    titleLabel_->setTextFormat(Qt::PlainText);
    closeButton_ = new QToolButton(this);
    closeButton_->setObjectName(QStringLiteral("filePickerCloseButton"));
    closeButton_->setToolTip(QStringLiteral("Close"));
    closeButton_->setCursor(Qt::PointingHandCursor);
    closeButton_->setIconSize({22, 22});
    closeButton_->setFixedSize(34, 34);
    connect(closeButton_, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    titleRow->addWidget(titleLabel_, 1);
    titleRow->addWidget(closeButton_, 0, Qt::AlignTop);
    outer->addLayout(titleRow);

    // Content area: the config's size.
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("filePickerContent"));
    // The size is fixed, so the rows above the list box take their height from the list and not
    // from the dialog: when the notice appears, the list gets shorter.
    content->setFixedSize(static_cast<int>(config_.width), static_cast<int>(config_.height));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    pathBar_ = new QFrame(content);
    pathBar_->setObjectName(QStringLiteral("filePickerPathBar"));
    pathBar_->setFixedHeight(44);
    auto* pathRow = new QHBoxLayout(pathBar_);
    pathRow->setContentsMargins(12, 4, 6, 4);
    auto* elided = new ElidingLabel(pathBar_);
    pathLabel_ = elided;
    pathLabel_->setObjectName(QStringLiteral("filePickerCurrentPath"));
    // Plain text keeps a folder name that contains angle brackets from being read as rich text.
    pathLabel_->setTextFormat(Qt::PlainText);
    // With the Ignored policy the text's own width has no say in the layout. Otherwise each
    // setText() in ElidingLabel could change the width that the cut was computed for.
    pathLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    upButton_ = new QToolButton(pathBar_);
    upButton_->setObjectName(QStringLiteral("filePickerUpButton"));
    upButton_->setToolTip(QStringLiteral("Up"));
    upButton_->setCursor(Qt::PointingHandCursor);
    upButton_->setIconSize({20, 20});
    upButton_->setFixedSize(34, 34);
    connect(upButton_, &QToolButton::clicked, this, &UnifiedFilePickerDialog::onUp);
    pathRow->addWidget(pathLabel_, 1);
    pathRow->addWidget(upButton_);
    column->addWidget(pathBar_);

    // fileNameLabel_ and fileNameField_ stay null in the other two modes, so code that uses the
    // field must check the mode or the pointer first.
    if (config_.mode == FilePickerMode::saveFile) {
        auto* nameRow = new QHBoxLayout;
        fileNameLabel_ = new QLabel(QStringLiteral("File name:"), content);
        fileNameField_ = new QLineEdit(content);
        fileNameField_->setObjectName(QStringLiteral("filePickerFileNameField"));
        fileNameField_->setPlaceholderText(QStringLiteral("Enter file name"));
        fileNameField_->setText(config_.defaultFileName.value_or(QString()));
        fileNameField_->setFixedHeight(38);
        // Connected only after setText(): the handler reaches actionButton_, which is created at
        // the end of buildUi() and is still null here.
        connect(fileNameField_, &QLineEdit::textChanged, this, [this] { updateActionButton(currentView()); });
        nameRow->addWidget(fileNameLabel_);
        nameRow->addWidget(fileNameField_, 1);
        column->addLayout(nameRow);
    }

    // Why the picker opened somewhere else than asked (a start folder that is missing or cannot
    // be read); hidden otherwise.
    notice_ = new QLabel(content);
    notice_->setObjectName(QStringLiteral("filePickerNotice"));
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    notice_->hide();
    column->addWidget(notice_);

    if (config_.showsExtensionInfo()) {
        extensionInfo_ = new QLabel(extensionInfoText(config_), content);
        extensionInfo_->setObjectName(QStringLiteral("filePickerExtensionInfo"));
        extensionInfo_->setTextFormat(Qt::PlainText);
        column->addWidget(extensionInfo_);
    }

    listBox_ = new QFrame(content);
    listBox_->setObjectName(QStringLiteral("filePickerListBox"));
    auto* boxLayout = new QVBoxLayout(listBox_);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    listStack_ = new QStackedWidget(listBox_);
    boxLayout->addWidget(listStack_);

    // The four pages are added in the order of ListPage. A page put in between would shift the
    // indexes that render() uses.
    auto* spinnerPageWidget = new QWidget(listStack_);
    auto* spinnerLayout = new QVBoxLayout(spinnerPageWidget);
    spinner_ = new BusySpinner(36, spinnerPageWidget);
    spinner_->setObjectName(QStringLiteral("filePickerSpinner"));
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    listStack_->addWidget(spinnerPageWidget);

    auto* errorPageWidget = new QWidget(listStack_);
    auto* errorLayout = new QVBoxLayout(errorPageWidget);
    errorLayout->setContentsMargins(24, 12, 24, 12);
    errorLayout->addStretch(1);
    errorIcon_ = new QLabel(errorPageWidget);
    errorIcon_->setPixmap(filePickerIcon(FilePickerIcon::error, kErrorRed, 40).pixmap(40, 40));
    errorLayout->addWidget(errorIcon_, 0, Qt::AlignHCenter);
    errorLabel_ = new QLabel(errorPageWidget);
    errorLabel_->setObjectName(QStringLiteral("filePickerError"));
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setWordWrap(true);
    errorLayout->addWidget(errorLabel_);
    retryButton_ = ButtonFactory::createMediumThemedTextButton([this] { onRetry(); }, QStringLiteral("Retry"),
                                                               errorPageWidget);
    retryButton_->setObjectName(QStringLiteral("filePickerRetryButton"));
    errorLayout->addWidget(retryButton_, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    listStack_->addWidget(errorPageWidget);

    emptyLabel_ =
        new QLabel(config_.mode == FilePickerMode::selectFile ? QStringLiteral("No items found")
                                                              : QStringLiteral("No directories found"),
                   listStack_);
    emptyLabel_->setObjectName(QStringLiteral("filePickerEmpty"));
    emptyLabel_->setAlignment(Qt::AlignCenter);
    listStack_->addWidget(emptyLabel_);

    list_ = new QListWidget(listStack_);
    list_->setObjectName(QStringLiteral("filePickerList"));
    // Qt's own selection is off because the notifier's state decides which file is chosen;
    // renderList() shows it through a bold font and a background. itemClicked still arrives.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setTextElideMode(Qt::ElideRight);
    list_->setUniformItemSizes(true);
    // Needed for the background of the chosen row, which the style sheet's item drawing would
    // otherwise leave out.
    list_->setItemDelegate(new RowBackgroundDelegate(list_));
    list_->setIconSize({22, 22});
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(list_, &QListWidget::itemClicked, this, &UnifiedFilePickerDialog::onRowActivated);
    listStack_->addWidget(list_);
    column->addWidget(listBox_, 1);
    outer->addWidget(content);

    // Action row.
    auto* actionRow = new QHBoxLayout;
    actionRow->addStretch(1);
    // Starts without an action, that is disabled, until a listing allows a choice.
    actionButton_ = ButtonFactory::createMediumThemedTextButton(
        nullptr, config_.mode == FilePickerMode::saveFile ? QStringLiteral("Save") : QStringLiteral("Select"),
        this);
    actionButton_->setObjectName(QStringLiteral("filePickerActionButton"));
    actionRow->addWidget(actionButton_);
    outer->addLayout(actionRow);
}

void UnifiedFilePickerDialog::applyTheme(const ThemeColors& colors) {
    colors_ = colors;
    const QString primary = cssColor(colors.primaryColor);
    const QString secondary = cssColor(colors.secondaryColor);
    const QString accent = cssColor(colors.accentColor);
    // The tints are theme colours at low opacity: 8 percent for the path bar and the row dividers,
    // 10 percent for hovering.
    QColor soft = colors.secondaryColor;
    soft.setAlphaF(0.08);
    QColor hover = colors.accentColor;
    hover.setAlphaF(0.10);
    // Rules with an object name win over rules for a widget type whatever their order, which is
    // how the notice and the error text keep their own colours despite the general QLabel rule.
    // The names must match those set in buildUi().
    setStyleSheet(
        QStringLiteral(
            "#filePickerTitle { color: %1; font-family: Inter; font-size: 21px; font-weight: 700; }"
            "QToolButton { background: transparent; border: none; border-radius: 17px; }"
            "QToolButton:hover { background: %5; }"
            "#filePickerPathBar { background: %4; border: 1px solid %2; border-radius: 8px; }"
            "#filePickerCurrentPath { color: %1; font-family: Inter; font-size: 14px; font-weight: 500; "
            "border: none; background: transparent; }"
            "QLabel { color: %1; font-family: Inter; font-size: 14px; }"
            "#filePickerExtensionInfo { color: #556069; font-size: 12px; }"
            "#filePickerNotice { color: #7A4B00; background: #FFF4E0; border: 1px solid #F0C27A; "
            "border-radius: 6px; padding: 6px 10px; font-size: 13px; }"
            "#filePickerEmpty { color: #556069; }"
            "#filePickerError { color: #B32922; font-size: 14px; }"
            "QLineEdit { color: %1; background: white; border: 1px solid %2; border-radius: 6px; padding: 0 "
            "10px;"
            "  font-family: Inter; font-size: 14px; }"
            "QLineEdit:focus { border: 2px solid %3; }"
            "#filePickerListBox { background: white; border: 1px solid %2; border-radius: 8px; }"
            "QListWidget { background: transparent; border: none; outline: none; color: %1; font-family: "
            "Inter; font-size: 14px; }"
            "QListWidget::item { padding: 2px 8px; border-bottom: 1px solid %4; }"
            "QListWidget::item:hover { background: %5; }")
            .arg(primary, secondary, accent, cssColor(soft), cssColor(hover)));
    closeButton_->setIcon(filePickerIcon(FilePickerIcon::close, colors.primaryColor, 22));
    QIcon up = filePickerIcon(FilePickerIcon::up, colors.primaryColor, 20);
    // An explicit pixmap for the disabled state keeps Qt from deriving one from the normal icon,
    // so the button at the root has this light grey.
    up.addPixmap(filePickerIcon(FilePickerIcon::up, kMutedGrey.lighter(170), 20).pixmap(20, 20),
                 QIcon::Disabled);
    upButton_->setIcon(up);
    spinner_->setColor(colors.accentColor);
    // Without this reset renderList() would find the same entries and selection as before and
    // return early, leaving rows in the old colours.
    shownEntries_.clear();  // icons and the selection colour follow the theme
    shownSelection_.reset();
    renderList(currentView());
}

// Copies either notifier's state into one shape, so the drawing code needs no case for the kind of
// notifier. With neither set, as after finish(), the default View says isLoading, which keeps the
// action disabled. The braces fill View by position, so its field order matters.
UnifiedFilePickerDialog::View UnifiedFilePickerDialog::currentView() const {
    View v;
    if (directoryNotifier_) {
        const auto& s = directoryNotifier_->state();
        v = {s.currentPath, s.directories, s.isLoading, s.error, std::nullopt, directoryNotifier_->isAtRoot(),
             s.notice};
    } else if (fileNotifier_) {
        const auto& s = fileNotifier_->state();
        v = {s.currentPath, s.entries, s.isLoading, s.error, s.selectedFilePath, fileNotifier_->isAtRoot(),
             s.notice};
    }
    return v;
}

void UnifiedFilePickerDialog::render() {
    // finish() has dropped the notifiers, so a render from here on would only show the loading
    // state of a default View.
    if (finished_) return;
    const View v = currentView();
    static_cast<ElidingLabel*>(pathLabel_)
        ->setFullText(v.currentPath.isEmpty() ? QStringLiteral("Loading...") : v.currentPath);
    // Up is refused while a listing is running, at the root and before the first path is known.
    upButton_->setEnabled(!v.isLoading && !v.atRoot && !v.currentPath.isEmpty());
    notice_->setText(v.notice.value_or(QString()));
    notice_->setVisible(v.notice.has_value());
    // The order sets the priority: loading hides an older error, and an error hides the empty
    // page, so "nothing found" appears only after a listing that succeeded.
    if (v.isLoading) {
        listStack_->setCurrentIndex(spinnerPage);
    } else if (v.error) {
        errorLabel_->setText(QStringLiteral("Error: ") + *v.error);
        listStack_->setCurrentIndex(errorPage);
    } else if (v.entries.empty()) {
        listStack_->setCurrentIndex(emptyPage);
    } else {
        listStack_->setCurrentIndex(listPage);
    }
    // Runs whichever page is in front, so the rows and the shown copies stay in step with the
    // state even while the list is hidden.
    renderList(v);
    updateActionButton(v);
}

void UnifiedFilePickerDialog::renderList(const View& v) {
    if (v.entries == shownEntries_ && v.selectedFilePath == shownSelection_ && list_->count() > 0) return;
    // When only the selection has changed, the items are kept and just restyled, so clicking a
    // file far down the list does not throw the scroll position back to the top.
    const bool sameEntries =
        v.entries == shownEntries_ && list_->count() == static_cast<int>(v.entries.size());
    if (!sameEntries) {
        list_->clear();
        const QIcon folder = filePickerIcon(FilePickerIcon::folder, colors_.accentColor, 22);
        const QIcon file = filePickerIcon(FilePickerIcon::file, colors_.primaryColor, 22);
        for (const auto& e : v.entries) {
            auto* item = new QListWidgetItem(e.isDirectory ? folder : file, e.name);
            item->setData(pathRole, e.path);
            item->setData(isDirectoryRole, e.isDirectory);
            item->setSizeHint({0, kRowHeight});
            item->setToolTip(e.name);
            list_->addItem(item);
        }
        list_->scrollToTop();
    }
    QColor selectedBackground = colors_.accentColor;
    selectedBackground.setAlphaF(0.2);
    for (int i = 0; i < list_->count(); ++i) {
        auto* item = list_->item(i);
        // A folder never counts as selected, even if its path equals the selected one. The loop
        // visits all rows, which also clears the mark from the file chosen before.
        const bool selected = !item->data(isDirectoryRole).toBool() && v.selectedFilePath &&
                              item->data(pathRole).toString() == *v.selectedFilePath;
        QFont f = list_->font();
        f.setBold(selected);
        item->setFont(f);
        item->setBackground(selected ? QBrush(selectedBackground) : QBrush());
    }
    shownEntries_ = v.entries;
    shownSelection_ = v.selectedFilePath;
}

void UnifiedFilePickerDialog::updateActionButton(const View& v) {
    // Every mode needs a finished listing without error and a known folder. Choosing a file also
    // needs a selection, and saving needs a name that is not just spaces.
    bool enabled = !v.isLoading && !v.error && !v.currentPath.isEmpty();
    if (config_.mode == FilePickerMode::selectFile) enabled = enabled && v.selectedFilePath.has_value();
    if (config_.mode == FilePickerMode::saveFile)
        enabled = enabled && !fileNameField_->text().trimmed().isEmpty();
    // This runs on each keystroke in the name field; the button's parameters are replaced only
    // when its state really flips.
    if (enabled == actionButton_->isEnabled()) return;
    auto params = actionButton_->params();
    params.onPressed = enabled ? ButtonFactory::Action([this] { onAction(); }) : ButtonFactory::Action();
    actionButton_->setParams(std::move(params));
}

void UnifiedFilePickerDialog::onRowActivated(QListWidgetItem* item) {
    if (!item || finished_) return;
    // Taken out of the item before navigating, since a render started by the navigation may clear
    // the list and delete the item.
    const QString path = item->data(pathRole).toString();
    if (item->data(isDirectoryRole).toBool()) {
        if (directoryNotifier_) directoryNotifier_->navigateToDirectory(path);
        if (fileNotifier_) fileNotifier_->navigateToDirectory(path);
        return;
    }
    // In save mode a tapped file does nothing: the name is typed, never picked.
    if (config_.mode == FilePickerMode::selectFile && fileNotifier_) fileNotifier_->selectFile(path);
}

// While the dialog is open exactly one of the two notifiers is set. After finish() both are null
// and the call does nothing.
void UnifiedFilePickerDialog::onUp() {
    if (directoryNotifier_) directoryNotifier_->navigateUp();
    if (fileNotifier_) fileNotifier_->navigateUp();
}

void UnifiedFilePickerDialog::onRetry() {
    if (directoryNotifier_) directoryNotifier_->refresh();
    if (fileNotifier_) fileNotifier_->refresh();
}

void UnifiedFilePickerDialog::onAction() {
    // The state is read again at the moment of the press, so the result comes from the current
    // listing and not from the one last drawn.
    const View v = currentView();
    updateActionButton(v);
    if (!actionButton_->isEnabled()) return;
    switch (config_.mode) {
        case FilePickerMode::selectDirectory:
            // The result is the folder that is open, not a row in it: to choose a subfolder the
            // user has to enter it first.
            finish(v.currentPath);
            break;
        case FilePickerMode::selectFile:
            finish(v.selectedFilePath);
            break;
        case FilePickerMode::saveFile:
            finish(composeSavePath(v.currentPath, fileNameField_->text()));
            break;
    }
}

void UnifiedFilePickerDialog::finish(std::optional<QString> result) {
    // Only the first call counts. A dialog that was closed with a path keeps it when the
    // destructor or dismiss() comes later.
    if (finished_) return;
    finished_ = true;
    // Stored before the signal goes out, so a receiver of finished() finds the final value in
    // result().
    result_ = std::move(result);
    // Closing the dialog releases its navigation state; late listings are dropped.
    directoryNotifier_.reset();
    fileNotifier_.reset();
    emit finished();
}

void UnifiedFilePickerDialog::showEvent(QShowEvent* event) {
    KitDialogFrame::showEvent(event);
    // The field exists only in save mode, where typing can start at once; in the other modes the
    // dialog itself takes the focus.
    if (fileNameField_) {
        fileNameField_->setFocus();
    } else {
        setFocus();
    }
}

}  // namespace zv
