/*
 * Turns each viewer operation into one named call on the plug-in host and checks the kind of the
 * answer. The flag operations pack their arguments into a map and go through callForFlag, which
 * awaits call; createTexture awaits call itself because it expects a number. Exceptions raised
 * inside these coroutines are stored in the task and appear where the caller awaits it.
 */
#include "gyroscene/gyroscene_method_channel.h"

#include "core/errors/app_errors.h"

namespace zv {

namespace {
const QString kChannel = QStringLiteral("gyroscene");
}

MethodChannelGyroscene::MethodChannelGyroscene(PluginHost* host) : host_(host) {}

QCoro::Task<EncodableValue> MethodChannelGyroscene::call(QString method, EncodableValue args) {
    // host_ is a QPointer, so it reads null both when no host was given and after the host was
    // destroyed. Either case is reported as a missing plug-in instead of being dereferenced.
    if (!host_) throw MissingPluginException(method, kChannel);
    co_return co_await host_->invokeMethod(kChannel, method, std::move(args));
}

// Three outcomes: a null answer gives false, a flag gives its own value, and a value of another
// kind, such as the number 1, throws FormatException rather than being converted.
QCoro::Task<bool> MethodChannelGyroscene::callForFlag(QString method, EncodableValue args) {
    const EncodableValue answer = co_await call(std::move(method), std::move(args));
    if (answer.isNull()) co_return false;
    const bool* flag = answer.getIf<bool>();
    if (!flag) throw FormatException(QStringLiteral("Expected a flag, got: ") + channelTextForm(answer));
    co_return *flag;
}

QCoro::Task<std::optional<int64_t>> MethodChannelGyroscene::createTexture(int width, int height) {
    // Built outside the await: GCC 12 cannot take a braced map inside a coroutine expression.
    EncodableMap args;
    // The keys and the int32 kind are part of the channel's message: a call with 800 and 600 sends
    // width 800 and height 600.
    args.insert_or_assign(EncodableValue("width"), EncodableValue(int32_t(width)));
    args.insert_or_assign(EncodableValue("height"), EncodableValue(int32_t(height)));
    auto created = call(QStringLiteral("createTexture"), EncodableValue(std::move(args)));
    const EncodableValue answer = co_await std::move(created);
    // Null means that no texture was made and is told apart from a malformed answer: null gives an
    // empty optional, while an answer that yields no integer, such as a text, throws.
    if (answer.isNull()) co_return std::nullopt;
    const auto id = answer.integer();
    if (!id) throw FormatException(QStringLiteral("Expected a texture id, got: ") + channelTextForm(answer));
    co_return *id;
}

// Not a coroutine itself: the map is built at once and the task of callForFlag is handed back. The
// path travels as UTF-8, which is what toStdString produces.
QCoro::Task<bool> MethodChannelGyroscene::loadModel(QString modelPath) {
    return callForFlag(QStringLiteral("loadModel"),
                       EncodableMap{{EncodableValue("modelPath"), EncodableValue(modelPath.toStdString())}});
}

QCoro::Task<bool> MethodChannelGyroscene::startRendering() {
    return callForFlag(QStringLiteral("startRendering"));
}

QCoro::Task<bool> MethodChannelGyroscene::stopRendering() {
    return callForFlag(QStringLiteral("stopRendering"));
}

QCoro::Task<bool> MethodChannelGyroscene::dispose() { return callForFlag(QStringLiteral("dispose")); }

// Same message keys as setBaseRotation, so only the method name tells the two apart on the
// plug-in's side. The angles are sent as given, without conversion or range check.
QCoro::Task<bool> MethodChannelGyroscene::setRotation(double roll, double pitch, double yaw) {
    return callForFlag(QStringLiteral("setRotation"),
                       EncodableMap{{EncodableValue("roll"), EncodableValue(roll)},
                                    {EncodableValue("pitch"), EncodableValue(pitch)},
                                    {EncodableValue("yaw"), EncodableValue(yaw)}});
}

QCoro::Task<bool> MethodChannelGyroscene::setBaseRotation(double roll, double pitch, double yaw) {
    return callForFlag(QStringLiteral("setBaseRotation"),
                       EncodableMap{{EncodableValue("roll"), EncodableValue(roll)},
                                    {EncodableValue("pitch"), EncodableValue(pitch)},
                                    {EncodableValue("yaw"), EncodableValue(yaw)}});
}

// The four components go out as received, without normalising; a caller that needs a unit
// quaternion must pass one.
QCoro::Task<bool> MethodChannelGyroscene::setQuaternion(double x, double y, double z, double w) {
    return callForFlag(QStringLiteral("setQuaternion"),
                       EncodableMap{{EncodableValue("x"), EncodableValue(x)},
                                    {EncodableValue("y"), EncodableValue(y)},
                                    {EncodableValue("z"), EncodableValue(z)},
                                    {EncodableValue("w"), EncodableValue(w)}});
}

QCoro::Task<bool> MethodChannelGyroscene::setBaseQuaternion(double x, double y, double z, double w) {
    return callForFlag(QStringLiteral("setBaseQuaternion"),
                       EncodableMap{{EncodableValue("x"), EncodableValue(x)},
                                    {EncodableValue("y"), EncodableValue(y)},
                                    {EncodableValue("z"), EncodableValue(z)},
                                    {EncodableValue("w"), EncodableValue(w)}});
}

QCoro::Task<bool> MethodChannelGyroscene::setModelScale(double scale) {
    return callForFlag(QStringLiteral("setModelScale"),
                       EncodableMap{{EncodableValue("scale"), EncodableValue(scale)}});
}

}  // namespace zv
