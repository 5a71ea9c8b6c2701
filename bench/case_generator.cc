/*
 * Writes synthetic case texts, ordinary or DVI, from a shape and a seed, into a string or to an
 * open file, and can fill a folder tree with them. The seed starts one random stream per text,
 * which the writers pass down to their helpers together with the sink. The order of draws is
 * therefore part of the output: a draw that is added, dropped or moved changes what follows it for
 * the same seed. Lists carry their count in front, so a count must be settled before its entries
 * are written. With a file, the sink has to be gone before the file is closed.
 */
#include "bench/case_generator.h"

#include <charconv>
#include <system_error>
#include <vector>

namespace quillfern::bench {

namespace {

// 1048576 bytes. This is a threshold, not a cap: the buffer is written out once an append has
// brought it to this size or beyond.
constexpr std::size_t kFlushSize = std::size_t{1} << 20;

constexpr std::string_view kGivenNames[] = {
    "Ola",  "Kari",   "Per",  "Anne", "Lars", "Ingrid", "Nils", "Sigrid",
    "Erik", "Astrid", "Knut", "Liv",  "Odd",  "Randi",  "Tore", "Marit"};
constexpr std::string_view kMarkers[] = {"D3S1358", "vWA",    "FGA",
                                         "D8S1179", "D21S11", "TH01"};

// A person name; now and then one that needs quoting for R, so the quoting
// is part of what is measured.
void AppendPersonName(Random& random, std::int64_t index, TextSink& sink) {
  // Index 4 may give "Kari 5" or, with both extras, "Kari "Kiki"\Jr 5". The number at the end
  // keeps the names within one case distinct although the given names repeat.
  sink.Append(kGivenNames[random.Next() % std::size(kGivenNames)]);
  if (random.OneIn(64)) sink.Append(" \"Kiki\"");
  if (random.OneIn(128)) sink.Append("\\Jr");
  sink.Append(" ");
  sink.AppendNumber(index + 1);
}

void WriteHeader(std::string_view version, std::string_view second,
                 TextSink& sink) {
  sink.Line("#Output from the kinship program");
  sink.Line(second);
  sink.Line(version);
}

void WriteCaseNotes(std::uint64_t seed, TextSink& sink) {
  // The quote opened here is closed two writes further on, so the note is one quoted text over two
  // lines, the second being "seed 7" for seed 7.
  sink.Line("\"Generated case for benchmarks");
  sink.Append("seed ");
  sink.AppendNumber(static_cast<std::int64_t>(seed));
  sink.Line("\"");
}

// Persons are written as indexes from 0, in the order they were listed, while the names carry the
// index plus 1. The label goes on the parent's line alone.
void WriteRelation(std::int64_t parent, std::int64_t child, bool label,
                   TextSink& sink) {
  sink.AppendNumber(parent);
  if (label) sink.Append(" (Direct)");
  sink.EndLine();
  sink.NumberLine(child);
}

// A parent and a later child, the parent at most "window" persons before
// the child (any earlier person when "window" is 0), or nothing when there
// are fewer than two persons.
bool PickRelation(Random& random, std::int64_t persons, std::int64_t window,
                  std::int64_t* parent, std::int64_t* child) {
  // Returns before any draw and leaves both outputs untouched.
  if (persons < 2) return false;
  *child = random.Between(1, persons - 1);
  // With a window of 50, child 120 gets a parent from 70 to 119, while child 30 has fewer persons
  // before it than the window and gets one from 0 to 29. The child is at least 1, so there is an
  // earlier person to pick.
  const std::int64_t first =
      window > 0 && *child > window ? *child - window : 0;
  *parent = random.Between(first, *child - 1);
  return true;
}

void WriteRelations(Random& random, const OrdinaryShape& shape,
                    std::int64_t count, bool label, TextSink& sink) {
  // No pair exists below two persons. Zeroing the count before it is written keeps it equal to the
  // number of relations that follow, and lets the loop ignore what PickRelation returns.
  if (shape.persons < 2) count = 0;
  sink.NumberLine(count);
  for (std::int64_t i = 0; i < count; ++i) {
    std::int64_t parent = 0;
    std::int64_t child = 0;
    PickRelation(random, shape.persons, shape.parentWindow, &parent, &child);
    WriteRelation(parent, child, label, sink);
  }
}

void WriteDviFamily(Random& random, const DviShape& shape, std::int64_t number,
                    TextSink& sink) {
  const std::int64_t size = shape.familySize;
  sink.Append("Family ");
  sink.AppendNumber(number);
  sink.EndLine();
  sink.Append("Name: Family ");
  sink.AppendNumber(number);
  if (random.OneIn(32)) sink.Append(" / site A:1");
  sink.EndLine();
  sink.Line("Persons");
  sink.Append("Count: ");
  sink.AppendNumber(size);
  sink.EndLine();

  // The first two are a man and a woman, the parents of the missing
  // person; the others have their parents among the earlier persons.
  std::vector<bool> male(static_cast<std::size_t>(size > 0 ? size : 0));
  for (std::int64_t i = 0; i < size; ++i) {
    // Persons 0 and 1 have a fixed sex and use no draw; from person 2 on each takes one. The
    // parent search further down relies on these two fixed entries to come to an end.
    male[i] = i == 0 || (i > 1 && random.OneIn(2));
    sink.Append("Person ");
    sink.AppendNumber(i + 1);
    sink.EndLine();
    sink.Append("Name: F");
    sink.AppendNumber(number);
    sink.Append(" P");
    sink.AppendNumber(i + 1);
    sink.EndLine();
    sink.Append(male[i] ? "Sex: Male" : "Sex: Female");
    sink.EndLine();
    sink.Line("Data");
    // Settled before the loop because the count line comes first. With maxGroups 0, Between
    // returns 0 without a draw and no markers are written.
    const std::int64_t groups = random.Between(0, shape.maxGroups);
    sink.Append("Groups: ");
    sink.AppendNumber(groups);
    sink.EndLine();
    for (std::int64_t g = 0; g < groups; ++g) {
      sink.Append("Marker: ");
      sink.Line(kMarkers[random.Next() % std::size(kMarkers)]);
      sink.Append("Allele: ");
      sink.NumberLine(random.Between(8, 30));
      sink.Append("Allele: ");
      sink.NumberLine(random.Between(8, 30));
    }
  }

  struct Link {
    std::int64_t parent;  // person index, or -1 for the missing person
    std::int64_t child;
  };
  // Collected first and written later, since the "Relations:" line needs the final number and the
  // draws below decide how many links there are.
  std::vector<Link> links;
  // A family of one has no couple to be the missing person's parents, so its list of links stays
  // empty.
  if (size >= 2) {
    links.push_back({0, -1});
    links.push_back({1, -1});
  }
  for (std::int64_t i = 2; i < size; ++i) {
    // An earlier man as father, an earlier woman as mother (person 0 is a
    // man, person 1 a woman, so both exist).
    std::int64_t father = random.Between(0, i - 1);
    while (!male[father]) --father;
    // The draw starts at 1, so stepping down past men ends at person 1 at the latest. For person 5
    // with men at 0, 3 and 4, a draw of 4 steps to 3 and then to 2, a woman.
    std::int64_t mother = random.Between(1, i - 1);
    while (male[mother]) --mother;
    // Each link is kept three times out of four, independently, so a person can have both parents,
    // one, or (about one in sixteen) none. A parent's index is below the child's, which rules out
    // cycles.
    if (!random.OneIn(4)) links.push_back({father, i});
    if (!random.OneIn(4)) links.push_back({mother, i});
  }

  // Has to spell a person exactly as the "Name:" line above does: index 0 in family 3 is "F3 P1".
  // The index -1 stands for the missing person, who is not in the person list.
  auto appendName = [&](std::int64_t index) {
    if (index < 0) {
      sink.Append("Missing person");
      return;
    }
    sink.Append("F");
    sink.AppendNumber(number);
    sink.Append(" P");
    sink.AppendNumber(index + 1);
  };

  sink.Line("Pedigrees");
  sink.Line("Count: 2");
  sink.Line("Pedigree 1");
  sink.Line("Name: Unrelated");
  // The first pedigree's relations are read and have no effect.
  const std::int64_t unrelated = size >= 2 ? 1 : 0;
  // Nought or one: a single pair, person 0 as parent of person 1, which needs a family of at least
  // two.
  sink.Append("Relations: ");
  sink.AppendNumber(unrelated);
  sink.EndLine();
  if (unrelated) {
    sink.Append("Parent: ");
    appendName(0);
    sink.EndLine();
    sink.Append("Child: ");
    appendName(1);
    sink.EndLine();
  }
  sink.Line("Pedigree 2");
  sink.Line("Name: Missing child");
  sink.Append("Relations: ");
  sink.AppendNumber(static_cast<std::int64_t>(links.size()));
  sink.EndLine();
  for (const Link& link : links) {
    sink.Append("Parent: ");
    appendName(link.parent);
    sink.EndLine();
    sink.Append("Child: ");
    appendName(link.child);
    sink.EndLine();
  }
}

}  // namespace

// The state moves on by a fixed step and the result is mixed from a copy, so the mixing never
// feeds back into the state. Unsigned arithmetic wraps modulo 2^64, which gives the same numbers
// on each platform.
std::uint64_t Random::Next() {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Between(8, 30) has a span of 23, so the remainder is 0 to 22 and the result 8 to 30. When the
// range holds one value or none, no number is drawn and the stream stays where it was.
std::int64_t Random::Between(std::int64_t low, std::int64_t high) {
  if (high <= low) return low;
  const std::uint64_t span = static_cast<std::uint64_t>(high - low) + 1;
  return low + static_cast<std::int64_t>(Next() % span);
}

void TextSink::Append(std::string_view text) {
  text_->append(text);
  MaybeFlush();
}

void TextSink::AppendNumber(std::int64_t number) {
  // The longest value, the lowest 64-bit number, takes 20 characters with its sign, so the
  // conversion cannot run out of room. No terminator is written; the length comes from the end
  // pointer.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  Append(
      std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void TextSink::EndLine() { Append(lineEnd_); }

void TextSink::Line(std::string_view text) {
  Append(text);
  EndLine();
}

void TextSink::NumberLine(std::int64_t number) {
  AppendNumber(number);
  EndLine();
}

// Without a file this does nothing, as the text then goes straight into the caller's string.
void TextSink::MaybeFlush() {
  if (file_ && buffer_.size() >= kFlushSize) Flush();
}

bool TextSink::Flush() {
  if (file_ && !buffer_.empty()) {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) !=
        buffer_.size()) {
      // The failure is remembered for good, so a caller who checks the last Flush also learns of a
      // failed write in the middle. The buffer is emptied even then, which keeps memory bounded.
      failed_ = true;
    }
    buffer_.clear();
  }
  return !failed_;
}

OrdinaryShape TypicalShape(std::uint64_t seed) {
  // The seed is altered so that the shape comes from a different stream than the text, which
  // WriteOrdinaryCase starts from the seed itself.
  Random random(seed ^ 0x7e57ab1eULL);
  OrdinaryShape shape;
  shape.persons = random.Between(3, 20);
  shape.commonRelations = random.Between(0, shape.persons / 2);
  shape.pedigrees = random.Between(2, 6);
  shape.relationsPerPedigree = random.Between(1, shape.persons);
  shape.maxBlocks = 3;
  // Out of ten values, 0 gives "2.5", 1 gives "1.97" and the other eight give "3.0.2".
  const std::uint64_t layout = random.Next() % 10;
  shape.version = layout == 0 ? "2.5" : layout == 1 ? "1.97" : "3.0.2";
  shape.crlf = random.OneIn(2);
  return shape;
}

OrdinaryShape HugeShape(std::int64_t persons, std::int64_t relations,
                        std::int64_t pedigrees) {
  OrdinaryShape shape;
  shape.persons = persons;
  shape.commonRelations = relations / 2;
  shape.pedigrees = pedigrees;
  // Taking the remainder after the common half keeps an odd number whole: 7 relations over 2
  // pedigrees give 3 common and 2 each. The division rounds down, and without pedigrees it is
  // skipped.
  shape.relationsPerPedigree =
      pedigrees > 0 ? (relations - relations / 2) / pedigrees : 0;
  shape.maxBlocks = 2;
  return shape;
}

void WriteOrdinaryCase(const OrdinaryShape& shape, std::uint64_t seed,
                       TextSink& sink) {
  Random random(seed);
  sink.UseCrLf(shape.crlf);
  WriteHeader(shape.version, "Case export", sink);
  // The version decides what follows the header: one more line for "1.97", the quoted notes for a
  // version starting with 3, and nothing for "2.5".
  if (shape.version == "1.97") {
    sink.Line("Older export");
  } else if (shape.version.starts_with('3')) {
    WriteCaseNotes(seed, sink);
  }

  sink.NumberLine(shape.persons);
  for (std::int64_t i = 0; i < shape.persons; ++i) {
    sink.Append("\"");
    AppendPersonName(random, i, sink);
    sink.Line("\"");
    sink.Line("Stain and reference data");
    sink.Line("15 (Consider dropouts)");
    sink.Line("Identifiler");
    sink.Line(random.OneIn(2) ? "#TRUE#" : "#FALSE#");
    const std::int64_t blocks = random.Between(0, shape.maxBlocks);
    sink.AppendNumber(blocks);
    sink.Append(" (Peak heights)");
    sink.EndLine();
    for (std::int64_t b = 0; b < blocks; ++b) {
      sink.NumberLine(b + 1);
      sink.AppendNumber(random.Between(8, 30));
      sink.Append(" ");
      sink.NumberLine(random.Between(200, 3000));
      sink.AppendNumber(random.Between(8, 30));
      sink.Append(" ");
      sink.NumberLine(random.Between(200, 3000));
    }
  }

  sink.Line("Relations");
  sink.Line("Common to all hypotheses");
  sink.Line("--");
  WriteRelations(random, shape, shape.commonRelations, false, sink);
  sink.NumberLine(shape.pedigrees);
  for (std::int64_t k = 0; k < shape.pedigrees; ++k) {
    sink.Line("Hypothesis");
    sink.Append("\"H");
    sink.AppendNumber(k + 1);
    sink.Append(": ");
    sink.Append(kGivenNames[random.Next() % std::size(kGivenNames)]);
    sink.Line(" is the father\"");
    sink.NumberLine(0);
    sink.NumberLine(0);
    WriteRelations(random, shape, shape.relationsPerPedigree, true, sink);
  }
}

void WriteDviCase(const DviShape& shape, std::uint64_t seed, TextSink& sink) {
  Random random(seed);
  sink.UseCrLf(shape.crlf);
  WriteHeader("3.0 (DVI)", "DVI export", sink);
  WriteCaseNotes(seed, sink);

  // The ordinary sections come first in a DVI case; their statements are
  // dropped, so they are kept short.
  sink.NumberLine(2);
  for (std::int64_t i = 0; i < 2; ++i) {
    sink.Append("\"");
    AppendPersonName(random, i, sink);
    sink.Line("\"");
    sink.Line("Victim sample");
    sink.Line("0 (Consider dropouts)");
    sink.Line("Identifiler");
    sink.Line(i == 0 ? "#TRUE#" : "#FALSE#");
    sink.Line("0 (Peak heights)");
  }
  sink.Line("Relations");
  sink.Line("Common to all hypotheses");
  sink.Line("--");
  // The same sequence as in WriteOrdinaryCase with fixed numbers: no common relations, one
  // pedigree, and an empty relation list as the last of the three zeros.
  sink.NumberLine(0);
  sink.NumberLine(1);
  sink.Line("Hypothesis");
  sink.Line("\"Unrelated\"");
  sink.NumberLine(0);
  sink.NumberLine(0);
  sink.NumberLine(0);

  sink.Line("[[DVI]]");
  sink.Line("[[Notes]]");
  // Must equal the number of note lines written below it.
  sink.Line("Lines: 2");
  sink.Line("Generated reference families");
  sink.Line("for benchmarks");
  sink.Line("[[Reference Families]]");
  sink.Append("Families: ");
  sink.AppendNumber(shape.families);
  sink.EndLine();
  for (std::int64_t f = 0; f < shape.families; ++f)
    WriteDviFamily(random, shape, f + 1, sink);
}

// The sink appends directly to the string and holds nothing back, so the text is complete before
// the sink is destroyed.
std::string OrdinaryCaseText(const OrdinaryShape& shape, std::uint64_t seed) {
  std::string text;
  TextSink sink(&text);
  WriteOrdinaryCase(shape, seed, sink);
  return text;
}

std::string DviCaseText(const DviShape& shape, std::uint64_t seed) {
  std::string text;
  TextSink sink(&text);
  WriteDviCase(shape, seed, sink);
  return text;
}

bool WriteCaseTree(const std::filesystem::path& root, std::int64_t files,
                   std::int64_t filesPerFolder, std::uint64_t seed,
                   std::string* error) {
  // The loop divides by this value, so anything below 1 is raised to 1.
  if (filesPerFolder < 1) filesPerFolder = 1;
  std::filesystem::path folder;
  for (std::int64_t i = 0; i < files; ++i) {
    if (i % filesPerFolder == 0) {
      // With 10 files per folder, file index 125 falls in folder 12, which is site-01/batch-02. A
      // new folder is made on the first file that belongs to it.
      const std::int64_t folderNumber = i / filesPerFolder;
      char site[32];
      char batch[32];
      std::snprintf(site, sizeof site, "site-%02lld",
                    static_cast<long long>(folderNumber / 10));
      std::snprintf(batch, sizeof batch, "batch-%02lld",
                    static_cast<long long>(folderNumber % 10));
      folder = root / site / batch;
      std::error_code code;
      std::filesystem::create_directories(folder, code);
      if (code) {
        *error = "cannot create " + folder.string() + ": " + code.message();
        return false;
      }
    }
    char name[32];
    std::snprintf(name, sizeof name, "case %06lld.kvr",
                  static_cast<long long>(i + 1));
    const std::filesystem::path path = folder / name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
      *error = "cannot write " + path.string();
      return false;
    }
    const std::uint64_t fileSeed = seed + static_cast<std::uint64_t>(i);
    bool written;
    {
      // The inner block ends the sink before fclose, because its destructor flushes too and would
      // otherwise reach for a closed file.
      TextSink sink(file);
      WriteOrdinaryCase(TypicalShape(fileSeed), fileSeed, sink);
      written = sink.Flush();
    }
    // fclose comes first in the condition so that the file is closed even after a failed write; it
    // can also report an error of its own.
    if (std::fclose(file) != 0 || !written) {
      *error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

}  // namespace quillfern::bench
