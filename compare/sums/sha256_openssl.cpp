// SHA-256 from OpenSSL's libcrypto, which uses the processor's SHA
// instructions where there are any.
#include "compare/sums/sha256.h"

#include <system_error>

#include <openssl/evp.h>

namespace mirvel {
namespace {

// The context is set up only in the constructor, so one object digests one stream: Update for its
// bytes in order, then Finish once.
class OpensslSha256 final : public FileDigest {
 public:
  OpensslSha256() : context_(EVP_MD_CTX_new()) {
    // The destructor does not run when a constructor throws, so the context is freed here; freeing
    // null does nothing.
    if (context_ == nullptr || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
      EVP_MD_CTX_free(context_);
      throw std::system_error(std::make_error_code(std::errc::function_not_supported), "SHA-256");
    }
  }
  // A copy would share the raw context pointer, and both destructors would free it.
  OpensslSha256(const OpensslSha256&) = delete;
  OpensslSha256& operator=(const OpensslSha256&) = delete;
  ~OpensslSha256() override { EVP_MD_CTX_free(context_); }

  void Update(const char* bytes, std::size_t count) override {
    EVP_DigestUpdate(context_, bytes, count);
  }
  Sha256Digest Finish() override {
    Sha256Digest digest{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(context_, digest.data(), &size);
    return digest;
  }

 private:
  EVP_MD_CTX* context_;
};

}  // namespace

std::unique_ptr<FileDigest> MakeSha256() { return std::make_unique<OpensslSha256>(); }

}  // namespace mirvel
