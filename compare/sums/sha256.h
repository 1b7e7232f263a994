// The platform's SHA-256: OpenSSL's libcrypto on Linux, CNG on Windows. A
// library of its own, linked only by the programs that hash.
#pragma once

#include <memory>

#include "compare/file_compare.h"

namespace mirvel {

// A fresh SHA-256 digest. Throws std::system_error when the platform has none.
std::unique_ptr<FileDigest> MakeSha256();

}  // namespace mirvel
