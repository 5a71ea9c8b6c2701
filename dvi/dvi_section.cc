#include "dvi/dvi_section.h"

#include <cstddef>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "casefile/r_text.h"
#include "casefile/sections.h"

namespace quillfern {

namespace {

constexpr std::string_view kFamiliesMarker = "[[Reference Families]]";
constexpr std::string_view kNotesMarker = "[[Notes]]";
constexpr std::string_view kMissingPersonName = "Missing person";
constexpr std::string_view kQuotedMissingPerson = "\"Missing person\"";

// Every read of this section is passed up the same way: a failed line or
// word can only mean the end of the file, a failed number may also be a bad
// value.
template <class Text>
bool ReadLineOrReject(CaseReader& reader, Text* line, Rejection* rejection) {
  return reader.ReadLine(line) || RejectLine(reader, rejection);
}

template <class Text>
bool ReadWordOrReject(CaseReader& reader, Text* word, Rejection* rejection) {
  return reader.ReadWord(word) || RejectLine(reader, rejection);
}

// A label word and a number, the rest of the line dropped.
bool ReadLabelledNumber(CaseReader& reader, std::int32_t* value,
                        Rejection* rejection) {
  std::string_view label;
  if (!ReadWordOrReject(reader, &label, rejection)) return false;
  if (!reader.ReadNumber(value)) return RejectNumber(reader, rejection);
  reader.SkipRestOfLine();
  return true;
}

// Names are rejected at the line that holds them, which the reader has
// passed by the time the name is known to be unusable.
bool RejectAtLine(RejectReason reason, int line, Rejection* rejection) {
  if (rejection) *rejection = {reason, line};
  return false;
}

// A label word and the rest of its line, which begins with the white space
// that ended the word; "*line" gets the number of that line. A line with
// nothing at all after the word has no name in it.
template <class Text>
bool ReadLabelledText(CaseReader& reader, Text* text, int* line,
                      Rejection* rejection) {
  std::string_view label;
  if (!ReadWordOrReject(reader, &label, rejection)) return false;
  *line = reader.line_number();
  if (!ReadLineOrReject(reader, text, rejection)) return false;
  if (text->empty())
    return RejectAtLine(RejectReason::kEmptyNameLine, *line, rejection);
  return true;
}

// Like ReadLabelledText, less the blank that followed the word.
template <class Text>
bool ReadLabelledName(CaseReader& reader, Text* name, int* line,
                      Rejection* rejection) {
  std::string_view text;
  if (!ReadLabelledText(reader, &text, line, rejection)) return false;
  *name = text.substr(1);
  return true;
}

// Passes over everything up to the line "[[Reference Families]]", skipping
// note blocks by their count. A note block is recognised only from the
// second line of the section on, and its last note line is itself tested
// against the marker.
bool FindFamilies(CaseReader& reader, Rejection* rejection) {
  std::string_view line;
  if (!ReadLineOrReject(reader, &line, rejection)) return false;
  while (line != kFamiliesMarker) {
    if (!ReadLineOrReject(reader, &line, rejection)) return false;
    if (line != kNotesMarker) continue;
    std::string_view label;
    std::int32_t noteCount = 0;
    if (!ReadWordOrReject(reader, &label, rejection)) return false;
    if (!reader.ReadNumber(&noteCount)) return RejectNumber(reader, rejection);
    if (!ReadLineOrReject(reader, &line, rejection)) return false;
    for (std::int32_t i = 0; i < noteCount; ++i) {
      if (!ReadLineOrReject(reader, &line, rejection)) return false;
    }
  }
  return true;
}

bool ReadFamilyPerson(CaseReader& reader, FamilyPerson* person,
                      Rejection* rejection) {
  std::string_view ignored;
  int nameLine = 0;
  if (!ReadLineOrReject(reader, &ignored, rejection)) return false;
  if (!ReadLabelledName(reader, &person->name, &nameLine, rejection))
    return false;
  if (!ReadWordOrReject(reader, &ignored, rejection) ||
      !ReadWordOrReject(reader, &person->sexWord, rejection)) {
    return false;
  }
  reader.SkipRestOfLine();
  if (!ReadLineOrReject(reader, &ignored, rejection)) return false;
  if (!ReadLabelledNumber(reader, &person->dataCount, rejection)) return false;
  for (std::int64_t i = 0; i < std::int64_t{person->dataCount} * 3; ++i) {
    if (!reader.SkipWordLine()) return RejectLine(reader, rejection);
  }
  return true;
}

// Name to the highest person index of that name. A small family is searched
// from its end, which costs less than hashing; a larger one gets a hash map
// built once, so that resolving a relation never scans a large family. Views
// the names in "persons", which must not change while the index is in use.
class NameIndex {
 public:
  explicit NameIndex(const std::vector<FamilyPerson>& persons)
      : persons_(persons) {
    if (persons.size() <= kScanLimit) return;
    for (std::size_t i = 0; i < persons.size(); ++i)
      map_[persons[i].name] = static_cast<std::int32_t>(i);
  }

  // -1 when nobody has the name.
  std::int32_t Find(std::string_view name) const {
    if (persons_.size() <= kScanLimit) {
      // Names of one family often differ only at their end, so the last
      // byte is compared before the whole.
      for (std::size_t i = persons_.size(); i-- > 0;) {
        const std::string& candidate = persons_[i].name;
        if (candidate.size() == name.size() &&
            (name.empty() || candidate.back() == name.back()) &&
            candidate == name) {
          return static_cast<std::int32_t>(i);
        }
      }
      return -1;
    }
    const auto found = map_.find(name);
    return found == map_.end() ? -1 : found->second;
  }

 private:
  static constexpr std::size_t kScanLimit = 16;
  const std::vector<FamilyPerson>& persons_;
  std::unordered_map<std::string_view, std::int32_t> map_;
};

// Resolves a relation of the second pedigree into a link. A parent who is
// not in the family makes the relation meaningless and rejects the file; a
// child who is not is simply not drawn with that parent.
bool ResolveRelation(const NameIndex& index, std::string_view parentName,
                     int parentLine, std::string_view childName,
                     std::vector<FamilyLink>& links, Rejection* rejection) {
  const std::int32_t parent = index.Find(parentName);
  if (parent < 0)
    return RejectAtLine(RejectReason::kUnknownParentName, parentLine,
                        rejection);
  const std::int32_t child = index.Find(childName);
  if (child >= 0) links.push_back({parent, child});
  return true;
}

bool ReadFamilyPedigrees(CaseReader& reader, ReferenceFamily* family,
                         Rejection* rejection) {
  std::string_view ignored;
  std::int32_t pedigreeCount = 0;
  if (!ReadLineOrReject(reader, &ignored, rejection) ||
      !ReadLabelledNumber(reader, &pedigreeCount, rejection)) {
    return false;
  }
  // Only the second pedigree links persons.
  std::optional<NameIndex> index;
  if (pedigreeCount >= 2) index.emplace(family->persons);

  std::string_view parentName;
  std::string_view childName;
  int parentLine = 0;
  int childLine = 0;
  for (std::int32_t p = 0; p < pedigreeCount; ++p) {
    std::int32_t relationCount = 0;
    if (!ReadLineOrReject(reader, &ignored, rejection)) return false;
    if (!reader.SkipWordLine()) return RejectLine(reader, rejection);
    if (!ReadLabelledNumber(reader, &relationCount, rejection)) return false;
    for (std::int32_t r = 0; r < relationCount; ++r) {
      if (!ReadLabelledName(reader, &parentName, &parentLine, rejection) ||
          !ReadLabelledName(reader, &childName, &childLine, rejection)) {
        return false;
      }
      if (p == 1 && !ResolveRelation(*index, parentName, parentLine, childName,
                                     family->links, rejection)) {
        return false;
      }
    }
  }
  LinkFamily(family, true);
  return true;
}

// The family name less the blank that followed its label word.
std::string_view TitleText(const ReferenceFamily& family) {
  return std::string_view(family.name).substr(family.name.empty() ? 0 : 1);
}

// Adds up the sizes of what a family block appends, with the calls of
// TextOut, so that a family is measured without being written.
class SizeCounter {
 public:
  void Append(std::string_view text) { size_ += text.size(); }
  void Append(char) { ++size_; }
  void AppendRepeated(std::string_view unit, std::size_t count) {
    size_ += unit.size() * count;
  }
  void EndLine() { ++size_; }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

}  // namespace

bool ReadDviSection(CaseReader& reader, std::size_t maxSize,
                    DviFamilies* families, Rejection* rejection) {
  std::int32_t familyCount = 0;
  if (!FindFamilies(reader, rejection) ||
      !ReadLabelledNumber(reader, &familyCount, rejection)) {
    return false;
  }
  if (familyCount == 0)
    return Reject(reader, RejectReason::kNoFamilies, rejection);
  ReferenceFamily family;
  for (std::int32_t i = 0; i < familyCount; ++i) {
    if (!ReadReferenceFamily(reader, &family, rejection)) return false;
    families->Add(family);
    if (families->size() > maxSize)
      return Reject(reader, RejectReason::kTooLarge, rejection);
  }
  return true;
}

bool ReadReferenceFamily(CaseReader& reader, ReferenceFamily* family,
                         Rejection* rejection) {
  family->name.clear();
  family->persons.clear();
  family->links.clear();
  family->missingPersonLinksDisagree = false;
  std::string_view ignored;
  int nameLine = 0;
  if (!ReadLineOrReject(reader, &ignored, rejection) ||
      !ReadLabelledText(reader, &family->name, &nameLine, rejection) ||
      !ReadLineOrReject(reader, &ignored, rejection)) {
    return false;
  }
  // The count is not trusted for a reservation: a count larger than the file
  // runs into its end.
  std::int32_t personCount = 0;
  if (!ReadLabelledNumber(reader, &personCount, rejection)) return false;
  for (std::int32_t i = 0; i < personCount; ++i) {
    FamilyPerson person;
    if (!ReadFamilyPerson(reader, &person, rejection)) return false;
    family->persons.push_back(std::move(person));
  }
  FamilyPerson missing;
  missing.name = kMissingPersonName;
  missing.sexWord = "Female";
  family->persons.push_back(std::move(missing));
  return ReadFamilyPedigrees(reader, family, rejection);
}

void LinkFamily(ReferenceFamily* family, bool missingPersonFromLinks) {
  std::vector<FamilyPerson>& persons = family->persons;
  family->missingPersonLinksDisagree = false;
  if (persons.empty()) return;
  const auto missing = static_cast<std::int32_t>(persons.size() - 1);
  persons.back().sexWord = "Female";
  if (missingPersonFromLinks) {
    // The children the missing person is named a parent of, then what
    // their other named parents make of the missing person: the partner of
    // a mother is a father, the partner of anybody else a mother.
    std::vector<bool> childOfMissing;
    for (const FamilyLink& link : family->links) {
      if (link.parent != missing || link.child == missing) continue;
      if (childOfMissing.empty()) childOfMissing.resize(persons.size());
      childOfMissing[static_cast<std::size_t>(link.child)] = true;
    }
    bool father = false;
    bool mother = false;
    if (!childOfMissing.empty()) {
      for (const FamilyLink& link : family->links) {
        if (link.parent == missing ||
            !childOfMissing[static_cast<std::size_t>(link.child)])
          continue;
        if (persons[static_cast<std::size_t>(link.parent)].sexWord ==
            "Female") {
          father = true;
        } else {
          mother = true;
        }
      }
    }
    if (father && !mother) persons.back().sexWord = "Male";
    family->missingPersonLinksDisagree = father && mother;
  }
  for (FamilyPerson& person : persons) person.father = person.mother = -1;
  for (const FamilyLink& link : family->links) {
    FamilyPerson& child = persons[static_cast<std::size_t>(link.child)];
    if (persons[static_cast<std::size_t>(link.parent)].sexWord == "Female") {
      child.mother = link.parent;
    } else {
      child.father = link.parent;
    }
  }
}

std::uint32_t DviFamilies::Offset(std::size_t offset) {
  if (offset > std::numeric_limits<std::uint32_t>::max())
    throw std::bad_alloc();
  return static_cast<std::uint32_t>(offset);
}

std::uint32_t DviFamilies::PlusOne(std::int32_t index) {
  if (index >= std::numeric_limits<std::int32_t>::max() - 1)
    throw std::bad_alloc();
  return static_cast<std::uint32_t>(index < 0 ? 0 : index + 1);
}

void DviFamilies::Add(const ReferenceFamily& family) {
  std::string& text = familyText_;
  text.clear();
  familyPersons_.clear();
  Family added;
  // R's source() ends a line at a lone carriage return too, so such a byte
  // in the name would turn the rest of the name into R code.
  for (char c : family.name) text += c == '\r' || c == '\n' ? ' ' : c;
  added.commentEnd = Offset(text.size());
  const std::string_view title = TitleText(family);
  AppendEscapedForR(PngFileArgument(PictureFileName(title)), text);
  added.pictureEnd = Offset(text.size());
  AppendEscapedForR(title, text);
  added.titleEnd = Offset(text.size());
  text += title;
  added.rawTitleEnd = Offset(text.size());
  const std::string_view comment =
      std::string_view(text).substr(0, added.commentEnd);
  const std::string_view kept = std::string_view(text).substr(
      added.commentEnd, added.rawTitleEnd - added.commentEnd);
  if (comment == family.name && kept.size() == 3 * title.size() &&
      kept.substr(0, title.size()) == title &&
      kept.substr(title.size(), title.size()) == title) {
    added.plain = true;
    text.resize(added.commentEnd);
    added.pictureEnd = added.titleEnd = added.rawTitleEnd = added.commentEnd;
  }
  if (family.name.find('\0') != std::string::npos) holdsNul_ = true;

  // The last entry is the missing person; the entries before it are the
  // persons read from the file.
  const std::size_t fileCount =
      family.persons.empty() ? 0 : family.persons.size() - 1;
  for (std::size_t i = 0; i < family.persons.size(); ++i) {
    const FamilyPerson& person = family.persons[i];
    const bool missing = i == fileCount;
    if (missing && person.name == kMissingPersonName) {
      added.missingNamed = true;
    } else {
      AppendQuotedForR(person.name, text);
    }
    if (person.name.find('\0') != std::string::npos) holdsNul_ = true;
    Person compact;
    compact.nameEnd = Offset(text.size());
    compact.fatherPlusOne = PlusOne(person.father);
    compact.motherPlusOne = PlusOne(person.mother);
    compact.male = person.sexWord == "Male";
    compact.hasData = !missing && person.dataCount > 0;
    familyPersons_.push_back(compact);
  }
  added.personEnd = Offset(familyPersons_.size());
  added.linksDisagree = family.missingPersonLinksDisagree;
  Store(&added);
  families_.push_back(added);

  SizeCounter counter;
  WriteFamily(added, counter);
  size_ += counter.size();
}

namespace {

// Chunks start small, for the many small cases, and double up to a size at
// which their number no longer matters.
constexpr std::size_t kFirstTextChunk = std::size_t{4} << 10;
constexpr std::size_t kLastTextChunk = std::size_t{1} << 20;
constexpr std::size_t kFirstPersonChunk = 256;
constexpr std::size_t kLastPersonChunk = std::size_t{64} << 10;

// The chunk that "size" more elements go into: the last one when they fit
// into its room, else a new one (whole, "size" elements at least).
template <class Chunk>
Chunk& ChunkFor(std::vector<Chunk>& chunks, std::size_t size, std::size_t first,
                std::size_t last) {
  if (!chunks.empty() &&
      chunks.back().capacity() - chunks.back().size() >= size) {
    return chunks.back();
  }
  if (!chunks.empty() && chunks.back().empty()) {
    chunks.back().reserve(size);
    return chunks.back();
  }
  const std::size_t next =
      chunks.empty() ? first : std::min(2 * chunks.back().capacity(), last);
  chunks.emplace_back().reserve(std::max(next, size));
  return chunks.back();
}

}  // namespace

void DviFamilies::Store(Family* family) {
  std::string& text =
      ChunkFor(texts_, familyText_.size(), kFirstTextChunk, kLastTextChunk);
  const std::uint32_t textStart = Offset(text.size());
  text += familyText_;
  family->textChunk = Offset(texts_.size() - 1);
  family->textStart = textStart;
  family->commentEnd = Offset(textStart + std::size_t{family->commentEnd});
  family->pictureEnd = Offset(textStart + std::size_t{family->pictureEnd});
  family->titleEnd = Offset(textStart + std::size_t{family->titleEnd});
  family->rawTitleEnd = Offset(textStart + std::size_t{family->rawTitleEnd});

  std::uint32_t personStart = 0;
  family->small = familyPersons_.size() <= SmallPerson::kMaxFamily;
  if (family->small) {
    std::vector<SmallPerson>& persons =
        ChunkFor(smallPersons_, familyPersons_.size(), kFirstPersonChunk,
                 kLastPersonChunk);
    personStart = Offset(persons.size());
    for (const Person& person : familyPersons_) {
      SmallPerson& small = persons.emplace_back();
      small.nameEnd = Offset(textStart + std::size_t{person.nameEnd});
      // Indices of the family, so below kMaxFamily: they fit.
      small.fatherPlusOne = static_cast<std::uint16_t>(person.fatherPlusOne);
      small.motherPlusOne = static_cast<std::uint16_t>(person.motherPlusOne);
      small.male = static_cast<std::uint16_t>(person.male);
      small.hasData = static_cast<std::uint16_t>(person.hasData);
    }
    family->personChunk = Offset(smallPersons_.size() - 1);
  } else {
    std::vector<Person>& persons = ChunkFor(
        persons_, familyPersons_.size(), kFirstPersonChunk, kLastPersonChunk);
    personStart = Offset(persons.size());
    for (Person person : familyPersons_) {
      person.nameEnd = Offset(textStart + std::size_t{person.nameEnd});
      persons.push_back(person);
    }
    family->personChunk = Offset(persons_.size() - 1);
  }
  family->personStart = personStart;
  family->personEnd = Offset(personStart + std::size_t{family->personEnd});
}

std::size_t DviFamilies::capacityBytes() const {
  std::size_t bytes = familyText_.capacity() +
                      familyPersons_.capacity() * sizeof(Person) +
                      families_.size() * sizeof(Family);
  for (const std::string& text : texts_) bytes += text.capacity();
  for (const std::vector<Person>& persons : persons_)
    bytes += persons.capacity() * sizeof(Person);
  for (const std::vector<SmallPerson>& persons : smallPersons_)
    bytes += persons.capacity() * sizeof(SmallPerson);
  return bytes;
}

void DviFamilies::Write(TextOut& out) const {
  for (const Family& family : families_) WriteFamily(family, out);
}

std::vector<bool> DviFamilies::LinksDisagree() const {
  std::vector<bool> disagree;
  disagree.reserve(families_.size());
  for (const Family& family : families_)
    disagree.push_back(family.linksDisagree);
  return disagree;
}

template <class Out>
void DviFamilies::WriteFamily(const Family& family, Out& out) const {
  if (family.small) {
    WriteFamilyOf(
        family,
        smallPersons_.empty()
            ? nullptr
            : smallPersons_[family.personChunk].data() + family.personStart,
        out);
  } else {
    WriteFamilyOf(family,
                  persons_.empty() ? nullptr
                                   : persons_[family.personChunk].data() +
                                         family.personStart,
                  out);
  }
}

template <class P, class Out>
void DviFamilies::WriteFamilyOf(const Family& family, const P* persons,
                                Out& out) const {
  const std::size_t count = family.personEnd - family.personStart;
  // A family without file persons holds only the missing person, whose
  // entries then open their vectors without a separator.
  const std::size_t missing = count == 0 ? 0 : count - 1;
  // Person "i"'s quoted name.
  auto name = [&](std::size_t i) {
    if (i == missing && family.missingNamed) return kQuotedMissingPerson;
    const std::size_t start =
        i == 0 ? family.rawTitleEnd : persons[i - 1].nameEnd;
    return Text(family, start, persons[i].nameEnd);
  };
  const std::string_view title =
      family.plain ? PlainTitle(family)
                   : Text(family, family.pictureEnd, family.titleEnd);
  const std::string_view picture =
      family.plain ? PlainTitle(family)
                   : Text(family, family.commentEnd, family.pictureEnd);

  out.Append("# -----------------------");
  out.EndLine();
  out.Append("# Family: ");
  out.Append(Text(family, family.textStart, family.commentEnd));
  out.EndLine();
  out.Append("# Define the persons involved in the case");
  out.EndLine();
  out.Append("persons <- c(");
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out.Append(i == missing ? "," : ", ");
    out.Append(name(i));
  }
  out.Append(')');
  out.EndLine();
  out.Append("genders <- c(");
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out.Append(',');
    out.Append(persons[i].male ? "\"male\"" : "\"female\"");
  }
  out.Append(')');
  out.EndLine();
  std::size_t oneParent = 0;
  out.Append("ped1 <- KestrovaPedigree(id=persons, dadid=c(");
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out.Append(',');
    const P& person = persons[i];
    out.Append(person.father() < 0
                   ? std::string_view("NA")
                   : name(static_cast<std::size_t>(person.father())));
    if ((person.father() < 0) != (person.mother() < 0)) ++oneParent;
  }
  out.Append("), momid=c(");
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out.Append(',');
    const P& person = persons[i];
    out.Append(person.mother() < 0
                   ? std::string_view("NA")
                   : name(static_cast<std::size_t>(person.mother())));
  }
  out.Append("), sex=genders)");
  out.EndLine();
  out.Append("png(\"");
  out.Append(picture);
  out.Append(".png\", width=500, height=450)");
  out.EndLine();
  out.Append("plot(ped1, affected=c(");
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out.Append(',');
    out.Append(persons[i].hasData ? '1' : '0');
  }
  out.AppendRepeated(",0", oneParent);
  out.Append("),cex=0.8, mar = c(4, 2, 4, 2),col=c(");
  // Colour 1 for the file's persons, 2 for the missing person, who is
  // last.
  if (count > 0) {
    if (missing > 0) {
      out.Append('1');
      out.AppendRepeated(",1", missing - 1);
      out.Append(',');
    }
    out.Append('2');
  }
  out.AppendRepeated(",1", oneParent);
  out.Append("), angle=45, density=25); title(\"");
  out.Append(title);
  out.Append("\");");
  out.EndLine();
  out.Append("dev.off()");
  out.EndLine();
}

void AppendFamilyStatements(const ReferenceFamily& family,
                            std::string& statements) {
  DviFamilies one;
  one.Add(family);
  StringTextOut out(statements, one.size());
  one.Write(out);
}

}  // namespace quillfern
