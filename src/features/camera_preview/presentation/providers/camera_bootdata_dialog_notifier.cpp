/*
 * Loads a local camera's bootdata for a dialog and turns it into text. refresh resets the state,
 * takes a new request number and runs load, which awaits the reader and then publishes either the
 * text or an error, provided the notifier still exists and the request is still current.
 * formatCameraBootdata prefers indented JSON and falls back to a looser plain notation when a
 * value does not fit into JSON. The two notations have a visitor each, and both must cover the
 * same value types.
 */
#include "features/camera_preview/presentation/providers/camera_bootdata_dialog_notifier.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/di/bootdata_providers.h"
#include "features/local_camera/domain/services/local_camera_bootdata_reader.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"

namespace zv {

namespace {

using embedder::EncodableList;

const QString kBootdataDialogTag = QStringLiteral("CameraBootdataDialog");

// Raised where a value has no JSON form: a map key that is not text, a number that is not finite.
class BootdataNotJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Declared ahead because maps and values call each other: bootdataJsonMap converts its entries
// through this function, which hands nested maps back to it.
nlohmann::ordered_json bootdataJson(const EncodableValue& value);

// Bytes become plain numbers, so 1 and 255 give [1,255]. Floats are widened to double and show
// their exact stored value: 0.1f appears as 0.10000000149011612.
template <class T>
nlohmann::ordered_json bootdataNumberArray(const std::vector<T>& values) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const T& v : values) {
        if constexpr (std::is_floating_point_v<T>) {
            // The JSON library would write NaN or infinity as null without complaint; throwing
            // lets the plain form show the real value.
            if (!std::isfinite(v)) throw BootdataNotJsonError("not a finite number");
            out.push_back(static_cast<double>(v));
        } else {
            out.push_back(v);
        }
    }
    return out;
}

// The ordered JSON type keeps the order of insertion, so the text lists the keys in the map's own
// order. A single key that is not text rejects the whole map.
nlohmann::ordered_json bootdataJsonMap(const EncodableMap& map) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [key, value] : map) {
        const std::string* text = key.getIf<std::string>();
        if (!text) throw BootdataNotJsonError("a map key is not text");
        out[*text] = bootdataJson(value);
    }
    return out;
}

// Needs an overload for each alternative of the variant. A type without its own would fail to
// compile or slip into another overload by implicit conversion. The bytes of a text are not
// checked here; text that is not UTF-8 only throws when dump writes it.
nlohmann::ordered_json bootdataJson(const EncodableValue& value) {
    struct Visitor {
        nlohmann::ordered_json operator()(std::monostate) const { return nullptr; }
        nlohmann::ordered_json operator()(bool b) const { return b; }
        nlohmann::ordered_json operator()(int32_t i) const { return i; }
        nlohmann::ordered_json operator()(int64_t i) const { return i; }
        nlohmann::ordered_json operator()(double d) const {
            if (!std::isfinite(d)) throw BootdataNotJsonError("not a finite number");
            return d;
        }
        nlohmann::ordered_json operator()(const std::string& s) const { return s; }
        nlohmann::ordered_json operator()(const std::vector<uint8_t>& v) const {
            return bootdataNumberArray(v);
        }
        nlohmann::ordered_json operator()(const std::vector<int32_t>& v) const {
            return bootdataNumberArray(v);
        }
        nlohmann::ordered_json operator()(const std::vector<int64_t>& v) const {
            return bootdataNumberArray(v);
        }
        nlohmann::ordered_json operator()(const std::vector<double>& v) const {
            return bootdataNumberArray(v);
        }
        nlohmann::ordered_json operator()(const std::vector<float>& v) const {
            return bootdataNumberArray(v);
        }
        nlohmann::ordered_json operator()(const EncodableList& l) const {
            nlohmann::ordered_json out = nlohmann::ordered_json::array();
            for (const EncodableValue& item : l) out.push_back(bootdataJson(item));
            return out;
        }
        nlohmann::ordered_json operator()(const EncodableMap& m) const { return bootdataJsonMap(m); }
    };
    return std::visit(Visitor{}, value.variant());
}

// Handles the values JSON has no form for, so textForm sees finite numbers only.
QString bootdataPlainDouble(double d) {
    if (std::isnan(d)) return QStringLiteral("NaN");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return textForm(d);
}

QString bootdataPlainText(const EncodableValue& value);

// The values 1, 2 and 3 give "[1, 2, 3]", an empty vector gives "[]". QString::number promotes a
// byte to int, so it prints as a number and not as a character.
template <class T>
QString bootdataPlainNumbers(const std::vector<T>& values) {
    QStringList parts;
    for (const T& v : values) {
        if constexpr (std::is_floating_point_v<T>) {
            parts << bootdataPlainDouble(static_cast<double>(v));
        } else {
            parts << QString::number(v);
        }
    }
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

// The map's plain text form: {key: value, ...}, texts unquoted.
QString bootdataPlainMap(const EncodableMap& map) {
    QStringList parts;
    // Keys take the same path as values, so a key of another type works here: the number 1 with
    // the text a gives {1: a}.
    for (const auto& [key, value] : map)
        parts << bootdataPlainText(key) + QStringLiteral(": ") + bootdataPlainText(value);
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

// Accepts every value the JSON form rejects. The result is for reading, not for parsing: a list
// with the single text "a, b" looks the same as one with the two texts a and b. Bytes that are not
// UTF-8 turn into replacement characters.
QString bootdataPlainText(const EncodableValue& value) {
    struct Visitor {
        QString operator()(std::monostate) const { return nullText(); }
        QString operator()(bool b) const { return textForm(b); }
        QString operator()(int32_t i) const { return QString::number(i); }
        QString operator()(int64_t i) const { return QString::number(i); }
        QString operator()(double d) const { return bootdataPlainDouble(d); }
        QString operator()(const std::string& s) const { return QString::fromStdString(s); }
        QString operator()(const std::vector<uint8_t>& v) const { return bootdataPlainNumbers(v); }
        QString operator()(const std::vector<int32_t>& v) const { return bootdataPlainNumbers(v); }
        QString operator()(const std::vector<int64_t>& v) const { return bootdataPlainNumbers(v); }
        QString operator()(const std::vector<double>& v) const { return bootdataPlainNumbers(v); }
        QString operator()(const std::vector<float>& v) const { return bootdataPlainNumbers(v); }
        QString operator()(const EncodableList& l) const {
            QStringList parts;
            for (const EncodableValue& item : l) parts << bootdataPlainText(item);
            return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
        }
        QString operator()(const EncodableMap& m) const { return bootdataPlainMap(m); }
    };
    return std::visit(Visitor{}, value.variant());
}

// The choice holds for the whole map: one NaN deep inside a nested list puts everything into the
// plain form. The dump belongs inside the try because text is checked for UTF-8 only as it is
// written. Other exceptions pass through to the caller.
QString bootdataBody(const EncodableMap& map) {
    try {
        return QString::fromStdString(bootdataJsonMap(map).dump(2));
    } catch (const BootdataNotJsonError&) {
    } catch (const nlohmann::json::exception&) {
        // Text that is not UTF-8 cannot be written either.
    }
    return bootdataPlainMap(map);
}

CameraBootdataDialogState bootdataFailedState(const QString& message) {
    return CameraBootdataDialogState{
        .isLoading = false, .bootdataText = std::nullopt, .errorMessage = message};
}

}  // namespace

// The version is written in either case. A snapshot with version 3 and no bootdata gives the line
// "Header Version: 3", the line "Bootdata:" and then the notice that the version is not supported.
QString formatCameraBootdata(const LocalCameraBootdataSnapshot& snapshot) {
    QString text = QStringLiteral("Header Version: ") + QString::number(snapshot.headerVersion) +
                   QStringLiteral("\nBootdata:\n");
    text +=
        snapshot.bootdata ? bootdataBody(*snapshot.bootdata) : QStringLiteral("Unsupported header version.");
    return text;
}

CameraBootdataDialogNotifier::CameraBootdataDialogNotifier(CameraInformationNotifier& camera,
                                                           LocalCameraBootdataReader& reader)
    : StateNotifier<CameraBootdataDialogState>(CameraBootdataDialogState{}),
      camera_(camera),
      reader_(reader) {}

CameraBootdataDialogNotifier::~CameraBootdataDialogNotifier() { dispose(); }

// May be called more than once: the destructor calls it again, and the flag lets the counter move
// just once. Moving the counter sets a load still under way apart from the latest number.
void CameraBootdataDialogNotifier::dispose() {
    if (disposed_) return;
    disposed_ = true;
    ++requestCounter_;
}

QCoro::Task<void> CameraBootdataDialogNotifier::refresh() {
    if (disposed_) co_return;
    const MainCameraState state = camera_.state();
    if (!state.session) {
        setState(bootdataFailedState(QStringLiteral("Select a local camera to load bootdata.")));
        co_return;
    }
    // Numbers this load. With the counter at 4 this run gets 5 and a further refresh 6, so that
    // after its await load can tell whether it has been overtaken.
    const int request = ++requestCounter_;
    setState(CameraBootdataDialogState{});
    // The load goes on with the whole-run reader and camera should this dialog's notifier go.
    auto run = load(Self(this), &reader_, &camera_, *state.session, request);
    co_await std::move(run);
}

// Static, with all it needs in its parameters, because the notifier may be destroyed while the
// read runs. Self has to be tested after the await before it is used; the reader and the camera
// notifier are used unchecked and must outlive the load.
QCoro::Task<void> CameraBootdataDialogNotifier::load(Self self, LocalCameraBootdataReader* reader,
                                                     CameraInformationNotifier* camera,
                                                     LocalCameraSession session, int request) {
    std::optional<LocalCameraBootdataSnapshot> snapshot;
    std::exception_ptr failure;
    try {
        auto read = reader->load(session);
        snapshot = co_await std::move(read);
    } catch (...) {
        // Kept rather than handled here, so that the check below covers both outcomes: the error
        // of an outdated load is neither logged nor shown.
        failure = std::current_exception();
    }
    // The order matters: isCurrent may be called only once self is known to exist.
    if (!self || !self->isCurrent(request)) co_return;

    if (failure) {
        const QString error = errorText(failure);
        devLogError(QStringLiteral("Failed to load local camera bootdata for Camera Information"),
                    kBootdataDialogTag, error);
        self->setState(bootdataFailedState(QStringLiteral("Failed to load bootdata: ") + error));
        co_return;
    }
    // The selection may have changed during the read. Comparing session ids keeps one camera's
    // bootdata from showing up under another. A failed read has already returned above, so it
    // reports its own error even if the selection changed as well.
    const std::optional<LocalCameraSession>& current = camera->state().session;
    if (!current || current->id != session.id) {
        self->setState(bootdataFailedState(
            QStringLiteral("Camera selection changed. Close and reopen this dialog to refresh bootdata.")));
        co_return;
    }
    // The snapshot holds a value here, since load got past the failure check only if the read
    // assigned it.
    self->setState(CameraBootdataDialogState{
        .isLoading = false, .bootdataText = formatCameraBootdata(*snapshot), .errorMessage = std::nullopt});
}

// The key type std::monostate has a single value, so all readers ask for the same entry of the
// family.
const AutoDisposeFamily<CameraBootdataDialogNotifier, std::monostate> cameraBootdataDialogProvider{
    [](ProviderContainer& c, const std::monostate&) {
        return std::make_unique<CameraBootdataDialogNotifier>(c.read(cameraInformationNotifierProvider),
                                                              c.read(localCameraBootdataReaderProvider));
    },
    "cameraBootdataDialogProvider"};

}  // namespace zv
