/*
 * Builds the scripts that drive the link-margin dialog: one long scene that plays a whole run
 * twice, first normally and then in developer mode, and two short ones that share a helper and
 * differ only in how they cut the run off. A scene here is a name, a description and one string of
 * steps separated by semicolons. Widget names and row texts in those strings have to match what
 * the window shows, or an until step runs out of time.
 */
#include "gmsl_scenes.h"

namespace zv::tour {

namespace {

// Every camera of the rig picked and tested once; the run is then ended while the first camera's
// test is under way.
QString gmslRunEndedBy(const QString& shot, const QString& end) {
    // The Ready row and the Idle label come first, so that the checkbox selects a rig that is
    // already listed. The percent sign in the row of /dev/video0 shows that its test has begun;
    // without that wait the end could come before any test was under way. With
    // "gmsl-close-running" and "quit" the string finishes as "shot:gmsl-close-running;quit".
    return QStringLiteral(
               "tab:Labs (beta);scroll:gmslLinkMarginButton;wait:300;click:gmslLinkMarginButton;"
               "until:gmslRow:/dev/video4=Ready;until:gmslProgressLabel=Idle;click:gmslSelectAllCheckbox;"
               "click:gmslRunButton;until:gmslRow:/dev/video0=%;shot:") +
           shot + QLatin1Char(';') + end;
}

}  // namespace

// In developer mode three fixed waits of 9000 ms stand before the wait for the results button: 27
// s pass first, because one until step gives up after about 10 s.
QList<Scene> gmslScenes() {
    return {
        {QStringLiteral("gmsl"),
         QStringLiteral(
             "the GMSL link-margin tool of the Labs tab on the simulated three-camera rig (run with "
             "ZANTRISDK_SIM_CONFIG=.../gmsl-rig.json): all cameras, 3 runs, queued, running, percentages, "
             "then the results; again in developer mode with eight cameras, five of them demonstrations, "
             "every result marked \"(simulated)\""),
         QStringLiteral(
             "tab:Labs (beta);scroll:gmslLinkMarginButton;wait:300;shot:gmsl-panel;"
             "click:gmslLinkMarginButton;until:gmslRow:/dev/video4=Ready;until:gmslProgressLabel=Idle;"
             "wait:300;shot:gmsl-dialog-ready;"
             "click:gmslSelectAllCheckbox;click:gmslRunsDropdown;click:themedDropdownItem_2;wait:300;"
             "shot:gmsl-selected-3-runs;"
             "click:gmslRunButton;until:gmslRow:/dev/video4=Queued;until:gmslRow:/dev/video0=%;"
             "shot:gmsl-running;"
             "until:gmslRow:/dev/video2=%;wait:200;shot:gmsl-running-second;"
             "until:gmslResultsOkButton;wait:500;shot:gmsl-results;"
             "click:gmslResultsOkButton;wait:500;"
             "developer:on;wait:500;scroll:gmslLinkMarginButton;click:gmslLinkMarginButton;"
             "until:gmslRow:developer://gmsl-link-margin/fake-4=Ready;until:gmslProgressLabel=Idle;"
             "wait:300;shot:gmsl-developer-ready;"
             "click:gmslSelectAllCheckbox;click:gmslRunsDropdown;click:themedDropdownItem_2;"
             "click:gmslRunButton;until:gmslRow:/dev/video0=%;wait:300;shot:gmsl-developer-running;"
             "wait:9000;wait:9000;wait:9000;until:gmslResultsOkButton;wait:500;shot:gmsl-developer-results;"
             "click:gmslResultsOkButton;wait:300")},
        {QStringLiteral("gmsl-close-run"),
         QStringLiteral(
             "the link-margin tool testing the simulated rig's cameras (run with "
             "ZANTRISDK_SIM_CONFIG=.../gmsl-rig.json), the window closed with the title bar's close "
             "while the first camera's test is under way: every camera the tool opened is closed "
             "and released"),
         gmslRunEndedBy(QStringLiteral("gmsl-close-running"), QStringLiteral("quit"))},
        {QStringLiteral("gmsl-sigterm-run"),
         QStringLiteral("the same run stopped by SIGTERM, as a service manager stops the program"),
         gmslRunEndedBy(QStringLiteral("gmsl-sigterm-running"), QStringLiteral("signal:TERM"))},
    };
}

}  // namespace zv::tour
