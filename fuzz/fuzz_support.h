// Helpers shared by the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <unistd.h>

namespace zvfuzz {

// The first byte of an input as a choice between variants of a target; the rest stays the input.
inline uint8_t takeByte(const uint8_t*& data, size_t& size) {
    if (size == 0) return 0;
    --size;
    return *data++;
}

// A frame's side from two bytes: small ones mostly, now and then one that no frame of the input
// could fill (zero, negative, huge, or whose square overflows an int).
inline int frameSide(const uint8_t*& data, size_t& size) {
    const int value = (takeByte(data, size) << 8) | takeByte(data, size);
    if (value & 0x8000) {
        static const int kOdd[] = {0, -1, 65535, 1 << 20, std::numeric_limits<int>::max(), 46341};
        return kOdd[value % 6];
    }
    return 1 + value % 96;
}

// For parsers that take only a path: the current input as a file in a private temporary folder,
// rewritten for every input and removed with this object. The folder is in memory when the system
// has /dev/shm: on a disk, writing the file costs forty times more than parsing it.
class InputFile {
public:
    explicit InputFile(const char* name) {
        const char* tmp = std::getenv("TMPDIR");
        const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
        std::string pattern = base + "/zv-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        folder_ = pattern;
        path_ = folder_ + "/" + name;
    }
    ~InputFile() {
        std::remove(path_.c_str());
        rmdir(folder_.c_str());
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& write(const uint8_t* data, size_t size) {
        writeFile(path_, data, size);
        return path_;
    }
    // The private folder, for a target that needs more than the one file.
    const std::string& directory() const { return folder_; }

    static void writeFile(const std::string& path, const uint8_t* data, size_t size) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) std::abort();
    }

private:
    std::string folder_;
    std::string path_;
};

}  // namespace zvfuzz
