// Image capture: encodes one camera frame into one file in the plug-in's own download folder,
// a private folder (mode 0700) made for this process on first use.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "camera_frame_convert.h"
#include "embedder/encodable_value.h"
#include "embedder/method_call.h"
#include "embedder/method_channel.h"
#include "embedder/method_result.h"
#include "embedder/plugin_api.h"
#include "embedder/plugin_registrar.h"
#include "media_frames/pixel_formats.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kInvalidArguments = -1;
constexpr std::int32_t kUnsupportedFormat = -2;
constexpr std::int32_t kEncodingFailed = -3;
constexpr std::int32_t kNoDownloadFolder = -4;

// The numbers are those callers pass to setImageFormatPreference. Its range check relies on bmp
// being the lowest, raw the highest and no gaps between them.
enum ImageFormat : int { bmp = 0, png = 1, jpg = 2, raw = 3 };

// Shared by the whole process, so a preference also holds for captures made from other threads.
// PNG applies until one is set.
std::atomic<int> g_imageFormat{png};
// Guards g_folder, which captures, the channel handler and the plug-in's destructor all use.
std::mutex g_folderMutex;
std::string g_folder;
std::atomic<unsigned> g_sequence{0};

// Returns the same folder as long as it exists, and an empty string when none can be made. The
// lock is held throughout, so two first calls at once cannot create two folders.
std::string downloadFolder() {
    std::lock_guard lock(g_folderMutex);
    std::error_code ec;
    if (!g_folder.empty() && fs::is_directory(g_folder, ec)) return g_folder;
    // First use, or someone removed the folder: make a fresh private one.
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return {};
    std::string pattern = (base / "stillgrab-XXXXXX").string();
    // mkdtemp replaces the six X characters in place with a unique ending and creates the folder,
    // so pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) return {};
    g_folder = pattern;
    return g_folder;
}

const char* extensionFor(int format) {
    switch (format) {
        case bmp:
            return "bmp";
        case png:
            return "png";
        case jpg:
            return "jpg";
        default:
            return "raw";
    }
}

// Local time, milliseconds and a running number form the name. The number keeps names apart within
// the process even for two captures in one millisecond or when the clock is set back.
std::string fileStem() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[64];
    // Fixed widths with leading zeros make the names sort by time as text; 7 milliseconds become
    // 007.
    std::snprintf(stamp, sizeof stamp, "capture_%04d%02d%02d_%02d%02d%02d_%03lld_%u", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<long long>(millis), g_sequence.fetch_add(1));
    return stamp;
}

bool writeBytes(const fs::path& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data, static_cast<std::streamsize>(size));
    // Closing flushes what is still buffered, so a full disk may show up only here. The stream is
    // therefore tested after close() and not just after write().
    out.close();
    return static_cast<bool>(out);
}

// Writes under a hidden name first, so the folder never shows a half-written image.
bool publish(const fs::path& target, const char* data, std::size_t size) {
    // The partial file lies in the target's own folder, so the rename stays within one file system
    // and needs no copying. The name x.png becomes .x.png.partial.
    const fs::path partial = target.parent_path() / ("." + target.filename().string() + ".partial");
    if (!writeBytes(partial, data, size)) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        return false;
    }
    std::error_code ec;
    fs::rename(partial, target, ec);
    if (ec) fs::remove(partial, ec);
    return !ec;
}

// Serves only the question where captures are stored; capturing itself goes through the exported
// functions. Both use downloadFolder(), so asking first creates the folder that later captures
// fill.
class StillgrabPlugin : public zv::embedder::Plugin {
public:
    explicit StillgrabPlugin(zv::embedder::BinaryMessenger* messenger)
        : channel_(std::make_unique<zv::embedder::MethodChannel>(messenger, "stillgrab")) {
        // The handler captures nothing and works on process-wide state only, so it does not depend
        // on this object.
        channel_->SetMethodCallHandler(
            [](const zv::embedder::MethodCall& call, std::unique_ptr<zv::embedder::MethodResult> result) {
                if (call.method_name() != "getDownloadDirectory") {
                    result->NotImplemented();
                    return;
                }
                const std::string folder = downloadFolder();
                if (folder.empty()) {
                    result->Error("NO_DOWNLOAD_DIRECTORY", "The download folder could not be created");
                    return;
                }
                result->Success(zv::embedder::EncodableValue(folder));
            });
    }

    // An emptied private folder does not outlive the plug-in; files still in it are left alone.
    ~StillgrabPlugin() override {
        std::lock_guard lock(g_folderMutex);
        if (g_folder.empty()) return;
        std::error_code ec;
        // The path is forgotten only once the folder is really gone, and the next use then makes a
        // new one. With files left in it the path stays, and later captures go on using the same
        // folder.
        if (fs::is_empty(g_folder, ec) && !ec && fs::remove(g_folder, ec)) g_folder.clear();
    }

private:
    std::unique_ptr<zv::embedder::MethodChannel> channel_;
};

}  // namespace

// 0 BMP, 1 PNG, 2 JPG, 3 raw (the frame's bytes as delivered).
extern "C" __attribute__((visibility("default"))) std::int32_t setImageFormatPreference(std::int32_t format) {
    if (format < bmp || format > raw) return kInvalidArguments;
    g_imageFormat = format;
    return kOk;
}

// Can be called without a plug-in object, as it needs only the process-wide state. The frame is
// read during the call, and the result code is all the caller gets back; the file name is not
// reported.
extern "C" __attribute__((visibility("default"))) std::int32_t captureImageBuffer(const std::uint8_t* frame,
                                                                                  std::int32_t size,
                                                                                  std::int32_t width,
                                                                                  std::int32_t height,
                                                                                  std::int32_t pixelFormat) {
    if (frame == nullptr || size <= 0 || width <= 0 || height <= 0) return kInvalidArguments;
    if (!zv::media::isKnownFormat(pixelFormat)) return kUnsupportedFormat;
    const std::string folder = downloadFolder();
    if (folder.empty()) return kNoDownloadFolder;
    // Read once, so the extension and the encoding agree even if another thread changes the
    // preference meanwhile.
    const int format = g_imageFormat.load();
    const fs::path target = fs::path(folder) / (fileStem() + "." + extensionFor(format));

    // Raw output skips conversion and encoding. The file has no header, and its extension is raw
    // for MJPG frames too.
    if (format == raw) {
        const std::size_t expected = zv::media::rawFrameSize(pixelFormat, width, height);
        if (pixelFormat != zv::media::pixel::mjpg && static_cast<std::size_t>(size) < expected) {
            return kInvalidArguments;
        }
        // An MJPG frame is kept whole, since its length is not known from its dimensions. Other
        // frames are cut to the exact frame size: of a 1,230,000-byte buffer holding 640 x 480
        // BGRA, the first 1,228,800 bytes are written.
        const std::size_t length =
            pixelFormat == zv::media::pixel::mjpg ? static_cast<std::size_t>(size) : expected;
        return publish(target, reinterpret_cast<const char*>(frame), length) ? kOk : kEncodingFailed;
    }

    std::vector<std::uint8_t> bgra;
    // MJPG frames take this path as well, so a JPG capture of one is decoded and encoded anew.
    switch (zv::media::toBgra(frame, static_cast<std::size_t>(size), width, height, pixelFormat, bgra)) {
        case zv::media::ConvertStatus::ok:
            break;
        case zv::media::ConvertStatus::unsupportedFormat:
            return kUnsupportedFormat;
        case zv::media::ConvertStatus::decodeFailed:
            return kEncodingFailed;
        case zv::media::ConvertStatus::invalidArguments:
            return kInvalidArguments;
    }
    // BGRA bytes are QImage's 0xAARRGGBB words on a little-endian machine; the frame is opaque.
    const QImage image(bgra.data(), width, height, width * 4, QImage::Format_RGB32);
    QByteArray encoded;
    // Encoding goes to memory first, so a failing encoder leaves no file behind.
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly)) return kEncodingFailed;
    const char* writerFormat = format == bmp ? "BMP" : format == png ? "PNG" : "JPG";
    // JPEG at high quality: snapshots are kept, not streamed.
    if (!image.save(&buffer, writerFormat, format == jpg ? 95 : -1)) return kEncodingFailed;
    return publish(target, encoded.constData(), static_cast<std::size_t>(encoded.size())) ? kOk
                                                                                          : kEncodingFailed;
}

ZV_PLUGIN_DEFINE_ABI();

extern "C" __attribute__((visibility("default"))) void StillgrabPluginRegisterWithRegistrar(
    ZvPluginRegistrarRef handle) {
    auto* registrar = zv::embedder::PluginRegistrarManager::GetInstance()->GetRegistrar(handle);
    registrar->AddPlugin(std::make_unique<StillgrabPlugin>(registrar->messenger()));
}
