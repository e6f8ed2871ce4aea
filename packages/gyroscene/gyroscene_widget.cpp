/*
 * Runs the viewer's start as a coroutine and shows its state on a stack of four pages: progress,
 * error, no texture and texture. The constructor builds the pages and starts GyrosceneStart::run,
 * which reports back through setTextureId, setError and finishLoading; these change the state
 * fields and let rebuild pick the page. setParams and the destructor send their calls without
 * waiting for answers. The destructor also invalidates a start that is still waiting, so that it
 * no longer touches the widget.
 */
#include "gyroscene/gyroscene_widget.h"

#include <QDebug>
#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/errors/app_errors.h"
#include "embedder/plugin_host.h"
#include "embedder/texture_view.h"
#include "gyroscene/gyroscene.h"

namespace zv {

namespace {

// Developer console only; these lines are not part of the application log.
void console(const QString& line) { qDebug().noquote() << "[GyrosceneWidget]" << line; }

// The returned task may be dropped: a QCoro task starts at once and its coroutine runs on without
// the handle. Catching everything also covers the StateError of a missing platform, which matters
// in the destructor, where nothing may escape.
QCoro::Task<> fireAndForget(QCoro::Task<bool> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        // Failures of updates and of disposal are not the element's to handle.
    }
}

}  // namespace

// The start of the viewer, one run per generation. Every step after an await first checks that
// the widget still exists, is not disposed and is still on this run's generation.
struct GyrosceneStart {
    static QCoro::Task<> run(QPointer<GyrosceneWidget> widget) {
        // The first run takes generation 1. When the destructor raises the counter to 2,
        // mayChange(1) turns false and the run ends at its next check.
        const int generation = ++widget->generation_;
        // A copy, so the whole run uses one set of parameters even if setParams replaces params_
        // during an await.
        const GyrosceneWidgetParams p = widget->params_;
        // The captured references point at locals in the coroutine frame, so they stay valid
        // across awaits. The pointer is tested first because mayChange would otherwise be called
        // on a destroyed widget.
        auto alive = [&] { return widget && widget->mayChange(generation); };
        console(QStringLiteral("Initializing 3D IMU viewer"));
        console(QStringLiteral("Model: ") + p.modelPath);
        console(QStringLiteral("Size: %1x%2").arg(p.textureWidth).arg(p.textureHeight));
        try {
            console(QStringLiteral("Creating texture..."));
            const std::optional<int64_t> id =
                co_await Gyroscene::createTexture(p.textureWidth, p.textureHeight);
            if (!alive()) co_return;
            if (!id) {
                console(QStringLiteral("ERROR: Failed to create texture"));
                widget->setError(QStringLiteral("Failed to create texture"));
                co_return;
            }
            console(QStringLiteral("Texture created with ID: %1").arg(*id));
            // Stored while loading_ is still true, so the progress page stays up until
            // finishLoading.
            widget->setTextureId(*id);

            console(QStringLiteral("Loading model from ") + p.modelPath + QStringLiteral("..."));
            bool loaded = false;
            // Loading has its own handler so that the plug-in's code, message and details appear
            // on separate lines. A missing message or details is shown as the word null. Other
            // exceptions pass on to the outer handler.
            try {
                loaded = co_await Gyroscene::loadModel(p.modelPath);
            } catch (const PlatformException& e) {
                if (!alive()) co_return;
                const QString message = e.rawMessage().value_or(QStringLiteral("null"));
                const QString details = e.details().value_or(QStringLiteral("null"));
                console(QStringLiteral("ERROR: PlatformException loading model"));
                console(QStringLiteral("Code: ") + e.code());
                console(QStringLiteral("Message: ") + message);
                console(QStringLiteral("Details: ") + details);
                widget->setError(QStringLiteral("Error: ") + e.code() + QLatin1Char('\n') + message +
                                 QLatin1Char('\n') + details);
                co_return;
            }
            if (!alive()) co_return;
            if (!loaded) {
                console(QStringLiteral("ERROR: Failed to load model"));
                widget->setError(QStringLiteral("Failed to load model"));
                co_return;
            }
            console(QStringLiteral("Model loaded successfully"));

            // The answers of these three calls are ignored: a false does not stop the start, but
            // an exception goes to the outer handler and becomes the error text.
            co_await Gyroscene::setRotation(p.roll, p.pitch, p.yaw);
            if (!alive()) co_return;
            co_await Gyroscene::setBaseRotation(p.baseRoll, p.basePitch, p.baseYaw);
            if (!alive()) co_return;
            co_await Gyroscene::setModelScale(p.modelScale);
            if (!alive()) co_return;

            console(QStringLiteral("Starting rendering..."));
            const bool started = co_await Gyroscene::startRendering();
            if (!alive()) co_return;
            if (!started) {
                console(QStringLiteral("ERROR: Failed to start rendering"));
                widget->setError(QStringLiteral("Failed to start rendering"));
                co_return;
            }
            console(QStringLiteral("3D IMU viewer initialized successfully!"));
            widget->finishLoading();
        } catch (const std::exception& e) {
            // An exception can also arrive after the widget is gone, so the check is needed here
            // before setError.
            if (!alive()) co_return;
            const QString text = errorText(e);
            console(QStringLiteral("ERROR: Exception during initialization"));
            console(QStringLiteral("Error: ") + text);
            console(QStringLiteral("Stack trace: (not available)"));
            widget->setError(QStringLiteral("Error: ") + text);
        }
    }
};

GyrosceneWidget::GyrosceneWidget(TextureRegistry& textures, GyrosceneWidgetParams params, QWidget* parent)
    : QWidget(parent), textures_(textures), params_(std::move(params)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedLayout;
    outer->addLayout(stack_);

    // This page must be added first: rebuild selects it by index 0, the others by pointer.
    auto* progressPage = new QWidget(this);
    auto* progressLayout = new QVBoxLayout(progressPage);
    progress_ = new QProgressBar(progressPage);
    progress_->setObjectName(QStringLiteral("gyrosceneProgress"));
    progress_->setRange(0, 0);  // busy indicator
    progress_->setTextVisible(false);
    progress_->setMaximumWidth(160);
    progressLayout->addWidget(progress_, 0, Qt::AlignCenter);
    stack_->addWidget(progressPage);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("gyrosceneError"));
    // The label shows error text that can come from the plug-in; plain text keeps any markup in it
    // from being interpreted.
    error_->setTextFormat(Qt::PlainText);
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: red;"));
    stack_->addWidget(error_);

    noTexture_ = new QLabel(QStringLiteral("No texture available"), this);
    noTexture_->setObjectName(QStringLiteral("gyrosceneNoTexture"));
    noTexture_->setAlignment(Qt::AlignCenter);
    stack_->addWidget(noTexture_);

    // The -1 is a placeholder; rebuild passes the real id once loading has ended without an error.
    view_ = new TextureView(textures_, -1, this);
    view_->setObjectName(QStringLiteral("gyrosceneTexture"));
    stack_->addWidget(view_);

    // The start comes last because it runs at once up to its first suspension and may already call
    // rebuild, which needs all pages in place.
    rebuild();
    GyrosceneStart::run(QPointer<GyrosceneWidget>(this));
}

GyrosceneWidget::~GyrosceneWidget() {
    // Set before the calls below, so that a waiting start which resumes later fails its check. The
    // two requests are issued in order, stop before dispose, and their answers are not awaited.
    disposed_ = true;
    ++generation_;
    console(QStringLiteral("Disposing 3D IMU viewer..."));
    fireAndForget(Gyroscene::stopRendering());
    fireAndForget(Gyroscene::dispose());
    console(QStringLiteral("3D IMU viewer disposed"));
}

// Compares the new values with a copy of the old ones and sends just the groups that differ. If
// only the scale goes from 1.2 to 1.5, a single setModelScale(1.5) is sent; a change in one
// quaternion component sends all four.
void GyrosceneWidget::setParams(const GyrosceneWidgetParams& next) {
    const GyrosceneWidgetParams previous = params_;
    params_ = next;
    if (disposed_) return;
    if (next.quaternionX != previous.quaternionX || next.quaternionY != previous.quaternionY ||
        next.quaternionZ != previous.quaternionZ || next.quaternionW != previous.quaternionW) {
        fireAndForget(
            Gyroscene::setQuaternion(next.quaternionX, next.quaternionY, next.quaternionZ, next.quaternionW));
    }
    if (next.baseQuaternionX != previous.baseQuaternionX ||
        next.baseQuaternionY != previous.baseQuaternionY ||
        next.baseQuaternionZ != previous.baseQuaternionZ ||
        next.baseQuaternionW != previous.baseQuaternionW) {
        fireAndForget(Gyroscene::setBaseQuaternion(next.baseQuaternionX, next.baseQuaternionY,
                                                   next.baseQuaternionZ, next.baseQuaternionW));
    }
    if (next.modelScale != previous.modelScale) fireAndForget(Gyroscene::setModelScale(next.modelScale));
}

// The signal is emitted last, so a slot that reads loading() or errorMessage() sees the final
// state and the error page is already chosen.
void GyrosceneWidget::setError(const QString& message) {
    if (disposed_) return;
    errorMessage_ = message;
    loading_ = false;
    rebuild();
    emit settled();
}

void GyrosceneWidget::setTextureId(int64_t id) {
    if (disposed_) return;
    textureId_ = id;
    rebuild();
}

void GyrosceneWidget::finishLoading() {
    if (disposed_) return;
    loading_ = false;
    rebuild();
    emit settled();
}

// The order of the tests is the priority: loading, then error, then missing texture. If texture 7
// exists but the model fails to load, textureId_ stays 7 and the error page is shown.
void GyrosceneWidget::rebuild() {
    if (loading_) {
        stack_->setCurrentIndex(0);
    } else if (errorMessage_) {
        error_->setText(*errorMessage_);
        stack_->setCurrentWidget(error_);
    } else if (!textureId_) {
        stack_->setCurrentWidget(noTexture_);
    } else {
        view_->setTextureId(*textureId_);
        stack_->setCurrentWidget(view_);
    }
}

}  // namespace zv
