// A shared library that lives beside the plug-in using it, opened on first use and never closed.
// A plug-in keeps a heavy dependency (FFmpeg) in such a library, so the application maps it only
// once a feature that needs it runs.
#pragma once

#include <mutex>
#include <string>

namespace zv::embedder {

class SiblingLibrary {
public:
    // fileName: a bare file name ("libframepost_rtsp.so"), looked up in the calling plug-in's folder.
    explicit SiblingLibrary(const std::string& fileName);
    SiblingLibrary(const SiblingLibrary&) = delete;
    SiblingLibrary& operator=(const SiblingLibrary&) = delete;

    // The exported symbol, opening the library on the first call (from any thread). nullptr when
    // the library or the symbol cannot be found; *error then says which and why. A failed open is
    // tried again on the next call.
    void* symbol(const char* name, std::string* error = nullptr);
    bool isOpen() const;
    // Where the library is looked for.
    const std::string& path() const { return path_; }

private:
    mutable std::mutex mutex_;
    std::string path_;
    void* handle_ = nullptr;
};

}  // namespace zv::embedder
