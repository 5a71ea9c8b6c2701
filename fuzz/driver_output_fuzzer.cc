// Feeds arbitrary bytes, as R's standard output, to the reader of a drawing
// run's output and checks the promises the run relies on: bounded memory,
// outcomes only for the pictures expected, nothing drawn that the run did
// not see written, and the same reading however the bytes are cut into
// pieces. Built as a libFuzzer target with clang, and linked into its
// replay program with any compiler.
//
// Input: one byte for the number of pictures expected, one for how the
// rest is cut, then the bytes R writes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "driver/driver_output.h"
#include "driver/prefix_checker_for_tests.h"

namespace {

using quillfern::DrawProgress;
using quillfern::DrawResult;
using quillfern::DriverOutput;
using quillfern::PictureOutcome;

void Fail(const char* broken) {
  std::fprintf(stderr, "the driver's output reader broke its promise: %s\n",
               broken);
  std::abort();
}

struct Reading {
  DrawResult result;
  int drawn = 0;
  int written = 0;  // pictures the file check said this run wrote
  bool end = false;
  bool packageMissing = false;
  int errors = 0;
};

// A picture counts as written when its path starts with "/w".
Reading Read(int expected, std::string_view bytes, std::size_t piece) {
  Reading reading;
  int lastDone = 0;
  const quillfern::DrawProgressCallback onProgress =
      [&](const DrawProgress& p) {
        if (p.expected != expected) Fail("progress names another total");
        if (p.done < lastDone || p.done > expected)
          Fail("the count of pictures done went back or past the total");
        lastDone = p.done;
      };
  quillfern::testing::PrefixChecker written("/w");
  DriverOutput output(expected, onProgress, written, reading.result);
  while (!bytes.empty()) {
    const std::size_t size = piece < bytes.size() ? piece : bytes.size();
    output.StandardOutput(bytes.substr(0, size));
    bytes.remove_prefix(size);
  }
  output.Finish();
  reading.written = written.drawn;
  reading.drawn = output.drawn();
  reading.end = output.reachedEnd();
  reading.packageMissing = output.packageMissing();
  reading.errors = output.errors();
  return reading;
}

bool SamePlaceholders(const PictureOutcome& a, const PictureOutcome& b) {
  if (a.placeholders.size() != b.placeholders.size()) return false;
  for (std::size_t i = 0; i < a.placeholders.size(); ++i) {
    const quillfern::PlaceholderParent& x = a.placeholders[i];
    const quillfern::PlaceholderParent& y = b.placeholders[i];
    if (x.label != y.label || x.father != y.father || x.child != y.child)
      return false;
  }
  return true;
}

bool Same(const PictureOutcome& a, const PictureOutcome& b) {
  return a.file == b.file && a.drawn == b.drawn && a.refused == b.refused &&
         a.reason == b.reason && a.personsOnly == b.personsOnly &&
         a.error == b.error && a.drawnApart == b.drawnApart &&
         a.leftOut == b.leftOut && a.accountCut == b.accountCut &&
         a.noMissingPerson == b.noMissingPerson && SamePlaceholders(a, b);
}

// The names of the pictures' accounts, with what each entry counts beyond
// its names, as the reader bounds them.
std::size_t AccountBytes(const DrawResult& result) {
  std::size_t bytes = 0;
  for (const PictureOutcome& picture : result.pictures) {
    for (const std::string& name : picture.drawnApart)
      bytes += name.size() + 16;
    for (const std::string& name : picture.leftOut) bytes += name.size() + 16;
    for (const quillfern::PlaceholderParent& added : picture.placeholders)
      bytes += added.label.size() + added.child.size() + 16;
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 2) return 0;
  const int expected = data[0] % 24;
  const std::size_t piece = 1 + data[1] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2,
                               size - 2);

  const Reading whole = Read(expected, bytes, bytes.size() + 1);
  const Reading cut = Read(expected, bytes, piece);

  if (whole.result.pictures.size() > static_cast<std::size_t>(expected))
    Fail("more outcomes than pictures expected");
  if (whole.drawn != whole.written)
    Fail("a picture counts as drawn that the run did not see written");
  int drawn = 0;
  for (const PictureOutcome& picture : whole.result.pictures) {
    if (picture.drawn) ++drawn;
    if (picture.file.size() > DriverOutput::kMaxLine ||
        picture.error.size() > DriverOutput::kMaxLine ||
        picture.reason.size() > DriverOutput::kMaxLine)
      Fail("a text of an outcome is longer than a line");
  }
  if (drawn != whole.drawn) Fail("the drawn count disagrees with outcomes");
  if (AccountBytes(whole.result) > DriverOutput::kMaxAccount)
    Fail("the pictures' accounts passed their bound");
  if (whole.result.rOutput.size() > DriverOutput::kMaxOutput + 64)
    Fail("R's kept output passed its bound");

  if (whole.result.pictures.size() != cut.result.pictures.size() ||
      whole.result.rOutput != cut.result.rOutput || whole.end != cut.end ||
      whole.errors != cut.errors || whole.drawn != cut.drawn ||
      whole.packageMissing != cut.packageMissing)
    Fail("the reading depends on how the bytes were cut");
  for (std::size_t i = 0; i < whole.result.pictures.size(); ++i) {
    if (!Same(whole.result.pictures[i], cut.result.pictures[i]))
      Fail("an outcome depends on how the bytes were cut");
  }
  return 0;
}
