#pragma once

#include <string>

namespace zantrisim {

// Lower-case hexadecimal SHA-256 of a file's bytes; empty when it cannot be read.
std::string fileSha256Hex(const std::string& path);

}  // namespace zantrisim
