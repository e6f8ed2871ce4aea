#include "embedder/sibling_library.h"

#include <dlfcn.h>

namespace zv::embedder {

namespace {

// The folder of the object this code is linked into: the client library is static, so each
// plug-in has its own copy and this names that plug-in's folder.
std::string ownFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ownFolder), &info) == 0 || !info.dli_fname) return {};
    const std::string file = info.dli_fname;
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace

SiblingLibrary::SiblingLibrary(const std::string& fileName) : path_(ownFolder() + fileName) {}

void* SiblingLibrary::symbol(const char* name, std::string* error) {
    std::lock_guard lock(mutex_);
    if (!handle_) {
        dlerror();
        handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char* why = dlerror();
            if (error) *error = "Cannot load " + path_ + ": " + (why ? why : "unknown");
            return nullptr;
        }
    }
    dlerror();
    void* found = dlsym(handle_, name);
    if (!found && error) *error = path_ + " does not export " + name;
    return found;
}

bool SiblingLibrary::isOpen() const {
    std::lock_guard lock(mutex_);
    return handle_ != nullptr;
}

}  // namespace zv::embedder
