/*
 * Checks the parser that turns a semicolon-separated script into steps, and the scenes whose
 * scripts are written in that language. Two tables do most of the work: one pairs a single-step
 * text with the exact fields the parsed step must hold, the other pairs a faulty text with a
 * fragment its error must contain. Both tables go through parseSteps, whose result offers steps or
 * an error. The remaining tests cover splitting and numbering across several steps, then run the
 * entries of scenes() through the same parser. The tests share no state, so their order does not
 * matter.
 */
#include "tour_step.h"

#include <csignal>

#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <gtest/gtest.h>

namespace zv::tour {
namespace {

// Rows are filled by position, so a new field belongs at the end; putting one in the middle would
// shift the values in the longer rows. The defaulted fields let a row stop at the last one its
// step kind sets. "wheel:picture=-2" has to spell out false, 0, 0, 0 before it reaches dy = -2.
struct GoodCase {
    const char* text;
    StepKind kind;
    const char* target;
    // Null and "" mean different things: "type:field=" expects an empty value that is present,
    // while "quit" expects none at all.
    const char* value;  // null: no '=<text>'
    bool on = false;
    // Set by wait, and by recording:slow-encoder, where "=120" must give both the value "120" and
    // ms 120.
    int ms = 0;
    // Its meaning depends on the kind: the percentage for percent, the number after format, and
    // the platform's signal number for signal, so "signal:TERM" expects SIGTERM.
    int index = 0;
    int dx = 0;
    // Besides the vertical part of click and drag offsets, this holds the wheel notches, so
    // "wheel:picture=3" expects dy 3 and dx 0.
    int dy = 0;
};

TEST(TourStepParse, ReadsEveryKindOfStep) {
    // Several rows pin down where the text is cut. Only the first '=' separates target from value,
    // so "type:field=a=b" gives "field" and "a=b". The C++ literal "a\\;b" is a\;b in the script,
    // where the backslash keeps the semicolon from ending the step and is then dropped. Spaces
    // around a target are trimmed, yet "percent:...= 0" keeps " 0" as its value while index is 0.
    // A logged step puts its text in the value and leaves the target empty.
    const GoodCase cases[] = {
        {"tab:Settings", StepKind::tab, "Settings", nullptr},
        {"tab: Labs (beta) ", StepKind::tab, "Labs (beta)", nullptr},
        {"developer:on", StepKind::developer, "", nullptr, true},
        {"developer:off", StepKind::developer, "", nullptr, false},
        {"click:window-close-button", StepKind::click, "window-close-button", nullptr},
        {"type:developerToolCommandField=AR, 0x0000", StepKind::type, "developerToolCommandField",
         "AR, 0x0000"},
        {"type:field=", StepKind::type, "field", ""},
        {"type:field=a=b", StepKind::type, "field", "a=b"},
        {"type:field=a\\;b", StepKind::type, "field", "a;b"},
        {"key:Ctrl+Shift+S", StepKind::key, "Ctrl+Shift+S", nullptr},
        {"key:Return", StepKind::key, "Return", nullptr},
        {"key:Ctrl+K, Ctrl+C", StepKind::key, "Ctrl+K, Ctrl+C", nullptr},
        {"wait:0", StepKind::wait, "", nullptr, false, 0},
        {"wait:250", StepKind::wait, "", nullptr, false, 250},
        {"until:snackbar", StepKind::until, "snackbar", nullptr},
        {"until:status=Ready: 3 cameras", StepKind::until, "status", "Ready: 3 cameras"},
        {"percent:rowStatus=50", StepKind::percent, "rowStatus", "50", false, 0, 50},
        {"percent:row[/dev/video0]>rowStatus= 0", StepKind::percent, "row[/dev/video0]>rowStatus", " 0",
         false, 0, 0},
        {"usable:updateButton", StepKind::usable, "updateButton", nullptr},
        {"shot:tab-settings", StepKind::shot, "tab-settings", nullptr},
        {"shot:a.b_c", StepKind::shot, "a.b_c", nullptr},
        {"quit", StepKind::quit, "", nullptr},
        {"select:/dev/video0", StepKind::select, "/dev/video0", nullptr},
        {"select: 127.0.0.2 ", StepKind::select, "127.0.0.2", nullptr},
        {"pick:firmwareVersionList=2.2.0 (latest)", StepKind::pick, "firmwareVersionList", "2.2.0 (latest)"},
        {"scroll:property_controls_isp", StepKind::scroll, "property_controls_isp", nullptr},
        {"scroll:streamingFormatContent", StepKind::scroll, "streamingFormatContent", nullptr},
        {"format: 4", StepKind::format, "", nullptr, false, 0, 4},
        {"hover:camera-preview-viewport", StepKind::hover, "camera-preview-viewport", nullptr},
        {"hover:camera-preview-viewport=Stop", StepKind::hover, "camera-preview-viewport", "Stop"},
        {"wheel:camera-preview-viewport=3", StepKind::wheel, "camera-preview-viewport", "3", false, 0, 0, 0,
         3},
        {"wheel:picture=-2", StepKind::wheel, "picture", "-2", false, 0, 0, 0, -2},
        {"drag:picture=-160,90", StepKind::drag, "picture", "-160,90", false, 0, 0, -160, 90},
        {"click:propertyControl[Brightness]>plusButton", StepKind::click,
         "propertyControl[Brightness]>plusButton", nullptr},
        {"click:navigator-route=0,-330", StepKind::click, "navigator-route", "0,-330", false, 0, 0, 0, -330},
        {"saved:snapshot", StepKind::saved, "snapshot", nullptr},
        {"show:camera-selection", StepKind::show, "camera-selection", nullptr},
        {"refresh: version-check", StepKind::refresh, "version-check", nullptr},
        {"saved: recording", StepKind::saved, "recording", nullptr},
        {"saved:logs", StepKind::saved, "logs", nullptr},
        {"saved:settings", StepKind::saved, "settings", nullptr},
        {"signal:TERM", StepKind::signal, "TERM", nullptr, false, 0, SIGTERM},
        {"signal: INT", StepKind::signal, "INT", nullptr, false, 0, SIGINT},
        {"fixture: tour-logo.svg", StepKind::fixture, "tour-logo.svg", nullptr},
        {"answered: version-check", StepKind::answered, "version-check", nullptr},
        {"stub:SYNC=fail", StepKind::stub, "SYNC", "fail"},
        {"recording:slow-encoder=120", StepKind::recording, "slow-encoder", "120", false, 120},
        {"recording:delete-folder", StepKind::recording, "delete-folder", nullptr},
        {"snapshot: delete-folder", StepKind::snapshot, "delete-folder", nullptr},
        {"gone:firmwareListDialog", StepKind::gone, "firmwareListDialog", nullptr},
        {"stub:PKEXEC=", StepKind::stub, "PKEXEC", ""},
        {"stub:hide=pkexec", StepKind::stub, "hide", "pkexec"},
        {"swap:fifo=.local/share/app.log", StepKind::swap, "fifo", ".local/share/app.log"},
        {"swap:loop=Pictures", StepKind::swap, "loop", "Pictures"},
        {"swap:file=Pictures", StepKind::swap, "file", "Pictures"},
        {"snapshot:delete-file", StepKind::snapshot, "delete-file", nullptr},
        {"firmware:swap-before-flash=tour-uvc.img", StepKind::firmware, "swap-before-flash", "tour-uvc.img"},
        {"firmware:cut-during-copy=tour-uvc.img", StepKind::firmware, "cut-during-copy", "tour-uvc.img"},
        {"firmware:hang-copy", StepKind::firmware, "hang-copy", nullptr},
        {"logged: texture for simulation-bralix-rtsp-0", StepKind::logged, "",
         "texture for simulation-bralix-rtsp-0"},
        {"swap:oversized=logs/app.log", StepKind::swap, "oversized", "logs/app.log"},
        {"swap:stale-lock=.config/a.ini.lock", StepKind::swap, "stale-lock", ".config/a.ini.lock"},
    };
    for (const auto& c : cases) {
        // All rows fail at the same source lines, so the trace is what tells which text was being
        // parsed.
        SCOPED_TRACE(c.text);
        const auto result = parseSteps(QString::fromUtf8(c.text));
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        // Must be an ASSERT, because front() on an empty list is undefined. The price is that one
        // failure here ends the test and leaves later rows unchecked.
        ASSERT_EQ(result.steps.size(), 1);
        const Step& step = result.steps.front();
        EXPECT_EQ(step.kind, c.kind);
        EXPECT_EQ(step.target, QString::fromUtf8(c.target));
        // Presence is compared separately from content, since an empty value and a missing one
        // would both compare equal to an empty string.
        EXPECT_EQ(step.hasValue, c.value != nullptr);
        if (c.value) {
            EXPECT_EQ(step.value, QString::fromUtf8(c.value));
        }
        // These comparisons run for every row, so they also prove that a step leaves unrelated
        // fields at their defaults: "wait:250" must set ms and keep index, dx and dy at 0.
        EXPECT_EQ(step.on, c.on);
        EXPECT_EQ(step.ms, c.ms);
        EXPECT_EQ(step.index, c.index);
        EXPECT_EQ(step.dx, c.dx);
        EXPECT_EQ(step.dy, c.dy);
    }
}

// The fragment must not be empty, because contains() accepts an empty string and the row would
// then pass with any message.
struct BadCase {
    const char* text;
    const char* why;  // part of the message
};

TEST(TourStepParse, RejectsMalformedStepsNamingThem) {
    // Read the limits together with the accepted rows: percent takes 0 and 50 but not 101 or -5,
    // and wait takes 0 but not -1, 1.5 or 600001. Text made only of separators, such as " ; ;", is
    // an error and not an empty success. Paths for swap and firmware are refused when they contain
    // '..', and swap also refuses a leading slash or an empty part as in "a//b".
    const BadCase cases[] = {
        {"", "no steps"},
        {" ; ;", "no steps"},
        {"tab", "expected <kind>:<argument>"},
        {"tab:", "tab label"},
        {"developer:maybe", "on or off"},
        {"click:", "objectName"},
        {"click:button=Run", "click:<objectName>[=<dx>,<dy>]"},
        {"click:button=10", "click:<objectName>[=<dx>,<dy>]"},
        {"scroll:panel=down", "takes no"},
        {"type:field", "type:<objectName>=<text>"},
        {"type:=text", "objectName"},
        {"until:=Ready", "objectName"},
        {"percent:rowStatus", "percent:<objectName>=<0 to 100>"},
        {"percent:rowStatus=50%", "percent:<objectName>=<0 to 100>"},
        {"percent:rowStatus=101", "percent:<objectName>=<0 to 100>"},
        {"percent:rowStatus=-5", "percent:<objectName>=<0 to 100>"},
        {"percent:=50", "objectName"},
        {"key:", "not a key sequence"},
        {"key:Ctrl+Foo", "not a key sequence"},
        {"wait:", "milliseconds"},
        {"wait:-1", "milliseconds"},
        {"wait:1.5", "milliseconds"},
        {"wait:600001", "at most"},
        {"shot:", "picture name"},
        {"shot:../outside", "picture name"},
        {"shot:sub/picture", "picture name"},
        {"shot:.hidden", "picture name"},
        {"quit:now", "no argument"},
        {"jump:home", "unknown step kind 'jump'"},
        {"select:", "device path or camera address"},
        {"pick:list", "pick:<objectName>=<row text>"},
        {"pick:list=", "pick:<objectName>=<row text>"},
        {"pick:=2.2.0", "objectName"},
        {"scroll:panel=below", "takes no"},
        {"format:", "format index"},
        {"format:-1", "format index"},
        {"format:1080p", "format index"},
        {"hover:", "objectName"},
        {"wheel:picture", "wheel:<objectName>=<notches"},
        {"wheel:picture=0", "not 0"},
        {"wheel:picture=up", "wheel:<objectName>=<notches"},
        {"wheel:picture=120", "wheel:<objectName>=<notches"},
        {"drag:picture", "drag:<objectName>=<dx>,<dy>"},
        {"drag:picture=10", "drag:<objectName>=<dx>,<dy>"},
        {"drag:picture=10,x", "drag:<objectName>=<dx>,<dy>"},
        {"saved:", "saved:snapshot, saved:recording, saved:logs or saved:settings"},
        {"saved:picture", "saved:snapshot, saved:recording, saved:logs or saved:settings"},
        {"signal:KILL", "signal:TERM or signal:INT"},
        {"signal:15", "signal:TERM or signal:INT"},
        {"fixture:../x.svg", "no folders"},
        {"fixture:", "no folders"},
        {"answered:", "expected answered:version-check"},
        {"answered:firmware", "expected answered:version-check"},
        {"stub:SYNC", "expected stub:KNOB=value"},
        {"recording:slow-encoder=fast", "expected milliseconds"},
        {"recording:delete-folder=now", "expected recording:slow-encoder=<ms> or recording:delete-folder"},
        {"recording:faster", "expected recording:slow-encoder=<ms> or recording:delete-folder"},
        {"snapshot:delete-everything", "expected snapshot:delete-folder or snapshot:delete-file"},
        {"gone:firmwareListDialog=x", "takes no '=<text>'"},
        {"stub:sync=fail", "upper-case"},
        {"stub:SYNC=$(touch x)", "letters, digits"},
        {"stub:hide=bash", "pkexec, sync, sudo or systemctl"},
        {"show:no-camera", "expected show:camera-selection"},
        {"refresh:", "expected refresh:version-check"},
        {"swap:pipe=a.log", "expected swap:fifo=<path>"},
        {"swap:fifo", "expected swap:fifo=<path>"},
        {"swap:fifo=../outside", "no '..'"},
        {"swap:folder=/etc/passwd", "no '..'"},
        {"swap:loop=a//b", "no '..'"},
        {"firmware:swap=a.img", "expected firmware:swap-before-flash=<path>"},
        {"firmware:swap-before-flash", "expected firmware:swap-before-flash=<path>"},
        {"firmware:swap-before-flash=../a.img", "no '..'"},
        {"firmware:cut-during-copy", "expected firmware:swap-before-flash=<path>"},
        {"firmware:hang-copy=a.img", "takes no '=<path>'"},
        {"logged: ", "expected logged:<text>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = parseSteps(QString::fromUtf8(c.text));
        // EXPECT is enough here, since nothing below indexes into the steps, and a wrong row does
        // not hide the ones after it.
        EXPECT_FALSE(result.ok());
        // A failed parse must hand back no steps, so a caller cannot run part of a rejected
        // script.
        EXPECT_TRUE(result.steps.isEmpty());
        // Matching a fragment leaves the rest of the message, such as the step number in front,
        // free to change without touching the table.
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.why))) << result.error.toStdString();
    }
}

TEST(TourStepParse, SplitsOnSemicolonsSkipsEmptyStepsAndNumbersTheFailingOne) {
    // Splitting gives " tab:Tools ", "", " shot:tools ", " quit" and "". The two empty pieces are
    // dropped, including the one after the trailing semicolon, which leaves three steps.
    const auto good = parseSteps(QStringLiteral(" tab:Tools ;; shot:tools ; quit;"));
    ASSERT_TRUE(good.ok()) << good.error.toStdString();
    // Stops the test before the indexing below could run past the end of a shorter list.
    ASSERT_EQ(good.steps.size(), 3);
    EXPECT_EQ(good.steps[0].kind, StepKind::tab);
    EXPECT_EQ(good.steps[1].target, QStringLiteral("tools"));
    EXPECT_EQ(good.steps[2].kind, StepKind::quit);

    // Two valid steps come first, so the failing one must be reported as step 3, counted from one
    // and quoted as written. Valid steps ahead of it do not make the result ok.
    const auto bad = parseSteps(QStringLiteral("tab:Tools;shot:tools;click:"));
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error.startsWith(QStringLiteral("step 3 \"click:\""))) << bad.error.toStdString();
}

TEST(TourScenes, EverySceneParsesAndNamesAreUnique) {
    QSet<QString> names;
    // Iterating by reference matters: the address of each scene is compared with findScene's
    // result below, and a copy would have a different address.
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name.toStdString());
        // Has to come before the insert, otherwise each name would find itself and be reported as
        // a duplicate.
        EXPECT_FALSE(names.contains(scene.name));
        names.insert(scene.name);
        const auto parsed = parseSteps(scene.steps);
        EXPECT_TRUE(parsed.ok()) << parsed.error.toStdString();
        // Compares addresses, not contents, so scenes() and findScene must refer to the same
        // stored objects.
        EXPECT_EQ(findScene(scene.name), &scene);
        // A scene's own fault knobs join the peer's JSON list.
        if (!scene.catalogueFaults.isEmpty()) {
            QJsonParseError error{};
            // The knobs are stored as bare list elements without brackets, so they are wrapped in
            // a pair to form a complete document. Several elements need commas between them, and a
            // trailing comma would fail, as Qt's JSON parser is strict.
            const auto knobs = QJsonDocument::fromJson("[" + scene.catalogueFaults.toUtf8() + "]", &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
            EXPECT_TRUE(knobs.isArray());
        }
    }
    // An unknown name must give null, which callers have to check before using the scene.
    EXPECT_EQ(findScene(QStringLiteral("no-such-scene")), nullptr);
}

}  // namespace
}  // namespace zv::tour
