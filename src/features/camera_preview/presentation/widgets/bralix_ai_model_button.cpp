/*
 * Keeps one tool button in step with two provider states: the current preview target decides
 * whether it is visible, the load-on-streaming flag decides which icon it draws. The constructor
 * and both listeners end in the same refresh, which reads both states afresh and ignores the
 * values a listener is handed. A click reads the target once more, then starts the model list
 * request and the dialog without waiting for either.
 */
#include "features/camera_preview/presentation/widgets/bralix_ai_model_button.h"

#include <QIcon>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/bralix/di/bralix_ai_model_providers.h"
#include "features/bralix/di/bralix_state_providers.h"
#include "features/bralix/presentation/providers/bralix_load_ai_model_on_streaming_notifier.h"
#include "features/camera_preview/presentation/providers/main_preview_adapters.h"
#include "features/camera_preview/presentation/widgets/bralix_ai_model_dialog.h"
#include "presentation/widgets/common/kit_icon.h"

namespace zv {

namespace {

const QColor kAiModelButtonOn(0xF5, 0x63, 0x23);

}  // namespace

BralixAiModelButton::BralixAiModelButton(ProviderContainer& container, QWidget* parent)
    : QToolButton(parent), container_(container) {
    setObjectName(QStringLiteral("bralixAiModelButton"));
    setAccessibleName(QStringLiteral("AI Model"));
    setToolTip(QStringLiteral("AI Model"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(28, 28));
    setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    connect(this, &QToolButton::clicked, this, &BralixAiModelButton::openDialog);
    container.read(currentPreviewTargetProvider).listen(this, [this](const auto&, const auto&) {
        refresh();
    });
    container.read(bralixLoadAiModelOnStreamingProvider).listen(this, [this](bool, bool) { refresh(); });
    // Sets icon and visibility from the states as they are at construction, without waiting for a
    // change.
    refresh();
}

void BralixAiModelButton::refresh() {
    const auto& target = container_.read(currentPreviewTargetProvider).state();
    // The target is optional, so its presence is tested before the variant inside is looked at; no
    // target counts as not Bralix.
    const bool bralix = target && std::holds_alternative<BralixPreviewTarget>(*target);
    // Never shown while it has no parent: it would open a window of its own.
    if (!bralix) {
        hide();
    } else if (parentWidget()) {
        show();
    }
    const bool on = container_.read(bralixLoadAiModelOnStreamingProvider).state();
    iconName_ = on ? QStringLiteral("robot_filled") : QStringLiteral("robot_outlined");
    // The pixmap is drawn for the pixel ratio of this moment, at the same 28 as the icon size set
    // in the constructor.
    setIcon(QIcon(KitIcon::pixmap(QString(), iconName_, on ? kAiModelButtonOn : QColor(Qt::white), 28,
                                  devicePixelRatioF())));
}

void BralixAiModelButton::openDialog() {
    const auto& target = container_.read(currentPreviewTargetProvider).state();
    const auto* bralix = target ? std::get_if<BralixPreviewTarget>(&*target) : nullptr;
    if (!bralix) return;
    (void)container_.read(bralixProvider).refreshAiModels(bralix->ip);
    (void)showBralixAiModelDialog(container_, this, *bralix);
}

}  // namespace zv
