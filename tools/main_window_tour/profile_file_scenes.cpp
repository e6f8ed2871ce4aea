/*
 * Scripts one scene that sends a profile through a full round trip: saved, renamed, exported to a
 * file, deleted and imported from that file. The deletion between export and import matters, since
 * it means the profile seen at the end can only have come back through the file.
 */
#include "profile_file_scenes.h"

namespace zv::tour {

QList<Scene> profileFileScenes() {
    // The name "Daylight" ties the steps together: it is typed into the name field, expected as
    // Daylight.json in the save dialog, picked under that file name and expected again in the
    // import message. A new name has to be changed in all four places, or a later wait or pick
    // looks for something that isn't there.
    return {
        {QStringLiteral("profile-files"),
         QStringLiteral(
             "A profile of the USB camera saved in Local Profile Settings, exported from the File panel "
             "into the documents folder (the home folder when there is none), deleted, then imported again: "
             "it comes back as the default"),
         QStringLiteral(
             "tab:Settings;select:/dev/video0;until:camera-preview-play-stop=Play;"
             "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;"
             "click:osProfileAddButton;wait:500;"
             "click:osProfileSaveButton;until:snackbar-text=Profile saved successfully;"
             "click:osProfileEditButton;type:osProfileNameField=Daylight;key:Return;wait:800;"
             "shot:files-profile-saved;"
             "tab:Tools;until:importProfileButton;scroll:open-media-directory;wait:2500;shot:files-panel;"
             "scroll:exportProfileButton;click:exportProfileButton;until:exportProfileDropdown;shot:files-"
             "export-dialog;"
             "click:exportProfileDropdown;click:themedDropdownItem_0;shot:files-export-chosen;"
             "click:exportProfileExportButton;until:saveProfileFileNameField=Daylight.json;"
             "shot:files-save-dialog;"
             "click:saveProfileSaveButton;until:snackbar-text=Profile exported successfully to: ;"
             "shot:files-exported;"
             "tab:Settings;click:osProfileDeleteButton;wait:800;shot:files-profile-deleted;"
             "tab:Tools;scroll:importProfileButton;click:importProfileButton;until:filePickerList;"
             "pick:filePickerList=Daylight.json;shot:files-import-picker;click:filePickerActionButton;"
             "until:snackbar-text=Profile \"Daylight\" imported successfully;shot:files-imported;"
             "tab:Settings;wait:800;shot:files-imported-default")},
    };
}

}  // namespace zv::tour
