#include "profile_scenes.h"

namespace zv::tour {

QList<Scene> profileScenes() {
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
         QStringLiteral(
             "tab:Settings;select:/dev/video0;until:camera-preview-play-stop=Play;"
             "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;"
             "until:fpsDisplayText=FPS: ;fixture:tour-pan-between-steps-profile.json;"
             "tab:Tools;until:importProfileButton;scroll:importProfileButton;click:importProfileButton;"
             "until:filePickerList;pick:filePickerList=tour-pan-between-steps-profile.json;"
             "click:filePickerActionButton;until:snackbar-text=Profile \"Pan between steps\" imported "
             "successfully;"
             "tab:Settings;wait:800;click:osProfileActivateButton;"
             "until:snackbar-text=Profile activated, but the camera did not take every value:;"
             "until:snackbar-text=Pan: 3599 asked, 0 held (step 3600);shot:between-steps-warning")},
        {QStringLiteral("profile-uvc-on-mipi"),
         QStringLiteral(
             "A UVC-mode profile imported for the streaming MIPI camera, which has image settings but no "
             "UVC controls, and activated: the amber warning names each value the profile sets by hand as "
             "a control the camera lacks, every line readable"),
         QStringLiteral(
             "tab:Settings;select:/dev/video2;until:camera-preview-play-stop=Play;"
             "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;"
             "until:fpsDisplayText=FPS: ;fixture:tour-uvc-on-mipi-profile.json;"
             "tab:Tools;until:importProfileButton;scroll:importProfileButton;click:importProfileButton;"
             "until:filePickerList;pick:filePickerList=tour-uvc-on-mipi-profile.json;"
             "click:filePickerActionButton;until:snackbar-text=Profile \"UVC on MIPI\" imported successfully;"
             "tab:Settings;wait:800;click:osProfileActivateButton;"
             "until:snackbar-text=Profile activated, but the camera did not take every value:;"
             "until:snackbar-text=Pan: 3599 asked, the camera has no such control;shot:uvc-on-mipi-warning")},
    };
}

}  // namespace zv::tour
