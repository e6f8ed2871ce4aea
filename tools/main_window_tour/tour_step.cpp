/*
 * Turns the text of a tour into checked steps, holds the named scenes and carries out swap steps
 * on the disk. parseSteps cuts the text with splitSteps and hands the trimmed pieces to parseOne,
 * which fills a Step and answers with an empty string or the reason it is malformed; the first
 * reason throws away the steps parsed so far. Scenes keep their steps as text in that same form.
 * swapInHome leans on the path check parseOne made, so a step should go through the parser before
 * it gets there. The shared state is limited to constant patterns and lists, built on first use
 * and then kept.
 */
#include "tour_step.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QRegularExpression>

#include "ai_model_scenes.h"
#include "app_settings_scenes.h"
#include "app_update_scenes.h"
#include "bralix_scenes.h"
#include "camera_scenes.h"
#include "capture_scenes.h"
#include "driver_scenes.h"
#include "e2e_scenes.h"
#include "encoder_scenes.h"
#include "endless_header_scenes.h"
#include "file_reading_scenes.h"
#include "file_tools_scenes.h"
#include "gmsl_scenes.h"
#include "imu_scenes.h"
#include "multi_firmware_scenes.h"
#include "newcomer_scenes.h"
#include "osp_profile_scenes.h"
#include "overlay_scenes.h"
#include "own_file_scenes.h"
#include "preview_panel_scenes.h"
#include "profile_file_scenes.h"
#include "profile_scenes.h"
#include "property_controls_scene.h"
#include "recondition_scenes.h"
#include "simulation_scenes.h"
#include "stored_file_scenes.h"
#include "streaming_format_scenes.h"

namespace zv::tour {

namespace {

// Walks the text once, ending a piece at an unescaped ';'. For example, 'type:box=a\;b;quit' gives
// 'type:box=a;b' and 'quit'. Empty pieces are kept here, and parseSteps skips them.
QStringList splitSteps(const QString& text) {
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash escapes just ';' and another backslash. Before any other character, or at
        // the very end of the text, it stays as an ordinary character, so key sequences or
        // patterns holding one survive.
        if (c == u'\\' && i + 1 < text.size() && (text[i + 1] == u';' || text[i + 1] == u'\\')) {
            // The increment moves past the escaped character, so an escaped ';' is not seen again
            // as a separator, nor an escaped backslash as the start of a new escape.
            current += text[++i];
        } else if (c == u';') {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last piece has no ';' after it, so it is added here; an empty text therefore gives one
    // empty piece.
    parts << current;
    return parts;
}

// Picture names become file names inside the shots folder, so they may not leave it.
bool isSafePictureName(const QString& name) {
    // The first character must be a letter or digit, which rules out hidden files and a name that
    // reads as an option. '/' is not in the set at all, and 'a..b' passes the pattern but falls to
    // the check for '..'.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    return pattern.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

// A sequence may hold several key combinations, such as 'Ctrl+K, Ctrl+S'. Qt keeps an entry it
// can't read as Key_unknown and does not fail as a whole, so the entries have to be looked at one
// by one.
bool isValidKeySequence(const QString& text) {
    const QKeySequence seq = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (seq.isEmpty()) return false;
    for (int i = 0; i < seq.count(); ++i) {
        if (seq[i].key() == Qt::Key_unknown) return false;
    }
    return true;
}

// Returns an empty string when the step is well formed, else why not.
// Why a swap's path is no path in the home folder, or nothing.
QString homePathProblem(const QString& path) {
    // Splitting keeps empty parts, and the pattern needs at least one character. An absolute path
    // like '/etc' starts with an empty part and is refused, as are 'a//b', 'a/' and an empty path.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9._-]+$"));
    const QStringList parts = path.split(u'/');
    for (const QString& part : parts) {
        // The pattern allows dots, so '.' and '..' have to be named here; a part such as '.config'
        // is still accepted.
        if (!name.match(part).hasMatch() || part == QStringLiteral(".") || part == QStringLiteral(".."))
            return QStringLiteral(
                "a path in the home folder is names of letters, digits, '.', '_' and '-' joined by '/' "
                "(no '..')");
    }
    return {};
}

// Fills the step as it goes, so on a refusal the step may be half filled and the caller has to
// drop it. Expects the text already trimmed, since 'quit' is compared as a whole.
QString parseOne(const QString& text, Step& step) {
    step.text = text;
    if (text == QStringLiteral("quit")) {
        step.kind = StepKind::quit;
        return {};
    }
    // The first colon ends the kind, so the argument may hold more of them: 'type:box=a:b' has the
    // kind 'type' and the argument 'box=a:b'.
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) return QStringLiteral("expected <kind>:<argument> or quit");
    const QString kind = text.left(colon).trimmed();
    const QString arg = text.mid(colon + 1);
    // A plain 'quit' has returned above, so what gets here is 'quit:' with or without something
    // after it; it gets its own message instead of the one for an unknown kind.
    if (kind == QStringLiteral("quit")) return QStringLiteral("quit takes no argument");

    // "<target>=<value>" or "<target>", both trimmed.
    auto targetAndValue = [&] {
        // The first '=' separates the two, so a value may itself contain '='.
        const qsizetype eq = arg.indexOf(u'=');
        step.target = (eq < 0 ? arg : arg.left(eq)).trimmed();
        step.value = eq < 0 ? QString() : arg.mid(eq + 1).trimmed();
        // Tells '<target>=' from '<target>': the value is empty in both, and some kinds accept one
        // form and refuse the other.
        step.hasValue = eq >= 0;
    };
    // Differs from targetAndValue in that it insists on a name, can refuse a value, and leaves the
    // value untrimmed, because spaces can matter in text to type or to look for. 'type:box= a'
    // keeps the space before 'a'; spaces at the very end are gone already, as parseSteps trims the
    // whole step.
    auto nameAndValue = [&](bool valueAllowed) -> QString {
        const qsizetype eq = arg.indexOf(u'=');
        step.target = (eq < 0 ? arg : arg.left(eq)).trimmed();
        if (step.target.isEmpty()) return QStringLiteral("an objectName is needed");
        if (eq >= 0) {
            if (!valueAllowed) return QStringLiteral("takes no '=<text>'");
            step.hasValue = true;
            step.value = arg.mid(eq + 1);
        }
        return {};
    };

    if (kind == QStringLiteral("tab")) {
        step.kind = StepKind::tab;
        step.target = arg.trimmed();
        return step.target.isEmpty() ? QStringLiteral("a tab label is needed") : QString();
    }
    if (kind == QStringLiteral("developer")) {
        step.kind = StepKind::developer;
        const QString mode = arg.trimmed();
        if (mode != QStringLiteral("on") && mode != QStringLiteral("off"))
            return QStringLiteral("expected on or off");
        step.on = mode == QStringLiteral("on");
        return {};
    }
    if (kind == QStringLiteral("click")) {
        step.kind = StepKind::click;
        const QString why = nameAndValue(true);
        // Without a value, why is empty here and the plain click is accepted, with dx and dy left
        // at 0 and hasValue false. Only a given value goes on to be read as an offset.
        if (!why.isEmpty() || !step.hasValue) return why;
        // At most four digits with an optional minus, so toInt can't overflow. '12,-5' gives dx 12
        // and dy -5; a space next to the comma is refused.
        static const QRegularExpression offset(QStringLiteral("^(-?[0-9]{1,4}),(-?[0-9]{1,4})$"));
        const auto match = offset.match(step.value.trimmed());
        if (!match.hasMatch()) return QStringLiteral("expected click:<objectName>[=<dx>,<dy>]");
        step.dx = match.captured(1).toInt();
        step.dy = match.captured(2).toInt();
        return {};
    }
    if (kind == QStringLiteral("scroll")) {
        step.kind = StepKind::scroll;
        return nameAndValue(false);
    }
    if (kind == QStringLiteral("type")) {
        step.kind = StepKind::type;
        const QString why = nameAndValue(true);
        if (!why.isEmpty()) return why;
        // 'type:box=' is well formed and carries an empty text, while 'type:box' is refused. That
        // is why hasValue is tested and not the value.
        return step.hasValue ? QString() : QStringLiteral("expected type:<objectName>=<text>");
    }
    if (kind == QStringLiteral("until")) {
        step.kind = StepKind::until;
        return nameAndValue(true);
    }
    if (kind == QStringLiteral("gone")) {
        step.kind = StepKind::gone;
        return nameAndValue(false);
    }
    if (kind == QStringLiteral("percent")) {
        step.kind = StepKind::percent;
        const QString why = nameAndValue(true);
        if (!why.isEmpty()) return why;
        static const QRegularExpression figure(QStringLiteral("^[0-9]{1,3}$"));
        const QString value = step.value.trimmed();
        // The pattern lets through up to 999 and shuts out signs and fractions, then the
        // comparison sets the real limit: '100' passes and '101' does not.
        if (!step.hasValue || !figure.match(value).hasMatch() || value.toInt() > 100)
            return QStringLiteral("expected percent:<objectName>=<0 to 100>");
        step.index = value.toInt();
        return {};
    }
    if (kind == QStringLiteral("usable")) {
        step.kind = StepKind::usable;
        return nameAndValue(false);
    }
    if (kind == QStringLiteral("select")) {
        step.kind = StepKind::select;
        // The whole argument is the target, with no split at '=', so a path or address containing
        // '=' or ':' arrives intact.
        step.target = arg.trimmed();
        return step.target.isEmpty() ? QStringLiteral("a device path or camera address is needed")
                                     : QString();
    }
    if (kind == QStringLiteral("pick")) {
        step.kind = StepKind::pick;
        const QString why = nameAndValue(true);
        if (!why.isEmpty()) return why;
        // Unlike type, an empty value is refused: an empty text would not say which row is meant.
        return step.hasValue && !step.value.isEmpty()
                   ? QString()
                   : QStringLiteral("expected pick:<objectName>=<row text>");
    }
    if (kind == QStringLiteral("capture")) {
        step.kind = StepKind::capture;
        step.target = arg.trimmed();
        return step.target == QStringLiteral("snapshot") ? QString()
                                                         : QStringLiteral("expected capture:snapshot");
    }
    if (kind == QStringLiteral("key")) {
        step.kind = StepKind::key;
        step.target = arg.trimmed();
        return isValidKeySequence(step.target) ? QString() : QStringLiteral("not a key sequence");
    }
    if (kind == QStringLiteral("grid")) {
        step.kind = StepKind::grid;
        static const QRegularExpression count(QStringLiteral("^[1-8]$"));
        if (!count.match(arg.trimmed()).hasMatch())
            return QStringLiteral("expected a slot count from 1 to 8");
        // The pattern has admitted a single digit from 1 to 8, so the conversion can't fail.
        step.index = arg.trimmed().toInt();
        return {};
    }
    if (kind == QStringLiteral("format")) {
        step.kind = StepKind::format;
        // Checks the form and no more, so 0 to 999 pass. Whether the camera's list has that
        // position can't be known while parsing.
        static const QRegularExpression index(QStringLiteral("^[0-9]{1,3}$"));
        if (!index.match(arg.trimmed()).hasMatch()) return QStringLiteral("expected a format index");
        step.index = arg.trimmed().toInt();
        return {};
    }
    if (kind == QStringLiteral("hover")) {
        step.kind = StepKind::hover;
        return nameAndValue(true);
    }
    if (kind == QStringLiteral("wheel") || kind == QStringLiteral("drag")) {
        const bool wheel = kind == QStringLiteral("wheel");
        step.kind = wheel ? StepKind::wheel : StepKind::drag;
        const QString why = nameAndValue(true);
        if (!why.isEmpty()) return why;
        static const QRegularExpression notches(QStringLiteral("^-?[0-9]{1,2}$"));
        static const QRegularExpression offset(QStringLiteral("^(-?[0-9]{1,4}),(-?[0-9]{1,4})$"));
        const QString value = step.value.trimmed();
        if (wheel) {
            // Zero is tested as a number because the pattern admits '0', '00' and '-0', which
            // would all turn the wheel by nothing.
            if (!step.hasValue || !notches.match(value).hasMatch() || value.toInt() == 0)
                return QStringLiteral("expected wheel:<objectName>=<notches, not 0>");
            // The notches share dy with the drag's pixels, so a reader of dy must look at the kind
            // first: 'wheel:list=-3' sets dy to -3 and leaves dx at 0.
            step.dy = value.toInt();
            return {};
        }
        const auto match = offset.match(value);
        if (!step.hasValue || !match.hasMatch())
            return QStringLiteral("expected drag:<objectName>=<dx>,<dy>");
        step.dx = match.captured(1).toInt();
        step.dy = match.captured(2).toInt();
        return {};
    }
    if (kind == QStringLiteral("saved")) {
        step.kind = StepKind::saved;
        step.target = arg.trimmed();
        return step.target == QStringLiteral("snapshot") || step.target == QStringLiteral("recording") ||
                       step.target == QStringLiteral("logs") || step.target == QStringLiteral("settings")
                   ? QString()
                   : QStringLiteral("expected saved:snapshot, saved:recording, saved:logs or saved:settings");
    }
    if (kind == QStringLiteral("answered")) {
        step.kind = StepKind::answered;
        step.target = arg.trimmed();
        return step.target == QStringLiteral("version-check")
                   ? QString()
                   : QStringLiteral("expected answered:version-check");
    }
    if (kind == QStringLiteral("show")) {
        step.kind = StepKind::show;
        step.target = arg.trimmed();
        return step.target == QStringLiteral("camera-selection")
                   ? QString()
                   : QStringLiteral("expected show:camera-selection");
    }
    if (kind == QStringLiteral("refresh")) {
        step.kind = StepKind::refresh;
        step.target = arg.trimmed();
        return step.target == QStringLiteral("version-check")
                   ? QString()
                   : QStringLiteral("expected refresh:version-check");
    }
    if (kind == QStringLiteral("peers")) {
        step.kind = StepKind::peers;
        step.target = arg.trimmed();
        return step.target == QStringLiteral("stop") || step.target == QStringLiteral("start")
                   ? QString()
                   : QStringLiteral("expected peers:stop or peers:start");
    }
    if (kind == QStringLiteral("signal")) {
        step.kind = StepKind::signal;
        step.target = arg.trimmed();
        if (step.target == QStringLiteral("TERM")) {
            // The number comes from the platform's header and is kept in index, so whoever plays
            // the step needs no second table from names to signals.
            step.index = SIGTERM;
        } else if (step.target == QStringLiteral("INT")) {
            step.index = SIGINT;
        } else {
            return QStringLiteral("expected signal:TERM or signal:INT");
        }
        return {};
    }
    if (kind == QStringLiteral("fixture")) {
        step.kind = StepKind::fixture;
        step.target = arg.trimmed();
        return isSafePictureName(step.target)
                   ? QString()
                   : QStringLiteral("a fixture name is letters, digits, '.', '_' and '-' (no folders)");
    }
    if (kind == QStringLiteral("swap")) {
        // swap:fifo=<path>, swap:folder=<path>, swap:loop=<path>, swap:file=<path>,
        // swap:oversized=<path>, swap:stale-lock=<path>: a path in the tour's home folder.
        step.kind = StepKind::swap;
        targetAndValue();
        // These names have to match the branches in swapInHome. Its last branch has no test of its
        // own and makes the 'loop' link, so a kind added here without a branch there would
        // silently become a symbolic link.
        static const QStringList kinds{QStringLiteral("fifo"),      QStringLiteral("folder"),
                                       QStringLiteral("loop"),      QStringLiteral("file"),
                                       QStringLiteral("oversized"), QStringLiteral("stale-lock")};
        if (!kinds.contains(step.target) || !step.hasValue)
            return QStringLiteral(
                "expected swap:fifo=<path>, swap:folder=<path>, swap:loop=<path>, swap:file=<path>, "
                "swap:oversized=<path> or swap:stale-lock=<path>");
        return homePathProblem(step.value);
    }
    if (kind == QStringLiteral("firmware")) {
        // firmware:swap-before-flash=<path>: a named pipe takes the place of that path in the home
        // folder when the next firmware update stops the camera's stream, after its image was checked
        // and before the camera is given it. firmware:cut-during-copy=<path>: that path is cut short
        // once the next copy of a picked image copied its first piece, as `cp` onto it would.
        // firmware:hang-copy: the next copy of a picked image never gets past its first piece, as on
        // media that stopped answering.
        step.kind = StepKind::firmware;
        targetAndValue();
        // Settled before the general test below, since this is the one firmware step that must
        // come without a path.
        if (step.target == QStringLiteral("hang-copy")) {
            return step.hasValue ? QStringLiteral("firmware:hang-copy takes no '=<path>'") : QString();
        }
        if ((step.target != QStringLiteral("swap-before-flash") &&
             step.target != QStringLiteral("cut-during-copy")) ||
            !step.hasValue)
            return QStringLiteral(
                "expected firmware:swap-before-flash=<path>, firmware:cut-during-copy=<path> or "
                "firmware:hang-copy");
        return homePathProblem(step.value);
    }
    if (kind == QStringLiteral("logged")) {
        // logged:<text>: waits until the program logs a line holding the text after the last step
        // that is no logged: step began (a restart a click led to, say).
        step.kind = StepKind::logged;
        // The text goes into value with '=' left in it, and target stays empty: 'logged:mode=fast'
        // looks for 'mode=fast'.
        step.value = arg.trimmed();
        step.hasValue = true;
        return step.value.isEmpty() ? QStringLiteral("expected logged:<text>") : QString();
    }
    if (kind == QStringLiteral("recording")) {
        // recording:slow-encoder=<ms> slows the recording plug-in's encoder for the recordings started
        // after it; recording:delete-folder deletes the running recording's folder, as a user would.
        step.kind = StepKind::recording;
        const qsizetype eq = arg.indexOf(u'=');
        step.target = (eq < 0 ? arg : arg.left(eq)).trimmed();
        // A value after delete-folder is not ignored: with an '=' present the step falls through
        // to the message at the end of this block.
        if (step.target == QStringLiteral("delete-folder") && eq < 0) return {};
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        if (step.target == QStringLiteral("slow-encoder") && eq > 0) {
            step.value = arg.mid(eq + 1).trimmed();
            step.hasValue = true;
            if (!digits.match(step.value).hasMatch()) return QStringLiteral("expected milliseconds");
            // Five digits at most, so 0 to 99999 ms fits an int. The digits stay in value as well,
            // as text.
            step.ms = step.value.toInt();
            return {};
        }
        return QStringLiteral("expected recording:slow-encoder=<ms> or recording:delete-folder");
    }
    if (kind == QStringLiteral("snapshot")) {
        // snapshot:delete-folder deletes the next snapshot's folder once its file is written, before
        // the window hears of it, as a user deleting it at that moment would; snapshot:delete-file
        // deletes only its file.
        step.kind = StepKind::snapshot;
        step.target = arg.trimmed();
        // The spelling matters beyond this check: Player::runSnapshot compares with 'delete-file'
        // and takes anything else as the folder, so a name let through here by mistake would
        // delete a whole folder.
        return step.target == QStringLiteral("delete-folder") || step.target == QStringLiteral("delete-file")
                   ? QString()
                   : QStringLiteral("expected snapshot:delete-folder or snapshot:delete-file");
    }
    if (kind == QStringLiteral("stub")) {
        // stub:KNOB=value sets ZV_STUB_KNOB for the stand-ins; stub:hide=pkexec and stub:show=pkexec take
        // a system program away from (or give it back to) the installer.
        step.kind = StepKind::stub;
        const qsizetype eq = arg.indexOf(u'=');
        // Refuses both a missing '=' (-1) and one with nothing before it (0).
        if (eq <= 0)
            return QStringLiteral("expected stub:KNOB=value, stub:hide=<program> or stub:show=<program>");
        step.target = arg.left(eq).trimmed();
        step.value = arg.mid(eq + 1).trimmed();
        step.hasValue = true;
        static const QRegularExpression knob(QStringLiteral("^[A-Z][A-Z_]*$"));
        // The star admits an empty value, so 'stub:KNOB=' is a way to set a knob to nothing.
        static const QRegularExpression value(QStringLiteral("^[A-Za-z0-9._-]*$"));
        static const QStringList programs{QStringLiteral("pkexec"), QStringLiteral("sync"),
                                          QStringLiteral("sudo"), QStringLiteral("systemctl")};
        // Handled before the knob pattern, which takes upper-case letters and '_' and would refuse
        // these lower-case words. Since the two spellings can't overlap, no knob can be mistaken
        // for hide or show.
        if (step.target == QStringLiteral("hide") || step.target == QStringLiteral("show")) {
            return programs.contains(step.value)
                       ? QString()
                       : QStringLiteral("hide and show take pkexec, sync, sudo or systemctl");
        }
        if (!knob.match(step.target).hasMatch())
            return QStringLiteral("a knob is upper-case letters and '_'");
        return value.match(step.value).hasMatch()
                   ? QString()
                   : QStringLiteral("a knob's value is letters, digits, '.', '_' and '-'");
    }
    if (kind == QStringLiteral("wait")) {
        step.kind = StepKind::wait;
        // Nine digits stay below the largest 32-bit int, so toInt succeeds and the comparison with
        // kMaxWaitMs sees the true figure: '600000' passes, '600001' gets the message with the
        // limit.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
        const QString ms = arg.trimmed();
        if (!digits.match(ms).hasMatch()) return QStringLiteral("expected milliseconds");
        step.ms = ms.toInt();
        if (step.ms > kMaxWaitMs) return QStringLiteral("at most %1 ms").arg(kMaxWaitMs);
        return {};
    }
    if (kind == QStringLiteral("shot")) {
        step.kind = StepKind::shot;
        step.target = arg.trimmed();
        return isSafePictureName(step.target)
                   ? QString()
                   : QStringLiteral("a picture name is letters, digits, '.', '_' and '-' (no folders)");
    }
    return QStringLiteral("unknown step kind '%1'").arg(kind);
}

}  // namespace

// All or nothing: on success the error is empty and there is at least one step, on failure the
// list is empty and the error says why.
ParseResult parseSteps(const QString& steps) {
    ParseResult result;
    int number = 0;
    for (const QString& part : splitSteps(steps)) {
        const QString text = part.trimmed();
        if (text.isEmpty()) continue;
        // Counted after empty pieces are skipped, so the number in a message is the place among
        // real steps: in 'quit;;foo' the bad one is step 2.
        ++number;
        Step step;
        const QString why = parseOne(text, step);
        if (!why.isEmpty()) {
            // Drops the good steps found before the bad one, so a caller can't play the first half
            // of a broken tour.
            result.steps.clear();
            // Text and reason go in through one arg call, so a '%3' inside the user's step is not
            // taken for a place to fill.
            result.error = QStringLiteral("step %1 \"%2\": %3").arg(number).arg(text, why);
            return result;
        }
        result.steps << step;
    }
    if (result.steps.isEmpty()) result.error = QStringLiteral("no steps given");
    return result;
}

namespace {

// A new user picks the USB camera in Camera Information, then opens its bootdata in developer mode.
Scene cameraInfoScene() {
    // Each picture follows an until or a short wait, so the window has time to settle before it is
    // taken. The dialog is closed again at the end.
    return {
        QStringLiteral("camera-info"),
        QStringLiteral(
            "Camera Information: the USB camera chosen and its status, then developer mode on and the "
            "Header Info dialog"),
        QStringLiteral("tab:Settings;click:cameraInformationDropdown;click:themedDropdownItem_0;"
                       "until:cameraInformationDetails;wait:300;shot:camera-info-status;"
                       "developer:on;wait:300;shot:camera-info-developer;"
                       "click:cameraInformationBootdataButton;until:cameraBootdataDialogText;"
                       "wait:300;shot:camera-info-bootdata;click:cameraBootdataDialogCloseButton;wait:300")};
}

}  // namespace

// The list is built once and not changed afterwards, so the reference, and the pointers findScene
// gives out, stay good while the program runs.
const QList<Scene>& scenes() {
    static const QList<Scene> all{
        {QStringLiteral("tabs"),
         QStringLiteral("each of the four tabs, then developer mode on, each a picture"),
         QStringLiteral("tab:Settings;shot:tab-settings;"
                        "tab:Tools;shot:tab-tools;"
                        "tab:Simulation;shot:tab-simulation;"
                        "tab:Labs (beta);shot:tab-labs;"
                        "developer:on;tab:Tools;shot:developer-mode")},
        {QStringLiteral("developer"),
         QStringLiteral("developer mode on and off by its key sequences: the Tools tab with and without the "
                        "Developer Tool panel"),
         QStringLiteral("tab:Tools;developer:on;until:developerToolContent;shot:developer-on;"
                        "developer:off;wait:300;shot:developer-off")},
        cameraInfoScene(),
        appSettingsScene(),
        unreadableSettingsScene(),
        startupDialogScene(),
        aboutVersionScene(),
        fileToolsScene(),
    };
    // Copies the general scenes first and adds the areas behind them. The order counts where two
    // scenes share a name, as findScene stops at the first.
    static const QList<Scene> withCameras = [] {
        // One area per line.
        QList<Scene> list = all;
        list += cameraScenes();
        list += propertyControlsScene();
        list += overlayScenes();
        list += streamingFormatScenes();
        list += captureScenes();
        list += bralixScenes();
        list += endlessHeaderScenes();
        list += profileScenes();
        list += ospProfileScenes();
        list += imuScenes();
        list += reconditionScenes();
        list += aiModelScenes();
        list += multiFirmwareScenes();
        list += profileFileScenes();
        list += encoderScenes();
        list += previewPanelScenes();
        list += gmslScenes();
        list += driverScenes();
        list += endToEndScenes();
        list += newcomerScenes();
        list += simulationScenes();
        list += ownFileScenes();
        list += fileReadingScenes();
        list += storedFileScenes();
        return list;
    }();
    return withCameras;
}

// The name must match exactly, upper and lower case included. An unknown name gives a null
// pointer, which the caller has to test; the scene still belongs to the list.
const Scene* findScene(const QString& name) {
    for (const Scene& s : scenes()) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

// Does not check the path again. It counts on homePathProblem having refused absolute paths and
// '..', because QDir::filePath hands an absolute value back without the home folder.
QString swapInHome(const Step& step, const QString& home) {
    const QString path = QDir(home).filePath(step.value);
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // lstat looks at the entry itself and does not follow it, so a link that points to itself or
    // to nothing is still found and removed. When it fails, the path is taken as free.
    if (::lstat(native.constData(), &info) == 0) {
        // A symbolic link to a folder is no folder for lstat, so it goes to unlink and what it
        // points to is left alone.
        const bool gone =
            S_ISDIR(info.st_mode) ? QDir(path).removeRecursively() : ::unlink(native.constData()) == 0;
        if (!gone) return QStringLiteral("could not remove %1").arg(path);
    }
    // Succeeds as well when the folder is there already. For a path of a single name this is the
    // home folder itself.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("could not make the folder of %1").arg(path);
    int made = -1;
    if (step.target == QStringLiteral("fifo")) {
        made = ::mkfifo(native.constData(), 0600);
    } else if (step.target == QStringLiteral("folder")) {
        made = ::mkdir(native.constData(), 0700);
    } else if (step.target == QStringLiteral("file")) {
        // O_EXCL makes the call fail if something has taken the path since it was cleared, so the
        // file is sure to be a new, empty one.
        made = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (made >= 0) made = ::close(made);
    } else if (step.target == QStringLiteral("stale-lock")) {
        // What an earlier version's lock left when its program died: the process id of a program long
        // gone (above the largest one Linux hands out), its name and its host.
        const QByteArray stale("4194305\nZantriViewer\nold-host\n");
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // A short write counts as a failure too, since half a lock file would not stand for the
        // one meant.
        made = fd >= 0 && ::write(fd, stale.constData(), size_t(stale.size())) == stale.size() ? 0 : -1;
        if (fd >= 0) ::close(fd);
    } else if (step.target == QStringLiteral("oversized")) {
        // One byte over the log's rotation size (10 MiB), all holes: it takes no room on the disk.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // 10 × 1024 × 1024 is 10485760, so the file gets a length of 10485761 bytes without a byte
        // being written.
        made = fd >= 0 && ::ftruncate(fd, off_t(10485760) + 1) == 0 ? 0 : -1;
        if (fd >= 0) ::close(fd);
    } else {
        // The link holds just its own file name, which is resolved in the folder it lies in:
        // 'logs/app.log' points to 'app.log' beside it, which is itself. Opening it fails with too
        // many levels of links.
        made = ::symlink(QFile::encodeName(QFileInfo(path).fileName()).constData(), native.constData());
    }
    if (made != 0) {
        return QStringLiteral("could not make a %1 at %2: %3")
            .arg(step.target, path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    return {};
}

}  // namespace zv::tour
