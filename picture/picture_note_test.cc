#include "picture/picture_note.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "picture/picture_fingerprint.h"

namespace quillfern {
namespace {

// Everything of an outcome that a note keeps, as one text to compare.
std::string Kept(const PictureOutcome& p) {
  std::string text = p.refused ? (p.personsOnly ? "refused as persons: "
                                                : "refused as reason: ") +
                                     p.reason
                               : "not refused";
  for (const std::string& name : p.drawnApart) text += "\napart: " + name;
  for (const std::string& name : p.leftOut) text += "\nleft out: " + name;
  if (p.noMissingPerson) text += "\nno missing person";
  for (const PlaceholderParent& added : p.placeholders) {
    text += "\n" + added.label +
            (added.father ? " father of " : " mother of ") + added.child;
  }
  text += "\nsize " + std::to_string(p.width) + " x " +
          std::to_string(p.height) + " at " + std::to_string(p.dpi);
  text += "\nlabels " + std::to_string(p.cutLabels) + " cut, " +
          std::to_string(p.overlappingLabels) + " overlapping";
  for (const std::string& label : p.illegible) text += "\nillegible: " + label;
  return text;
}

// What one run found of a picture comes back whole from its note on the
// next run: the names too, whatever bytes they hold.
TEST(PictureNoteTest, EveryOutcomeComesBackFromItsNote) {
  const auto outcome = [](auto fill) {
    PictureOutcome picture;
    fill(picture);
    return picture;
  };
  const struct {
    const char* what;
    PictureOutcome picture;
  } cases[] = {
      {"nothing to tell", {}},
      {"refused, drawn as its persons", outcome([](PictureOutcome& p) {
         p.refused = true;
         p.personsOnly = true;
         p.reason = "Cannot plot a pedigree without any relations";
       })},
      {"refused, drawn as its reason", outcome([](PictureOutcome& p) {
         p.refused = true;
         p.reason = "Tegn; ikke \"dette\"\n\xc3\xa6\xc3\xb8\xc3\xa5";
       })},
      {"persons apart and left out, placeholders",
       outcome([](PictureOutcome& p) {
         p.drawnApart = {"Ola Nordmann", "Kari;Nordmann"};
         p.leftOut = {"Per \xe2\x80\x94 1987", ""};
         p.placeholders = {{"added 1", true, "Barn 1"},
                           {"added 2", false, "Barn 1"}};
       })},
      {"a family's second pedigree naming no missing person",
       outcome([](PictureOutcome& p) {
         p.noMissingPerson = true;
         p.placeholders = {{"added 1", false, "Per"}};
       })},
      {"size, resolution and labels without names",
       outcome([](PictureOutcome& p) {
         p.width = 1860;
         p.height = 450;
         p.dpi = 212;
         p.cutLabels = 0;
         p.overlappingLabels = 0;
       })},
      {"labels cut and overlapping, with their names",
       outcome([](PictureOutcome& p) {
         p.width = 500;
         p.height = 450;
         p.cutLabels = 2;
         p.overlappingLabels = 3;
         p.illegible = {"LAB-2026-0003 [half-sister of the missing]",
                        "size 1 2", ";labels 9 9", "two\nlines", "\x01\x7f"};
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string note = PictureNote(c.picture);
    EXPECT_LE(note.size(), kLongestNote);
    EXPECT_TRUE(std::all_of(note.begin(), note.end(), [](char b) {
      return b >= 0x20 && b < 0x7f;
    })) << note;
    PictureOutcome back;
    ASSERT_TRUE(ReadPictureNote(note, &back)) << note;
    EXPECT_EQ(Kept(back), Kept(c.picture)) << note;
  }
}

// A note that is not one the program writes is no outcome: the picture is
// drawn again rather than told wrong.
TEST(PictureNoteTest, ANoteItDidNotWriteIsRefused) {
  for (const char* note :
       {"refused maybe 41", "refused reason 4", "refused reason zz", ";size 1",
        ";size a b", ";size -1 2", ";dpi", ";dpi x", ";labels 1", ";labels 1 b",
        ";illegible 4", ";illegible 4g", ";apart drawn 4", ";apart guessed 41",
        ";added 41 uncle 42", ";added 41", ";something else",
        ";size 1234567890 1"}) {
    PictureOutcome picture;
    EXPECT_FALSE(ReadPictureNote(note, &picture)) << note;
  }
}

}  // namespace
}  // namespace quillfern
