// A parent-child relation and the sex codes, as the case file gives them.
#ifndef QUILLFERN_CASEFILE_RELATION_H_
#define QUILLFERN_CASEFILE_RELATION_H_

#include <cstdint>

namespace quillfern {

// A parent-child pair of person indices, as read from the case file; either
// may lie outside the persons.
struct Relation {
  std::int32_t parent = 0;
  std::int32_t child = 0;
  friend bool operator==(const Relation&, const Relation&) = default;
};

enum SexCode : std::int32_t { kMale = 1, kFemale = 2 };

}  // namespace quillfern

#endif  // QUILLFERN_CASEFILE_RELATION_H_
