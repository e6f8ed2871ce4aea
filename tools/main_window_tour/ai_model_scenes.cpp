/*
 * Supplies the tour with one scripted scene that starts a simulated camera's stream and walks
 * through its AI model dialog.
 */
#include "ai_model_scenes.h"

namespace zv::tour {

// Step order matters: each layer is closed before the one beneath it is used. The file picker goes
// before the template list is opened, and that list's overlay before the dialog's close button is
// clicked.
QList<Scene> aiModelScenes() {
    return {
        {QStringLiteral("ai-model"),
         QStringLiteral(
             "developer mode, the first simulated Bralix camera streaming; its AI model button opens the "
             "\"AI Model\" dialog: the load switch, the model list, the guided upload, the file picker of "
             "the first required file and the template list"),
         QStringLiteral(
             "developer:on;tab:Settings;select:127.0.0.2;until:camera-preview-play-stop=Play;"
             "click:camera-preview-play-stop;hover:camera-preview-viewport=Stop;wait:5000;"
             "shot:ai-model-button;click:bralixAiModelButton;until:bralixModelDropdown;wait:800;"
             "shot:ai-model-dialog;click:bralixModelFileButton_model;until:filePickerTitle;wait:500;"
             "shot:ai-model-file-picker;click:filePickerCloseButton;wait:300;"
             "click:bralixModelTemplateDropdown;wait:600;shot:ai-model-templates;"
             "click:themedDropdownOverlay;wait:300;click:bralixAiModelDialogCloseButton;wait:300")},
    };
}

}  // namespace zv::tour
