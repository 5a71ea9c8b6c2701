// The DVI section of a case file: note blocks, then reference families,
// each turned into R statements that draw its pedigree.
#ifndef QUILLFERN_DVI_DVI_SECTION_H_
#define QUILLFERN_DVI_DVI_SECTION_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "casefile/case_reader.h"
#include "casefile/rejection.h"
#include "casefile/text_out.h"

namespace quillfern {

struct FamilyPerson {
  std::string name;
  std::string sexWord;
  std::int32_t dataCount = 0;
  std::int32_t father = -1;  // person index in the family, or -1
  std::int32_t mother = -1;
};

// A link of the second pedigree, resolved: person indices of the family.
struct FamilyLink {
  std::int32_t parent = -1;
  std::int32_t child = -1;
};

struct ReferenceFamily {
  std::string name;  // as read: begins with the blank after the label word
  std::vector<FamilyPerson> persons;  // file persons, then the missing person
  // The second pedigree's links in file order, as they were applied.
  std::vector<FamilyLink> links;
  // The links make the missing person a father for one child and a mother
  // for another, so the missing person was kept female.
  bool missingPersonLinksDisagree = false;
};

// The reference families of a DVI case, read and checked, in the form
// their statements are written from: every name quoted for R once, the
// persons' parents as indices. Memory is linear in the families read.
class DviFamilies {
 public:
  DviFamilies() = default;
  DviFamilies(const DviFamilies&) = delete;
  DviFamilies& operator=(const DviFamilies&) = delete;
  DviFamilies(DviFamilies&&) = default;
  DviFamilies& operator=(DviFamilies&&) = default;

  // Empties it, keeping the space for the next case.
  void Clear() {
    // The first chunks are kept for the next case.
    texts_.resize(std::min<std::size_t>(texts_.size(), 1));
    for (std::string& text : texts_) text.clear();
    persons_.resize(std::min<std::size_t>(persons_.size(), 1));
    for (std::vector<Person>& persons : persons_) persons.clear();
    smallPersons_.resize(std::min<std::size_t>(smallPersons_.size(), 1));
    for (std::vector<SmallPerson>& persons : smallPersons_) persons.clear();
    families_.clear();
    size_ = 0;
    holdsNul_ = false;
  }

  // Adds "family" as ReadReferenceFamily leaves it: the missing person
  // last, and every father and mother either -1 or the index of a person of
  // the family. Throws std::bad_alloc when memory runs out, or when the
  // families' text or persons pass 4 GiB or 2^32.
  void Add(const ReferenceFamily& family);

  std::size_t count() const { return families_.size(); }
  // About the bytes its lists hold on to, filled or not.
  std::size_t capacityBytes() const;
  // The bytes Write() gives, counting each line end as one byte.
  std::size_t size() const { return size_; }
  // Whether a name that the statements hold has a NUL byte.
  bool holdsNul() const { return holdsNul_; }
  // Per family, in order: whether its missing person's links disagree
  // (ReferenceFamily::missingPersonLinksDisagree).
  std::vector<bool> LinksDisagree() const;
  bool LinksDisagree(std::size_t i) const { return families_[i].linksDisagree; }
  // Family "i"'s title, as its picture shows it: its name less the blank
  // that followed the label word.
  std::string_view Title(std::size_t i) const {
    const Family& family = families_[i];
    return family.plain ? PlainTitle(family)
                        : Text(family, family.titleEnd, family.rawTitleEnd);
  }
  // Writes the R block of every family (comments, vectors, pedigree,
  // picture), in the order they were added.
  void Write(TextOut& out) const;

 private:
  // Offsets are 32-bit, which halves what a large case holds: Add() refuses
  // (as running out of memory would) families whose text passes 4 GiB.
  // Persons are the largest list of a large case: the parents are kept as
  // their index plus one (0 for none) beside the two flags, in twelve bytes
  // a person, or in eight for a family small enough for 15-bit indices, as
  // nearly every family is.
  struct Person {
    std::uint32_t nameEnd = 0;  // in its family's text chunk
    std::uint32_t fatherPlusOne : 31 = 0;
    std::uint32_t male : 1 = 0;
    std::uint32_t motherPlusOne : 31 = 0;
    std::uint32_t hasData : 1 = 0;
    std::int32_t father() const {
      return static_cast<std::int32_t>(fatherPlusOne) - 1;
    }
    std::int32_t mother() const {
      return static_cast<std::int32_t>(motherPlusOne) - 1;
    }
  };
  struct SmallPerson {
    static constexpr std::size_t kMaxFamily = (std::size_t{1} << 15) - 2;
    std::uint32_t nameEnd = 0;
    std::uint16_t fatherPlusOne : 15 = 0;
    std::uint16_t male : 1 = 0;
    std::uint16_t motherPlusOne : 15 = 0;
    std::uint16_t hasData : 1 = 0;
    std::int32_t father() const { return std::int32_t{fatherPlusOne} - 1; }
    std::int32_t mother() const { return std::int32_t{motherPlusOne} - 1; }
  };
  static_assert(sizeof(Person) == 12 && sizeof(SmallPerson) == 8);
  struct Family {
    // Where its text and persons lie: chunk and start in the chunk.
    std::uint32_t textChunk = 0;
    std::uint32_t textStart = 0;
    std::uint32_t personChunk = 0;
    std::uint32_t personStart = 0;
    // In its text chunk, after textStart: the name for the comment line,
    // then the picture file name and the title, both escaped for R, the
    // title as it is, then the persons' quoted names.
    std::uint32_t commentEnd = 0;
    std::uint32_t pictureEnd = 0;
    std::uint32_t titleEnd = 0;
    std::uint32_t rawTitleEnd = 0;
    std::uint32_t personEnd = 0;  // in its person chunk
    bool linksDisagree = false;
    // The name needs nothing escaped or replaced, as most do: the picture
    // file name, the title and the title as it is are all the comment's
    // name less its first byte, and the text holds it once.
    bool plain = false;
    // The missing person's name is the one every family's missing person
    // has, and the text does not hold it.
    bool missingNamed = false;
    // Its persons are SmallPerson entries of "smallPersons_".
    bool small = false;
  };
  // "offset" as a 32-bit offset; throws std::bad_alloc beyond.
  static std::uint32_t Offset(std::size_t offset);
  // A parent's index (or -1) as Person keeps it; throws std::bad_alloc
  // where it does not fit.
  static std::uint32_t PlusOne(std::int32_t index);

  // "Out" is a TextOut, or anything with its appending calls.
  template <class Out>
  void WriteFamily(const Family& family, Out& out) const;
  // "P" is Person or SmallPerson, "persons" the family's first.
  template <class P, class Out>
  void WriteFamilyOf(const Family& family, const P* persons, Out& out) const;
  std::string_view Text(const Family& family, std::size_t start,
                        std::size_t end) const {
    return std::string_view(texts_[family.textChunk])
        .substr(start, end - start);
  }
  // The title of a "plain" family.
  std::string_view PlainTitle(const Family& family) const {
    const std::size_t start =
        family.textStart + (family.commentEnd > family.textStart ? 1 : 0);
    return Text(family, start, family.commentEnd);
  }
  // Copies the family being added into the chunks.
  void Store(Family* family);

  // Families are kept in chunks that are filled and never moved, each
  // family whole in one chunk of text and one of persons: a large case
  // grows by new chunks instead of by copying everything into a list twice
  // as large, which would hold the old and the new list at once and leave
  // up to half of the new one unused.
  std::vector<std::string> texts_;
  std::vector<std::vector<Person>> persons_;
  std::vector<std::vector<SmallPerson>> smallPersons_;
  // In blocks that never move, as the chunks.
  std::deque<Family> families_;
  // The family being added, before it is stored; kept for the next one.
  std::string familyText_;
  std::vector<Person> familyPersons_;
  std::size_t size_ = 0;
  bool holdsNul_ = false;
};

// Reads the DVI section from "reader" (positioned on the line after the
// pedigrees section) into "*families", which must be empty. True with every
// family, or with none when the number of families is negative; false when
// it is 0, when the section cannot be read, or when the statements would
// grow beyond "maxSize" bytes (kTooLarge at the family that passes it), and
// then "*rejection" (when given) says why. Time and memory are linear in the
// input.
bool ReadDviSection(CaseReader& reader, std::size_t maxSize,
                    DviFamilies* families, Rejection* rejection);

// Reads one family block into "*family", replacing what it held: the file's
// persons, then the missing person, with parents linked from the relations of
// the second pedigree. The missing person is female unless the links make
// them a father: named as a parent of a child whose other named parent is
// female, and never of one whose other named parent is not (see
// LinkFamily). False when the file ends, a required number is
// malformed, a name line has nothing after its label word, or a relation
// names a parent who is not in the family; "*rejection" then says why. A
// relation whose child is not in the family is ignored.
bool ReadReferenceFamily(CaseReader& reader, ReferenceFamily* family,
                         Rejection* rejection);

// Links the persons of "*family" from family->links alone, as a file's
// relations are applied: a parent whose sex word is "Female" is the
// child's mother, anybody else the father, a later link replacing an
// earlier one in the same place. With "missingPersonFromLinks" the missing
// person is first made male when the links name them as a father (see
// ReadReferenceFamily), and missingPersonLinksDisagree is set when they
// name them as both; without it the missing person stays female.
void LinkFamily(ReferenceFamily* family, bool missingPersonFromLinks);

// Appends the R block of one family, as DviFamilies writes it.
void AppendFamilyStatements(const ReferenceFamily& family,
                            std::string& statements);

}  // namespace quillfern

#endif  // QUILLFERN_DVI_DVI_SECTION_H_
