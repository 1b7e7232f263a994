// SHA-256 from CNG (bcrypt.dll), which uses the processor's SHA
// instructions where there are any.
#include "compare/sums/sha256.h"

#include <algorithm>
#include <system_error>

#include <windows.h>
#include <bcrypt.h>

namespace mirvel {
namespace {

// The algorithm's provider, opened once for the program.
BCRYPT_ALG_HANDLE Provider() {
  // The static is initialised once even when several threads arrive together. A failed opening is
  // kept as null, so later calls do not try again.
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
      handle = nullptr;
    }
    return handle;
  }();
  return provider;
}

// Each object owns one hash handle, made from the shared provider, and digests one stream: Update
// in order, then Finish once.
class CngSha256 final : public FileDigest {
 public:
  CngSha256() {
    const BCRYPT_ALG_HANDLE provider = Provider();
    if (provider == nullptr ||
        !BCRYPT_SUCCESS(::BCryptCreateHash(provider, &hash_, nullptr, 0, nullptr, 0, 0))) {
      throw std::system_error(std::make_error_code(std::errc::function_not_supported), "SHA-256");
    }
  }
  CngSha256(const CngSha256&) = delete;
  CngSha256& operator=(const CngSha256&) = delete;
  ~CngSha256() override { ::BCryptDestroyHash(hash_); }

  void Update(const char* bytes, std::size_t count) override {
    constexpr std::size_t kMost = 1u << 30;  // a ULONG's worth at a time
    for (std::size_t done = 0; done < count;) {
      // With 2.5 GiB this takes parts of 1, 1 and 0.5 GiB, each small enough for the 32-bit
      // length; a count of 0 makes no call.
      const std::size_t part = std::min(count - done, kMost);
      ::BCryptHashData(hash_, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes + done)),
                       static_cast<ULONG>(part), 0);
      done += part;
    }
  }
  // The length passed must be exactly that of a SHA-256 digest, 32 bytes, and the handle takes no
  // more data afterwards.
  Sha256Digest Finish() override {
    Sha256Digest digest{};
    ::BCryptFinishHash(hash_, digest.data(), static_cast<ULONG>(digest.size()), 0);
    return digest;
  }

 private:
  BCRYPT_HASH_HANDLE hash_ = nullptr;
};

}  // namespace

std::unique_ptr<FileDigest> MakeSha256() { return std::make_unique<CngSha256>(); }

}  // namespace mirvel
