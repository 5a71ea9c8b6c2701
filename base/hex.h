// Bytes as hexadecimal digits and back: the form in which texts of any
// bytes cross a line-based protocol, a stamp's note or a cache file, and in
// which digests are shown. The one codec of the program: a decoder that
// meets anything but pairs of digits refuses the whole text rather than
// giving part of it.
#ifndef QUILLFERN_BASE_HEX_H_
#define QUILLFERN_BASE_HEX_H_

#include <optional>
#include <string>
#include <string_view>

namespace quillfern {

// Two lower-case digits per byte: "Ab" gives "4162".
std::string Hex(std::string_view bytes);
// Appends Hex(bytes) to "out".
void AppendHex(std::string_view bytes, std::string& out);

// The bytes of "digits" (upper or lower case, two per byte); nullopt when
// it holds anything else or an odd number of digits.
std::optional<std::string> Unhex(std::string_view digits);

// A protocol field that carries a text: "x" and its Hex() digits, so that
// an empty text is still a field ("x").
std::string HexField(std::string_view bytes);
// The text of a HexField(); nullopt when "field" is not one.
std::optional<std::string> FromHexField(std::string_view field);

}  // namespace quillfern

#endif  // QUILLFERN_BASE_HEX_H_
