#include "picture/picture_note.h"

#include <charconv>
#include <optional>
#include <system_error>
#include <utility>

#include "base/hex.h"

namespace quillfern {

namespace {

// The two whole numbers of a note's item "<word> A B"; false when it is
// not one.
bool NoteNumbers(std::string_view numbers, int* a, int* b) {
  const std::size_t blank = numbers.find(' ');
  if (blank == std::string_view::npos) return false;
  const auto number = [](std::string_view digits, int* value) {
    if (digits.empty() || digits.size() > 9) return false;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), *value);
    return error == std::errc() && end == digits.data() + digits.size() &&
           *value >= 0;
  };
  return number(numbers.substr(0, blank), a) &&
         number(numbers.substr(blank + 1), b);
}

}  // namespace

std::string PictureNote(const PictureOutcome& picture) {
  std::string note;
  const auto hex = [&note](std::string_view text) { AppendHex(text, note); };
  if (picture.refused) {
    note = picture.personsOnly ? "refused persons " : "refused reason ";
    hex(picture.reason);
  }
  for (const std::string& name : picture.drawnApart) {
    note += ";apart drawn ";
    hex(name);
  }
  for (const std::string& name : picture.leftOut) {
    note += ";apart named ";
    hex(name);
  }
  if (picture.noMissingPerson) note += ";no missing person";
  for (const PlaceholderParent& added : picture.placeholders) {
    note += ";added ";
    hex(added.label);
    note += added.father ? " father " : " mother ";
    hex(added.child);
  }
  if (picture.width > 0 && picture.height > 0) {
    note += ";size " + std::to_string(picture.width) + ' ' +
            std::to_string(picture.height);
  }
  if (picture.dpi > 0) note += ";dpi " + std::to_string(picture.dpi);
  if (picture.cutLabels >= 0 && picture.overlappingLabels >= 0) {
    note += ";labels " + std::to_string(picture.cutLabels) + ' ' +
            std::to_string(picture.overlappingLabels);
  }
  for (const std::string& label : picture.illegible) {
    note += ";illegible ";
    hex(label);
  }
  return note;
}

bool ReadPictureNote(std::string_view note, PictureOutcome* picture) {
  const auto text = [](std::string_view hex, std::string* out) {
    std::optional<std::string> bytes = Unhex(hex);
    if (bytes) *out += *bytes;
    return bytes.has_value();
  };
  const std::size_t end = note.find(';');
  const std::string_view refusal = note.substr(0, end);
  if (!refusal.empty()) {
    const bool persons = refusal.starts_with("refused persons ");
    if (!persons && !refusal.starts_with("refused reason ")) return false;
    std::string reason;
    if (!text(refusal.substr(persons ? 16 : 15), &reason)) return false;
    picture->refused = true;
    picture->personsOnly = persons;
    picture->reason = std::move(reason);
  }
  for (std::size_t at = end; at != std::string_view::npos;) {
    const std::size_t next = note.find(';', at + 1);
    const std::string_view item = note.substr(at + 1, next - at - 1);
    at = next;
    std::string name;
    if (item.starts_with("size ")) {
      if (!NoteNumbers(item.substr(5), &picture->width, &picture->height))
        return false;
      continue;
    }
    if (item.starts_with("dpi ")) {
      int unused = 0;
      if (!NoteNumbers(std::string(item.substr(4)) + " 0", &picture->dpi,
                       &unused))
        return false;
      continue;
    }
    if (item.starts_with("labels ")) {
      if (!NoteNumbers(item.substr(7), &picture->cutLabels,
                       &picture->overlappingLabels))
        return false;
      continue;
    }
    if (item.starts_with("illegible ")) {
      if (!text(item.substr(10), &name)) return false;
      picture->illegible.push_back(std::move(name));
      continue;
    }
    if (item == "no missing person") {
      picture->noMissingPerson = true;
      continue;
    }
    if (item.starts_with("apart drawn ") || item.starts_with("apart named ")) {
      if (!text(item.substr(12), &name)) return false;
      (item[6] == 'd' ? picture->drawnApart : picture->leftOut)
          .push_back(std::move(name));
      continue;
    }
    const std::size_t blank = item.find(' ', 6);
    PlaceholderParent added;
    if (!item.starts_with("added ") || blank == std::string_view::npos ||
        !text(item.substr(6, blank - 6), &added.label))
      return false;
    const std::string_view rest = item.substr(blank);
    added.father = rest.starts_with(" father ");
    if (!added.father && !rest.starts_with(" mother ")) return false;
    if (!text(rest.substr(8), &added.child)) return false;
    picture->placeholders.push_back(std::move(added));
  }
  return true;
}

}  // namespace quillfern
