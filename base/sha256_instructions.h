// The rounds of SHA-256 with the processor's own instructions, where it has
// them (x86's SHA extensions): a tenth of the cost of the portable rounds.
// Only base/sha256.cc uses this.
#ifndef QUILLFERN_BASE_SHA256_INSTRUCTIONS_H_
#define QUILLFERN_BASE_SHA256_INSTRUCTIONS_H_

#include <cstddef>
#include <cstdint>

namespace quillfern {

// The 64 round constants of SHA-256.
extern const std::uint32_t kSha256RoundConstants[64];

// Whether this processor has the instructions (and this build can use
// them).
bool HasShaInstructions();

// Digests "count" blocks of 64 bytes into "state" (SHA-256's eight words,
// A to H). Only when HasShaInstructions().
void ShaInstructionBlocks(std::uint32_t state[8], const unsigned char* blocks,
                          std::size_t count);

}  // namespace quillfern

#endif  // QUILLFERN_BASE_SHA256_INSTRUCTIONS_H_
