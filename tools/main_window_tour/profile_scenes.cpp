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
    };
}

}  // namespace zv::tour
