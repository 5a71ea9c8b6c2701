// Cases and pictures shared by the tests that draw batch runs in real R.
#ifndef QUILLFERN_DRAWING_DRAWING_CASES_FOR_TESTS_H_
#define QUILLFERN_DRAWING_DRAWING_CASES_FOR_TESTS_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "convert/case_text_for_tests.h"

namespace quillfern {
namespace drawing_cases {

inline const std::vector<testing::TestPerson> kTrio = {
    {"Per", true, 1}, {"Kari", false, 1}, {"Ola", true, 1}};

// An ordinary case of "pedigrees" pictures; "variant" 1 changes its
// relations, not its pictures' names; "variant" 2 leaves its last pedigree
// without relations, which the package refuses to draw.
inline std::string Ordinary(int pedigrees, int variant = 0) {
  std::vector<testing::TestPedigree> list;
  for (int i = 1; i <= pedigrees; ++i) {
    std::vector<std::pair<int, int>> relations = {{variant == 1 ? 1 : 0, 2}};
    if (variant == 2 && i == pedigrees) relations.clear();
    list.push_back({"H" + std::to_string(i), relations, 0, 0});
  }
  return testing::OrdinaryCase(kTrio, {}, list);
}

// A picture without the "Creation Time" text of its stamp, which is the
// time of the run and so differs from run to run.
inline std::string WithoutStampTime(std::string png) {
  const std::string key("tEXtCreation Time", 17);
  const std::size_t at = png.find(key);
  if (at == std::string::npos || at < 4) return png;
  std::size_t length = 0;
  for (std::size_t k = at - 4; k < at; ++k)
    length = (length << 8) | static_cast<unsigned char>(png[k]);
  png.erase(at - 4, 4 + 4 + length + 4);
  return png;
}

}  // namespace drawing_cases
}  // namespace quillfern

#endif  // QUILLFERN_DRAWING_DRAWING_CASES_FOR_TESTS_H_
