// SHA-256, fed piece by piece: the digest of case files, pictures and what
// draws them.
#ifndef QUILLFERN_BASE_SHA256_H_
#define QUILLFERN_BASE_SHA256_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillfern {

class Sha256 {
 public:
  // kFastest uses the processor's SHA instructions where it has them;
  // kPortable never does (for tests of both ways).
  enum class Engine { kFastest, kPortable };
  explicit Sha256(Engine engine = Engine::kFastest);
  void Add(std::string_view bytes);
  // The digest as 64 lower-case hexadecimal digits. Ends the use of the
  // object.
  std::string HexDigest();

 private:
  // Digests "count" whole blocks of 64 bytes.
  void Blocks(const unsigned char* blocks, std::size_t count);
  void Block(const unsigned char* block);

  bool instructions_ = false;
  std::uint32_t state_[8];
  unsigned char pending_[64];
  std::size_t pendingSize_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace quillfern

#endif  // QUILLFERN_BASE_SHA256_H_
