/*
 * Builds scripted scenes that exercise camera profiles: saving, renaming, importing and activating
 * them, and the warnings shown when a camera does not take what a profile asks. A scene is plain
 * data here, a name, a description and one string of steps split by semicolons, and nothing runs
 * while the list is built. importAndActivate supplies the common opening for three of the scenes
 * that import a file, and each of those appends the warning line it expects. The two network
 * scenes share one JSON scenario, so its values and the texts they wait for must change together.
 * profileScenes gathers them all into one list.
 */
#include "profile_scenes.h"

namespace zv::tour {

namespace {

// The first Bralix camera keeps an on-sensor profile in UVC mode, which a network camera lacks: Pan
// 7200 and Tilt 3600 among the values it sets by hand, in the camera's own stream format.
const QString kUvcOnSensorProfileCamera = QStringLiteral(R"({"cameras": [{"ospFlag": "enabled_and_save",
  "ospProfile": {"CameraProfile": {"Framerate": 30, "Height": 1080, "PixelFormat": "NV12", "Width": 1920},
    "ControlMode": "UVC", "GenerateDate": "2025-11-04T09:12:40.118", "ProductName": "Bralix Sim 1",
    "ProfileName": "UVC on network", "ProfileVersion": "2",
    "ISPProfiles": {"BacklightCompensation": 0, "Brightness": 0, "Contrast": 50, "Denoise": 2,
      "ExposureGain": 2, "ExposureMaxTime": 20000, "ExposureMinTime": 100, "ExposureMode": 1,
      "ExposureTime": 8000, "FlickMode": 3, "FlipMode": 0, "Gamma": 22, "JpegQual": 80, "Pan": 0,
      "Saturation": 50, "Sharpness": 1, "SpecialEffectMode": 0, "Tilt": 0, "WhiteBalanceMode": 1,
      "WhiteBalanceTemperature": 5000, "Zoom": 1, "eHDRMode": 0, "eHDRExposureMinNumber": 0,
      "eHDRExposureMaxNumber": 0, "eHDRRatioMin": 0, "eHDRRatioMax": 0},
    "UVCProfiles": {"BacklightCompensation": 1, "Brightness": 0, "Contrast": 32, "ExposureGain": 0,
      "ExposureMode": 1, "ExposureTime": 156, "Gamma": 100, "Pan": 7200, "Saturation": 56, "Sharpness": 3,
      "Tilt": 3600, "WhiteBalanceMode": 1, "WhiteBalanceTemperature": 4600, "Zoom": 100}}}, {}]})");

// Plays the camera at `device`, imports the profile file `fixture` (named `name` inside) from the
// Tools tab and activates it from the Settings tab, until its amber warning shows.
QString importAndActivate(const QString& device, const QString& fixture, const QString& name) {
    // The three arguments go in through one arg() call, which replaces all markers in a single
    // pass; chained calls would scan text already inserted, so a percent sign in a file name could
    // be taken for a marker. %2 stands twice, because the file set up by the fixture step is the
    // one picked in the list. `name` must match the name inside the file, since the import message
    // quotes it: "Pan between steps" gives Profile "Pan between steps" imported successfully. The
    // string ends with a semicolon, so a caller can append its next step directly.
    return QStringLiteral(
               "tab:Settings;select:%1;until:camera-preview-play-stop=Play;"
               "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;"
               "until:fpsDisplayText=FPS: ;fixture:%2;"
               "tab:Tools;until:importProfileButton;scroll:importProfileButton;click:importProfileButton;"
               "until:filePickerList;pick:filePickerList=%2;"
               "click:filePickerActionButton;until:snackbar-text=Profile \"%3\" imported successfully;"
               "tab:Settings;wait:800;click:osProfileActivateButton;"
               "until:snackbar-text=Profile activated, but the camera did not take every value:;")
        .arg(device, fixture, name);
}

// The network camera's UVC-mode profile through every road the window has to it.
Scene profileUvcOnNetworkScene() {
    // The three parts build on each other and cannot be reordered: the on-sensor profile is
    // activated, its copy becomes the local profile that is activated next, and that local profile
    // is then copied back to the sensor. Mind the object names, which differ by one letter:
    // ospProfileActivateButton belongs to the on-sensor profile, osProfileActivateButton to the
    // local one. After each action the steps wait first for the headline of that action, whose
    // wording differs each time, and then for one value line. Without the headline, the Pan line
    // of an earlier warning could be mistaken for the later one.
    Scene scene{
        QStringLiteral("profile-uvc-on-network"),
        QStringLiteral(
            "The streaming Bralix camera, which has image settings but no UVC controls, keeps a UVC-mode "
            "on-sensor profile (Pan 7200, Tilt 3600): its OSP activation, its copy to a local profile "
            "activated from the Settings tab, and that profile's Copy to OSP each warn in amber, naming "
            "every value the profile sets by hand as a control the camera lacks"),
        QStringLiteral(
            "tab:Settings;select:127.0.0.2;until:camera-preview-play-stop=Play;wait:2500;"
            "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;until:bralix-rtsp-playing;"
            "wait:1000;scroll:ospProfileActivateButton;click:ospProfileActivateButton;"
            "until:snackbar-text=OSP profile activated, but the camera did not take every value:;"
            "until:snackbar-text=Pan: 7200 asked, the camera has no such control;"
            "shot:uvc-on-network-osp-activated;"
            "scroll:ospProfileCopyToLocalButton;click:ospProfileCopyToLocalButton;"
            "until:snackbar-text=Profile added successfully;wait:800;"
            "scroll:osProfileActivateButton;click:osProfileActivateButton;"
            "until:snackbar-text=Profile activated, but the camera did not take every value:;"
            "until:snackbar-text=Tilt: 3600 asked, the camera has no such control;"
            "shot:uvc-on-network-activated;"
            "scroll:osProfileCopyToOspButton;click:osProfileCopyToOspButton;"
            "until:snackbar-text=Profile copied to OSP, but the camera did not take every value:;"
            "until:snackbar-text=Pan: 7200 asked, the camera has no such control;"
            "shot:uvc-on-network-copied-to-osp")};
    // The braces above fill the name, description and steps, and the scenario is set by name
    // afterwards. Its ControlMode is UVC, so the values asked come from UVCProfiles, not from
    // ISPProfiles, where Pan and Tilt are 0: that is why the steps wait for Pan: 7200 and Tilt:
    // 3600. Changing either number in the JSON means changing the texts waited for as well.
    scene.bralixScenario = kUvcOnSensorProfileCamera;
    return scene;
}

// A grid slot that runs the same camera's on-sensor profile.
Scene simulationProfileOnNetworkScene() {
    Scene scene{
        QStringLiteral("simulation-profile-on-network"),
        QStringLiteral(
            "The first Bralix camera, keeping a UVC-mode on-sensor profile (Pan 7200, Tilt 3600), put into "
            "slot 1 with its OSP profile and streamed with Stream All: an amber snack bar names the slot "
            "and each value as a control the camera lacks; the slot streams"),
        QStringLiteral(
            "tab:Simulation;until:simulationEmptySlotButton_7;wait:500;"
            "click:simulationEmptySlotButton_0;until:availableCamerasCameraDropdown;"
            "click:availableCamerasCameraDropdown;scroll:themedDropdownItem_6;"
            "until:themedDropdownItem_6=127.0.0.2;click:themedDropdownItem_6;wait:1500;"
            "click:availableCamerasConfigRadio_ospProfile;wait:300;shot:simulation-network-osp-chosen;"
            "click:availableCamerasConfirmButton;until:simulationSlotClearButton_0;wait:300;"
            "click:simulationStreamAllButton;until:simulationSlotTexture_0;"
            "until:snackbar-text=Slot 1: profile \"UVC on network\" activated, but the camera did not take "
            "every value:;until:snackbar-text=Pan: 7200 asked, the camera has no such control;wait:500;"
            "shot:simulation-profile-on-network-warning;"
            "quit")};
    // The warning waited for quotes both the ProfileName, "UVC on network", and the Pan value of
    // this scenario, so a new name in the JSON breaks this scene even when the numbers stay.
    scene.bralixScenario = kUvcOnSensorProfileCamera;
    return scene;
}

}  // namespace

// Scenes are either written out in place, built on importAndActivate, or made by the two functions
// above, which also set a scenario and so need a named Scene to assign to. The
// profile-between-steps and profile-read-back-hangs scenes import the same file and differ in what
// the camera does: the first expects Pan read back as 0, the second expects Zoom reported as not
// read. The second outcome depends on the simulator configuration named in its description, which
// is chosen outside the scene when the tour is run.
QList<Scene> profileScenes() {
    // The camera's Pan moves in steps of 3600, so 3599 falls between 0 and 3600 and the camera
    // holds 0; the warning and the note under the field both quote these numbers. In that note a
    // semicolon is part of the text, so it is written as \\; in the source, which leaves \; in the
    // string and keeps the text from being cut into two steps. The profile-other-ranges scene
    // spells out its import instead of using importAndActivate, because it takes a shot between
    // the import and the activation.
    return {
        {QStringLiteral("profiles"),
         QStringLiteral(
             "Local Profile Settings of the streaming USB camera: a new profile, the current settings "
             "saved into it, renamed in place, the stream switched to 640x480, then the profile "
             "activated: the preview stops and comes back in the profile's format"),
         QStringLiteral(
             "tab:Settings;select:/dev/video0;until:camera-preview-play-stop=Play;"
             "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;"
             "until:fpsDisplayText=FPS: ;"
             "click:osProfileAddButton;wait:500;shot:profile-added;"
             "click:osProfileSaveButton;until:snackbar-text=Profile saved successfully;shot:profile-saved;"
             "click:osProfileEditButton;type:osProfileNameField=Daylight;shot:profile-renaming;"
             "key:Return;wait:800;shot:profile-renamed;"
             "format:4;hover:camera-preview-viewport=Stop;wait:2000;shot:profile-other-format;"
             "click:osProfileActivateButton;until:snackbar-text=Profile activated successfully;"
             "shot:profile-activated;hover:camera-preview-viewport=Stop;wait:2000;"
             "shot:profile-activated-streaming")},
        {QStringLiteral("profile-other-ranges"),
         QStringLiteral(
             "A profile file made for a camera with other ranges (Saturation 100000 where the USB camera "
             "takes 0-60, Brightness and Contrast far outside theirs) imported and activated on the "
             "streaming USB camera: an amber warning names each value asked and held with the camera's "
             "range, the Control Mode panel shows the camera's own values"),
         QStringLiteral(
             "tab:Settings;select:/dev/video0;until:camera-preview-play-stop=Play;"
             "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;"
             "until:fpsDisplayText=FPS: ;fixture:tour-other-ranges-profile.json;"
             "tab:Tools;until:importProfileButton;scroll:importProfileButton;click:importProfileButton;"
             "until:filePickerList;pick:filePickerList=tour-other-ranges-profile.json;"
             "click:filePickerActionButton;until:snackbar-text=Profile \"Other ranges\" imported "
             "successfully;"
             "tab:Settings;wait:800;shot:other-ranges-imported;"
             "click:osProfileActivateButton;"
             "until:snackbar-text=Profile activated, but the camera did not take every value:;"
             "shot:other-ranges-warning;"
             "click:workspace-panel-toggle:ospProfile;click:workspace-panel-toggle:localProfile;"
             "click:workspace-panel-toggle:cameraFormat;scroll:propertyControl[Contrast]>propertyLabel;wait:"
             "1000;"
             "shot:other-ranges-controls")},
        {QStringLiteral("profile-between-steps"),
         QStringLiteral(
             "A UVC profile for the streaming USB camera whose Pan, 3599, lies between two of the "
             "camera's steps of 3600, imported and activated: the amber warning names Pan with what the "
             "camera holds and its step; every other value is held exactly"),
         importAndActivate(QStringLiteral("/dev/video0"),
                           QStringLiteral("tour-pan-between-steps-profile.json"),
                           QStringLiteral("Pan between steps")) +
             QStringLiteral(
                 "until:snackbar-text=Pan: 3599 asked, 0 held (step 3600);shot:between-steps-warning")},
        {QStringLiteral("profile-uvc-on-mipi"),
         QStringLiteral(
             "A UVC-mode profile imported for the streaming MIPI camera, which has image settings but no "
             "UVC controls, and activated: the amber warning names each value the profile sets by hand as "
             "a control the camera lacks, every line readable"),
         importAndActivate(QStringLiteral("/dev/video2"), QStringLiteral("tour-uvc-on-mipi-profile.json"),
                           QStringLiteral("UVC on MIPI")) +
             QStringLiteral("until:snackbar-text=Pan: 3599 asked, the camera has no such "
                            "control;shot:uvc-on-mipi-warning")},
        {QStringLiteral("controls-step-refused"),
         QStringLiteral(
             "Pan typed as 3599 on the streaming USB camera in UVC mode, where the camera's step is 3600, "
             "and confirmed: the camera refuses it, the field and the slider show the 0 it holds, and the "
             "reason stands under the field; the current settings then saved into a new profile hold "
             "that 0"),
         QStringLiteral(
             "tab:Settings;select:/dev/video0;until:camera-preview-play-stop=Play;"
             "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;"
             "until:fpsDisplayText=FPS: ;click:workspace-panel-toggle:ospProfile;"
             "click:workspace-panel-toggle:cameraFormat;"
             "click:control_mode_option_UVC;until:property_controls_uvc;wait:2000;"
             "scroll:propertyControl[Pan]>valueField;type:propertyControl[Pan]>valueField=3599;key:Return;"
             "until:propertyControl[Pan]>valueNote=3599 is not a step of 3600\\; the camera holds 0;"
             "shot:controls-step-refused;wait:4000;shot:controls-step-refused-later;"
             "scroll:osProfileAddButton;click:osProfileAddButton;wait:500;"
             "click:osProfileSaveButton;until:snackbar-text=Profile saved successfully;"
             "shot:controls-step-refused-saved")},
        {QStringLiteral("profile-read-back-hangs"),
         QStringLiteral(
             "A UVC profile activated on the streaming USB camera, whose every UVC read hangs (run with "
             "ZANTRISDK_SIM_CONFIG=.../uvc-reads-hang.json): the first reads run out of time together, "
             "no further one is made, and the amber warning names those and every value not read"),
         importAndActivate(QStringLiteral("/dev/video0"),
                           QStringLiteral("tour-pan-between-steps-profile.json"),
                           QStringLiteral("Pan between steps")) +
             QStringLiteral("until:snackbar-text=Zoom: 100 asked, not read: the camera did not answer;"
                            "shot:read-back-hangs-warning")},
        profileUvcOnNetworkScene(),
        simulationProfileOnNetworkScene(),
    };
}

}  // namespace zv::tour
