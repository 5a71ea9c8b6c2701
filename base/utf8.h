// UTF-8, the encoding the program carries all text in: the one decoder of
// the core, and the conversion to and from the UTF-16 of Windows names.
#ifndef QUILLFERN_BASE_UTF8_H_
#define QUILLFERN_BASE_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace quillfern {

// Whether "text" is well-formed UTF-8: shortest forms only, no surrogates,
// nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// The length of the well-formed UTF-8 sequence at the start of "text" and
// its code point in "*codePoint"; 0 when it is not well-formed (or "text" is
// empty).
std::size_t DecodeUtf8Sequence(std::string_view text, char32_t* codePoint);

// Appends the UTF-8 form of "codePoint".
void AppendUtf8(char32_t codePoint, std::string& out);

// UTF-16 text (as Windows names files) and the UTF-8 that the program
// carries it in. A lone surrogate, which Windows allows in a file name, is
// carried as the three bytes it would have in UTF-8 (not valid UTF-8, but
// converted back to the same name), so every name round-trips exactly.
std::string Utf8FromUtf16(std::u16string_view text);
std::u16string Utf16FromUtf8(std::string_view text);

}  // namespace quillfern

#endif  // QUILLFERN_BASE_UTF8_H_
