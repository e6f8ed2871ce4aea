// Shows every control of the shared kit in the three themes side by side.
//   widget_gallery                       interactive
//   widget_gallery --screenshot out.png  renders the window to a PNG and quits
//   widget_gallery --svg-folder DIR      where the SVG icons are (default: beside the program)

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QCommandLineParser>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/di/provider_container.h"
#include "core/platform/display_check.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/activity_log/presentation/widgets/activity_log_content.h"
#include "features/property_controls/presentation/widgets/property_control.h"
#include "presentation/theme/predefined_themes.h"
#include "presentation/theme/theme.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/buttons/switch_button.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "presentation/widgets/common/expandable_section.h"
#include "presentation/widgets/common/kit_icon.h"
#include "presentation/widgets/dialogs/components/radio_option_card.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"
#include "presentation/widgets/settings/settings_checkbox_option.h"

using namespace zv;

namespace {

// Makes the caption above each group of controls. The style is copied before its size and weight
// are changed, so the shared one is untouched. The colour goes through a style sheet because a
// QFont carries none.
QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    TextStyle s = AppTheme::contentStyle;
    s.size = 12;
    s.weight = 600;
    l->setFont(s.font());
    l->setStyleSheet(QStringLiteral("color: %1;").arg(s.color.name()));
    return l;
}

// Adds a horizontal row to the column, which then owns it. Callers usually end the row with a
// stretch, so that the controls keep their own width and stay on the left.
QHBoxLayout* row(QVBoxLayout* into) {
    auto* r = new QHBoxLayout;
    r->setSpacing(8);
    into->addLayout(r);
    return r;
}

// An action that does nothing, for buttons that should look usable. Where the gallery shows a
// button without an action, an empty {} is passed instead; that difference alone selects the "no
// action" or disabled look.
auto noop = [] {};

// Plain pointers into the widget tree, which owns the widgets. The drop-down and the tooltip are
// kept because main() opens them for the screenshot.
struct Column {
    QWidget* root = nullptr;
    ThemedDropdown* dropdown = nullptr;
    CustomHoverTooltip* tooltip = nullptr;
};

// Builds one theme's column from top to bottom, each group under its own heading. The theme
// belongs to this column alone, while the container is shared by all of them. Both are used by the
// widgets after this returns, so they must outlive the column.
Column buildColumn(ThemeProvider& theme, ProviderContainer& container, QWidget* parent) {
    Column out;
    auto* root = new QWidget(parent);
    out.root = root;
    // Attached to the column's root and not to the whole program, which is what lets several
    // themes appear in one window.
    ThemeProvider::attach(root, &theme);
    const ThemeColors& t = theme.currentTheme();
    // A plain widget does not paint its background unless told to; it then uses the Window colour
    // of its palette, set below to the theme's primary colour.
    root->setAutoFillBackground(true);
    QPalette pal = root->palette();
    pal.setColor(QPalette::Window, t.primaryColor);
    root->setPalette(pal);

    auto* col = new QVBoxLayout(root);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(6);
    auto* title = new QLabel(t.name, root);
    title->setFont(AppTheme::headerStyle.font());
    title->setStyleSheet(QStringLiteral("color: white;"));
    col->addWidget(title);

    col->addWidget(
        heading(QStringLiteral(
                    "Action buttons: svg, glyph, transparent, circular, colour states, disabled, no action"),
                root));
    auto* r = row(col);
    r->addWidget(ButtonFactory::createSvgActionButton(noop, QStringLiteral("camera"), {.iconSize = 42}));
    r->addWidget(ButtonFactory::createIconActionButton(QStringLiteral("settings"), noop, {.iconSize = 42}));
    r->addWidget(ButtonFactory::createIconActionButton(QStringLiteral("refresh"), noop,
                                                       {.iconSize = 42, .isBackgroundTransparent = true}));
    r->addWidget(ButtonFactory::createIconActionButton(QStringLiteral("add"), noop,
                                                       {.iconSize = 42, .isCircular = true}));
    r->addWidget(ButtonFactory::createIconActionButton(QStringLiteral("close"), noop,
                                                       {.iconSize = 42, .useIconColorStates = true}));
    r->addWidget(ButtonFactory::createIconActionButton(QStringLiteral("settings"), noop,
                                                       {.iconSize = 42, .isDisabled = true}));
    // The same button as the first in the row, but without an action.
    r->addWidget(ButtonFactory::createSvgActionButton({}, QStringLiteral("camera"), {.iconSize = 42}));
    r->addStretch();

    col->addWidget(heading(QStringLiteral("Toggle buttons: off, on, disabled, svg pair"), root));
    r = row(col);
    r->addWidget(ButtonFactory::createIconToggleButton(false, false, [](bool) {}));
    r->addWidget(ButtonFactory::createIconToggleButton(true, false, [](bool) {}));
    r->addWidget(ButtonFactory::createIconToggleButton(false, true, [](bool) {}));
    r->addWidget(ButtonFactory::createSvgToggleButton(
        false, QStringLiteral("move_down"), [](bool) {}, QStringLiteral("move_up")));
    r->addStretch();

    col->addWidget(
        heading(QStringLiteral("Themed text buttons: small, small hovered, medium, large, disabled"), root));
    r = row(col);
    r->addWidget(ButtonFactory::createSmallThemedTextButton(noop, QStringLiteral("Clear")));
    // The extra argument shows the hovered look without a pointer over the button, so that it
    // appears in a screenshot too.
    r->addWidget(ButtonFactory::createSmallThemedTextButton(noop, QStringLiteral("Hover"), true));
    r->addWidget(ButtonFactory::createMediumThemedTextButton(noop, QStringLiteral("Apply")));
    r->addWidget(ButtonFactory::createLargeThemedTextButton(noop, QStringLiteral("Refresh")));
    r->addWidget(ButtonFactory::createMediumThemedTextButton({}, QStringLiteral("Disabled")));
    r->addStretch();
    col->addWidget(heading(QStringLiteral("Leading icon, filled with frame, transparent"), root));
    r = row(col);
    r->addWidget(ButtonFactory::createThemedTextButton(
        noop, QStringLiteral("Settings"),
        {.fontSize = 14, .height = 40, .leadingIcon = QStringLiteral("settings")}));
    // The fill is taken from this column's theme, so the framed button differs from column to
    // column.
    r->addWidget(ButtonFactory::createThemedTextButton(
        noop, QStringLiteral("Framed"),
        {.backgroundfillColor = t.secondaryColor, .borderRadius = 6, .fontSize = 14, .height = 40}));
    r->addWidget(ButtonFactory::createThemedTextButton(
        noop, QStringLiteral("Transparent"),
        {.fontSize = 14, .height = 40, .isBackgroundTransparent = true}));
    r->addStretch();

    col->addWidget(heading(QStringLiteral("Dialog buttons: resting, disabled"), root));
    r = row(col);
    r->addWidget(ButtonFactory::createDialogButtonStyleA(noop, QStringLiteral("OK")));
    r->addWidget(ButtonFactory::createDialogButtonStyleA({}, QStringLiteral("Cancel")));
    r->addStretch();

    col->addWidget(heading(QStringLiteral("Labelled tool buttons: glyph, svg, disabled"), root));
    col->addWidget(ButtonFactory::createIconLabeledToolButton(QStringLiteral("settings"), noop,
                                                              QStringLiteral("Camera Settings"), t));
    r = row(col);
    r->addWidget(ButtonFactory::createSvgLabeledToolButton(noop, t));
    r->addWidget(ButtonFactory::createIconLabeledToolButton(QStringLiteral("refresh"), {},
                                                            QStringLiteral("Unavailable"), t));

    col->addWidget(heading(QStringLiteral("Drop-downs: chosen (open), hint, loading, disabled"), root));
    // Positions count from 0: index 1 selects the YUY2 entry, and index 2 disables the NV12 entry
    // marked as unavailable. Keep both in step with the list when entries are added or moved.
    DropdownConfig formats;
    formats.items = {QStringLiteral("MJPEG 1920x1080 @ 30"), QStringLiteral("YUY2 1280x720 @ 60"),
                     QStringLiteral("NV12 640x480 @ 90 (unavailable)"), QStringLiteral("UYVY 3840x2160 @ 15"),
                     QStringLiteral("MJPEG 640x360 @ 120")};
    formats.disabledIndices = {2};
    formats.selectedIndex = 1;
    formats.width = 300;
    // Kept in the result, because this is the list main() opens for the screenshot.
    out.dropdown = new ThemedDropdown(formats, [](int) {});
    r = row(col);
    r->addWidget(out.dropdown);
    // No entry is selected here, so the hint text is shown in place of a choice.
    DropdownConfig hint;
    hint.items = {QStringLiteral("One"), QStringLiteral("Two")};
    hint.hintText = QStringLiteral("Select a camera");
    hint.width = 180;
    r->addWidget(new ThemedDropdown(hint, [](int) {}));
    r->addStretch();
    r = row(col);
    // A copy, so that the loading state and its text do not affect the hint example above.
    DropdownConfig loading = hint;
    loading.isLoading = true;
    loading.hintText = QStringLiteral("Loading...");
    r->addWidget(new ThemedDropdown(loading, [](int) {}));
    // Keeps the entries, the selection and the disabled index of the first drop-down, so the two
    // can be compared; only the state and the width differ.
    DropdownConfig disabled = formats;
    disabled.isDisabled = true;
    disabled.width = 240;
    r->addWidget(new ThemedDropdown(disabled, [](int) {}));
    r->addStretch();

    col->addWidget(
        heading(QStringLiteral("Hover tooltip (info icon and around a button), expandable section"), root));
    r = row(col);
    CustomHoverTooltipParams tp;
    tp.message = QStringLiteral("Shown while the pointer rests on the icon; never leaves the window.");
    tp.tooltipOffset = QPointF(10, -4);
    // Kept in the result, so that main() can show the tooltip without a pointer resting on it.
    out.tooltip = new CustomHoverTooltip(tp, root);
    r->addWidget(out.tooltip);
    // Puts a tooltip around an existing widget instead of an info icon. The button inside has no
    // action, which is the case where a user would want the reason explained.
    r->addWidget(CustomHoverTooltip::maybe(
        ButtonFactory::createSmallThemedTextButton({}, QStringLiteral("Why?")), true,
        QStringLiteral("  Disabled while streaming  "), CustomHoverTooltipPlacement::belowCenter));
    auto* sectionBody = new QLabel(QStringLiteral("Section content"));
    sectionBody->setStyleSheet(QStringLiteral("color: white;"));
    // The stretch factor of 1 gives the section the width left over by the tooltip and the button.
    // The margins indent its content by 30 on the left and leave 8 below.
    r->addWidget(new ExpandableSection(QStringLiteral("Advanced"), sectionBody, true, QMargins(30, 0, 0, 8)),
                 1);

    col->addWidget(
        heading(QStringLiteral("Radio option cards, settings check boxes (on a dialog's white)"), root));
    // The label's colour is set by hand because an ordinary QLabel does not follow the column's
    // theme.
    auto makeTitle = [](const QString& s) {
        auto* l = new QLabel(s);
        l->setStyleSheet(QStringLiteral("color: white;"));
        return l;
    };
    auto* details = new QLabel(QStringLiteral("Applies to the main camera only"));
    details->setStyleSheet(QStringLiteral("color: #B5CCD8;"));
    r = row(col);
    // A card looks selected when its own value equals the chosen one: 1 and 1 here, 2 and 1 for
    // the next. The callbacks are empty, so a click does not move the selection to the other card.
    r->addWidget(new RadioOptionCard<int>(
                     makeTitle(QStringLiteral("Selected option")), 1, 1, [](const int&) {}, t, details),
                 1);
    r->addWidget(new RadioOptionCard<int>(
                     makeTitle(QStringLiteral("Other option")), 2, 1, [](const int&) {}, t),
                 1);
    // These check boxes are meant for a white dialog, so they get a white panel of their own
    // instead of the column's themed background.
    auto* white = new QWidget(root);
    white->setAutoFillBackground(true);
    QPalette wp = white->palette();
    wp.setColor(QPalette::Window, Qt::white);
    white->setPalette(wp);
    auto* wl = new QVBoxLayout(white);
    wl->setContentsMargins(0, 6, 0, 6);
    wl->addWidget(new SettingsCheckboxOption(
        true, [](bool) {}, QStringLiteral("Show camera selection at start")));
    wl->addWidget(new SettingsCheckboxOption(
        false, [](bool) {}, QStringLiteral("Send anonymous statistics")));
    col->addWidget(white);

    col->addWidget(
        heading(QStringLiteral("Camera controls: slider, range slider, switch, options, drop-down"), root));
    // Adds one camera control under the given label. The kind decides which control is built
    // inside, and dimming greys the label together with it. The callbacks are empty, so moving a
    // control reaches no camera.
    auto addRow = [&](const QString& label, PropertyControlKind kind, bool dimmed = false) {
        PropertyControlConfig config;
        config.displayName = label;
        config.isDimmed = dimmed;
        config.isLabelDisabled = dimmed;
        config.kind = std::move(kind);
        col->addWidget(new PropertyControl(
            container, config, [](int) {}, [](PropertyIdentifier, int) {}));
    };
    // The limits 0 and 255 and the value 128 appear both for the slider and for its text field.
    // Change them together, or the two would disagree.
    addRow(QStringLiteral("Brightness"),
           SliderPropertyConfig{
               {0, 255, 128, 1, 128, true, false}, {QStringLiteral("128"), true, 0, 255}, true});
    // The last argument goes to addRow() and dims the row. The field shows "Auto" where a number
    // would stand.
    addRow(QStringLiteral("Gain"),
           SliderPropertyConfig{
               {0, 100, 40, 1, std::nullopt, false, true}, {QStringLiteral("Auto"), false, 0, 100}, false},
           true);
    // Each end has limits of its own: the lower value, 20, lies within 0 to 50 and the upper one,
    // 70, within 40 to 100. The two ranges overlap between 40 and 50. The same limits are repeated
    // for the two text fields.
    addRow(QStringLiteral("Ratio"), RangeSliderPropertyConfig{{0,
                                                               100,
                                                               {20, 70},
                                                               0,
                                                               50,
                                                               40,
                                                               100,
                                                               1,
                                                               true,
                                                               false,
                                                               IspPropertyId::ehdrRatioMin,
                                                               IspPropertyId::ehdrRatioMax},
                                                              {QStringLiteral("20"), true, 0, 50},
                                                              {QStringLiteral("70"), true, 40, 100}});
    addRow(QStringLiteral("eHDR"), SwitchPropertyConfig{{true, true, t}, 0, 1});
    // The three labels and the values 0, 1 and 2 belong together by position, so both lists need
    // the same length.
    addRow(QStringLiteral("Flicker"),
           TogglePropertyConfig{{{QStringLiteral("Off"), QStringLiteral("50 Hz"), QStringLiteral("60 Hz")},
                                 1,
                                 true,
                                 std::nullopt,
                                 std::nullopt},
                                {0, 1, 2}});
    DropdownConfig effects;
    effects.items = {QStringLiteral("None"), QStringLiteral("Black & White"), QStringLiteral("Sepia")};
    // Counted from 0, this selects "Sepia".
    effects.selectedIndex = 2;
    addRow(QStringLiteral("Effect"), DropdownPropertyConfig{effects});
    col->addWidget(heading(
        QStringLiteral("Exposure time editor and unit, live read-outs (value, error), switch off / disabled"),
        root));
    addRow(QStringLiteral("Exposure"),
           UnitAdjustPropertyConfig{QStringLiteral("IspPropertyId.exposureTime"),
                                    {15000, true, 10, 100000, std::nullopt, 1000, 3}});
    // The label is empty, so the read-out appears as a line of its own below the exposure row.
    // This one has a value.
    addRow(QString(), RealtimePropertyConfig{1500, 9, TimeUnit::milliseconds, std::nullopt,
                                             QStringLiteral("RealtimePropertyId.currentExposureTime")});
    // The same read-out with no value and an error text in its place, to show how a failed reading
    // looks.
    addRow(QString(), RealtimePropertyConfig{std::nullopt, std::nullopt, TimeUnit::microseconds,
                                             QStringLiteral("Failed to get current gain: timeout"),
                                             QStringLiteral("RealtimePropertyId.currentExposureTime")});
    r = row(col);
    // The first flag is the state and the second whether it can be used: this switch is off but
    // usable, the next is on but disabled.
    r->addWidget(new SwitchButton(
        {false, true, t}, [](bool) {}, QStringLiteral("Off"), QStringLiteral("On")));
    r->addWidget(new SwitchButton(
        {true, false, t}, [](bool) {}, QStringLiteral("Disable"), QStringLiteral("Enable")));
    r->addStretch();

    col->addWidget(heading(QStringLiteral("Activity log panel"), root));
    // Reads from the shared container, so every column shows the same entries, which main()
    // records before it builds the columns.
    col->addWidget(new ActivityLogContent(container, root));
    // Takes up the spare height, so that the controls are not spread apart when the column is made
    // taller.
    col->addStretch();
    return out;
}

}  // namespace

// Prepares sample log entries, builds one column for each predefined theme and puts them side by
// side in a scroll area. With --screenshot the window is sized to the whole gallery, and two
// timers open the pop-ups and take the picture. Otherwise it stays open for use.
int main(int argc, char** argv) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Every shared control in the three colour themes, side by side."));
    parser.addHelpOption();
    QCommandLineOption shot(QStringLiteral("screenshot"),
                            QStringLiteral("Write a PNG of the window and quit."), QStringLiteral("path"));
    QCommandLineOption svg(QStringLiteral("svg-folder"), QStringLiteral("Folder of the SVG icons."),
                           QStringLiteral("dir"));
    parser.addOption(shot);
    parser.addOption(svg);
    // --help is answered before the window system starts, so that it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--help-all") == 0 ||
            std::strcmp(argv[i], "-h") == 0) {
            QCoreApplication help(argc, argv);
            parser.process(help);  // prints the switches and ends the program
        }
    }
    // Has to come before QApplication, since Qt ends the process itself when there is no display
    // to connect to.
    if (const QString noDisplay = zv::missingDisplayReason(argc, argv); !noDisplay.isEmpty()) {
        std::fprintf(stderr, "widget_gallery: %s\n", qPrintable(noDisplay));
        return 1;
    }
    QApplication app(argc, argv);
    parser.process(app);
    // Set before any column is built, so that the very first icon is already looked for in this
    // folder.
    if (parser.isSet(svg)) KitIcon::setSvgFolder(parser.value(svg));

    // Declared before the window and therefore destroyed after it; the controls and log panels
    // were given a reference to it.
    ProviderContainer container;
    auto& log = container.read(userEventLogProvider);
    // One base time for all entries keeps their distances exact. At 12:00:00 they are dated
    // 11:58:00, 11:59:00 and 12:00:00. There is one entry for each severity, and only the error
    // carries a detail text.
    const QDateTime base = QDateTime::currentDateTime();
    log.record(QStringLiteral("Streaming started on the main camera."), UserEventLogSeverity::info,
               QStringLiteral("Local Camera"), QStringLiteral("Camera selected"), std::nullopt,
               base.addSecs(-120));
    log.record(QStringLiteral("The camera answered slowly after a format change."),
               UserEventLogSeverity::warning, QStringLiteral("Camera Controls"),
               QStringLiteral("Slow response"), std::nullopt, base.addSecs(-60));
    log.record(QStringLiteral("Firmware update failed."), UserEventLogSeverity::error,
               QStringLiteral("Firmware"), QStringLiteral("Update failed"),
               QStringLiteral("Device disconnected during transfer"), base);

    // One provider per column, none of them stored.
    std::vector<std::unique_ptr<ThemeProvider>> themes;
    // The three columns scroll inside a window that fits a 1600 x 1000 screen; for a screenshot the
    // window takes the whole gallery.
    QScrollArea window;
    window.setWindowTitle(QStringLiteral("ZantriViewer widget gallery"));
    // Lets the gallery grow with the window. When the window becomes smaller than the gallery's
    // minimum size, it scrolls.
    window.setWidgetResizable(true);
    auto* gallery = new QWidget;
    auto* columns = new QHBoxLayout(gallery);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    // In the order of the themes. The screenshot code uses the entries 0 and 1, so it needs at
    // least two themes.
    std::vector<Column> built;
    for (const auto& t : PredefinedThemes::allThemes()) {
        // Each provider is allocated on its own, so its address stays the same when the vector
        // grows. The columns already built hold a pointer to theirs.
        themes.push_back(std::make_unique<ThemeProvider>());
        (void)themes.back()->changeTheme(t);
        // The theme is chosen first, because buildColumn() reads it once, for the background, the
        // title and the controls that take their colours as an argument.
        built.push_back(buildColumn(*themes.back(), container, gallery));
        // Equal stretch factors share the width evenly between the columns.
        columns->addWidget(built.back().root, 1);
    }
    // The scroll area takes ownership of the gallery, and with it of all the columns.
    window.setWidget(gallery);
    if (parser.isSet(shot)) {
        // Without this the bars could take up room and appear in the picture.
        window.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        window.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Takes the larger of the two sizes for width and height separately: 1500x2000 and
        // 1600x1800 give 1600x2000.
        const QSize whole = gallery->sizeHint().expandedTo(gallery->minimumSizeHint());
        // The scroll area's border lies on both sides, so a frame of 1 adds 2 to the width and 2
        // to the height.
        const int frame = 2 * window.frameWidth();
        // Wrapped text can need more height at this width than the size hint says. When the layout
        // does not depend on the width, heightForWidth() gives -1 and the hint's height is used.
        window.resize(whole.width() + frame,
                      std::max(whole.height(), gallery->heightForWidth(whole.width())) + frame);
    } else {
        window.resize(1560, 940);
    }
    window.show();

    if (parser.isSet(shot)) {
        const QString path = parser.value(shot);
        // Opens the pop-ups once the window has been shown and laid out, in different columns so
        // that they do not cover each other. The picture follows 600 ms later, which leaves the
        // tooltip time for its delay.
        QTimer::singleShot(300, &window, [&] {
            built[0].dropdown->toggleDropdown();
            built[1].tooltip->scheduleShowTooltip();
        });
        // The path is copied because it is local to this block, which is left before the event
        // loop starts. The window and the columns live until main() returns and can be used by
        // reference.
        QTimer::singleShot(900, &window, [&, path] {
            const bool ok = window.grab().save(path);
            // The exit code tells a calling script whether the picture could be written.
            QApplication::exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
