// Lines cut into fields: the pieces between one separator character, as the
// driver's lines, the cache of R's libraries and the system's tables carry
// them.
#ifndef QUILLFERN_BASE_FIELDS_H_
#define QUILLFERN_BASE_FIELDS_H_

#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

namespace quillfern {

// Calls "take" with each field of "text" in turn, at most "most" of them:
// the pieces between "separator"s, an empty piece (a separator doubled, at
// the start or at the end) being none.
template <typename Take>
void ForEachField(std::string_view text, char separator, std::size_t most,
                  Take take) {
  for (std::size_t count = 0; !text.empty() && count < most;) {
    const std::size_t end = text.find(separator);
    if (end != 0) {
      take(text.substr(0, end));
      ++count;
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// Every field of "text", as ForEachField.
inline std::vector<std::string_view> SplitFields(std::string_view text,
                                                 char separator = ' ') {
  std::vector<std::string_view> fields;
  ForEachField(text, separator, std::numeric_limits<std::size_t>::max(),
               [&fields](std::string_view field) { fields.push_back(field); });
  return fields;
}

}  // namespace quillfern

#endif  // QUILLFERN_BASE_FIELDS_H_
