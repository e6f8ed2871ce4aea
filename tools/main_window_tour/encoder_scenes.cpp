/*
 * Builds two tour scenes about streams that must survive a change: a codec switched while the
 * Bralix camera plays, and previews that come back after a visit to another tab. Both move between
 * Settings, Simulation and Tools, and read the Logger's entries on the Tools tab.
 */
#include "encoder_scenes.h"

namespace zv::tour {

// The scenes are independent: each selects its camera and waits for Play before starting it.
QList<Scene> encoderScenes() {
    // After the codec is chosen, the 3 s wait comes before the check for Stop, because the stream
    // stops and restarts; checked at once, Stop could still belong to the old stream. Coming back
    // from Simulation, Play is not clicked again, so the Stop button and the FPS text show that
    // the preview resumed by itself. The grid-close scene ends on Simulation for the same reason
    // e2e ends on Settings: the window has to close while something streams.
    return {
        {QStringLiteral("encoder"),
         QStringLiteral(
             "the first simulated Bralix camera: its \"Encoder Config\" panel filled, the codec changed "
             "while it streams (stop, change, restart) and the Logger's Bralix entries; then the USB "
             "camera streaming, the Simulation tab and back, and the preview streams again"),
         QStringLiteral(
             "tab:Settings;select:127.0.0.2;until:workspace-panel-header:cameraFormat=Encoder Config;"
             "until:bralixEncoderCodecDropdown;scroll:workspace-panel-header:cameraFormat;wait:500;"
             "shot:encoder-panel;"
             "until:camera-preview-play-stop=Play;click:camera-preview-play-stop;"
             "hover:camera-preview-viewport=Stop;"
             "click:bralixEncoderCodecDropdown;wait:400;shot:encoder-codecs;click:themedDropdownItem_1;"
             "wait:3000;hover:camera-preview-viewport=Stop;wait:1500;"
             "shot:encoder-codec-changed;"
             "tab:Tools;until:activityLogEntrySource=Bralix;scroll:workspace-panel-header:logger;wait:400;"
             "shot:encoder-logger;"
             "tab:Settings;select:/dev/video0;until:camera-preview-play-stop=Play;"
             "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;wait:1000;"
             "tab:Simulation;wait:1000;shot:handoff-simulation;"
             "tab:Settings;hover:camera-preview-viewport=Stop;until:fpsDisplayText=FPS: ;wait:1500;"
             "shot:handoff-restored")},
        {QStringLiteral("grid-close"),
         QStringLiteral(
             "the USB camera streaming in the main preview; the Simulation tab with the first two local "
             "cameras put into the grid and streaming; the Logger's Simulation entries; back to "
             "Simulation, where the grid streams again; then the window closes with the grid streaming "
             "and nothing may be left open"),
         QStringLiteral(
             "tab:Settings;select:/dev/video0;until:camera-preview-play-stop=Play;"
             "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;wait:1000;"
             "tab:Simulation;grid:2;wait:1000;shot:grid-streaming;"
             // The preview's own entries come after the grid's, so the step waits for any entry.
             "tab:Tools;until:activityLogEntrySource;scroll:workspace-panel-header:logger;wait:1500;"
             "shot:grid-logger;"
             "tab:Simulation;wait:2000;shot:grid-streaming-again")},
    };
}

}  // namespace zv::tour
