#pragma once

#include <QList>
#include <QString>

namespace zv::tour {

enum class StepKind {
    tab,
    developer,
    click,
    type,
    key,
    wait,
    until,
    percent,
    usable,
    shot,
    quit,
    select,
    pick,
    scroll,
    capture,
    format,
    hover,
    wheel,
    drag,
    saved,
    signal,
    fixture,
    grid,
    answered,
    stub,
    show,
    refresh,
    peers,
    recording,
    snapshot,
    gone,
    swap,
    firmware,
    logged
};

// One step of a tour, as parsed from its text form.
struct Step {
    StepKind kind = StepKind::quit;
    QString text;    // the step as written, for messages
    QString target;  // tab label, objectName, key sequence, picture or fixture name, device path or camera
                     // address
    QString value;   // text to type, to wait for, or of the list row to pick
    bool hasValue = false;
    bool on = false;  // developer mode
    int ms = 0;       // wait
    int index = 0;    // format: the position in the main camera's format list; signal: its number;
                      // grid: the number of slots to fill; percent: the least figure
    int dx = 0;       // drag, click: pixels to the right
    int dy = 0;       // drag, click: pixels down; wheel: notches away from the user

    bool operator==(const Step&) const = default;
};

struct ParseResult {
    QList<Step> steps;
    QString error;  // empty when every step parsed; else names the step and why
    bool ok() const { return error.isEmpty(); }
};

// Parses 'step;step;...'. A literal ';' in a step is written '\;', a backslash '\\'. Empty steps
// are skipped.
ParseResult parseSteps(const QString& steps);

struct Scene {
    QString name;
    QString description;
    QString steps;
    // The start-up camera dialog shows as at a real start (as with --startup-camera-dialog).
    bool startupCameraDialog = false;
    // More fault knobs for the catalogue peer (JSON objects, comma-separated, as in its --faults
    // list), e.g. a version document that fails a few times.
    QString catalogueFaults{};
    // The user's settings file holds a setting but may not be read by whoever runs the program (as
    // root too: the start reads it without root's right to read past permissions).
    bool unreadableSettingsFile = false;
    // swap: steps played before the program starts, e.g. a FIFO in place of its log file.
    QString beforeStart{};
    // The simulated Bralix cameras' scenario (JSON, as their --scenario file), e.g. a camera that
    // misbehaves; empty: the two default cameras.
    QString bralixScenario{};
};

// Plays a swap: step in the home folder: whatever is at the path goes, and a named pipe, an empty
// folder, a symbolic link to itself, an empty file, a sparse file over the log's rotation size or an
// earlier version's stale lock file takes its place (its missing parent folders are made). What went
// wrong, or nothing.
QString swapInHome(const Step& step, const QString& home);

// The named tours kept in the program.
const QList<Scene>& scenes();
const Scene* findScene(const QString& name);

// Longest a wait step may ask for.
inline constexpr int kMaxWaitMs = 600000;

}  // namespace zv::tour
