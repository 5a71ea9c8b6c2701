#include "base/sha256.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quillfern {
namespace {

TEST(Sha256Test, KnownDigests) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // The processor's SHA instructions, where it has them, and the portable
  // rounds must agree.
  for (const Sha256::Engine engine :
       {Sha256::Engine::kFastest, Sha256::Engine::kPortable}) {
    for (const auto& c : cases) {
      Sha256 whole(engine);
      whole.Add(c.input);
      EXPECT_EQ(whole.HexDigest(), c.digest) << c.input.size();
      // Fed in uneven pieces, across the block boundaries.
      Sha256 pieces(engine);
      for (std::size_t at = 0; at < c.input.size(); at += 7)
        pieces.Add(std::string_view(c.input).substr(at, 7));
      EXPECT_EQ(pieces.HexDigest(), c.digest) << c.input.size();
    }
  }
}

TEST(Sha256Test, BothEnginesAgreeOnEveryLength) {
  std::mt19937 random(7);
  std::string bytes;
  for (std::size_t length = 0; length < 600; ++length) {
    Sha256 fastest(Sha256::Engine::kFastest);
    Sha256 portable(Sha256::Engine::kPortable);
    fastest.Add(bytes);
    portable.Add(bytes);
    EXPECT_EQ(fastest.HexDigest(), portable.HexDigest()) << length;
    bytes += static_cast<char>(random());
  }
}

}  // namespace
}  // namespace quillfern
