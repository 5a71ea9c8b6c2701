// quillfern-casegen: writes generated case files for benchmarks.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "bench/case_generator.h"

namespace {

// Kept by hand next to the Number calls in main, so a new option needs a change in both places.
constexpr char kUsage[] =
    "usage:\n"
    "  quillfern-casegen typical  [--seed S] [--output FILE]\n"
    "  quillfern-casegen ordinary --persons N --relations R --pedigrees P\n"
    "                             [--blocks B] [--parent-window W]\n"
    "                             [--seed S] [--output FILE]\n"
    "  quillfern-casegen dvi      --families F --family-size K [--groups G]\n"
    "                             [--seed S] [--output FILE]\n"
    "  quillfern-casegen tree     --files N [--per-folder M] [--seed S]\n"
    "                             --output FOLDER\n"
    "Case files go to standard output unless --output names a file. The same\n"
    "arguments always give the same bytes.\n";

// Exit code 2 means a wrong command line, while failed writes end with 1. A null problem prints
// the usage text alone.
int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "quillfern-casegen: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

// Parse accepts any name; Number notes which names a command asks for, and Unused then finds a
// given option that nobody asked for. Unused must therefore come after the last Number call of a
// command.
class Options {
 public:
  // Takes "--name value" pairs; false on anything else.
  bool Parse(int argc, char** argv, int first) {
    for (int i = first; i < argc; i += 2) {
      // A name without a value fails here: after "--seed 7", a lone "--output" at the end has no
      // argument behind it.
      if (std::strncmp(argv[i], "--", 2) != 0 || i + 1 >= argc) return false;
      // Stored without the dashes. When an option is repeated, the last value counts.
      values_[argv[i] + 2] = argv[i + 1];
    }
    return true;
  }

  bool Has(const std::string& name) const { return values_.contains(name); }

  std::string Text(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? std::string() : it->second;
  }

  // A whole number of at least "minimum"; "fallback" when not given.
  bool Number(const std::string& name, long long fallback, long long minimum,
              long long* value) {
    auto it = values_.find(name);
    // Marked even when the option is absent, as this records what the command knows, not what was
    // given.
    used_[name] = true;
    if (it == values_.end()) {
      *value = fallback;
      // A fallback below the minimum makes an option required: "persons" has fallback -1 and
      // minimum 1, so leaving it out fails.
      return fallback >= minimum;
    }
    const std::string& text = it->second;
    // The whole text must be a number: "12x" stops at the x and is refused, as are an empty text,
    // a leading plus sign and a value too large for the type.
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), *value);
    return result.ec == std::errc() &&
           result.ptr == text.data() + text.size() && *value >= minimum;
  }

  // The first option that no command reads, or nullptr.
  const char* Unused() const {
    // "output" is exempt because it is read through Text and Has, which mark nothing. The returned
    // pointer belongs to the map's key and lives as long as this object.
    for (const auto& [name, value] : values_)
      if (name != "output" && !used_.contains(name)) return name.c_str();
    return nullptr;
  }

 private:
  std::map<std::string, std::string> values_;
  std::map<std::string, bool> used_;
};

// Runs "write" against the output file, or standard output.
template <typename Write>
int WriteCase(const Options& options, Write write) {
  const std::string output = options.Text("output");
  std::FILE* file = output.empty() ? stdout : std::fopen(output.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "quillfern-casegen: cannot write %s\n",
                 output.c_str());
    return 1;
  }
  // The sink has to be destroyed before the file is closed below, since its destructor flushes as
  // well.
  bool written;
  {
    quillfern::bench::TextSink sink(file);
    write(sink);
    written = sink.Flush();
  }
  // fwrite may leave data in the stream's own buffer, so a full disk can show up only here.
  // Standard output is not closed, which makes this its last check.
  if (std::fflush(file) != 0) written = false;
  if (file != stdout && std::fclose(file) != 0) written = false;
  if (!written) {
    std::fprintf(stderr, "quillfern-casegen: cannot write %s\n",
                 output.empty() ? "standard output" : output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillfern::bench;
  if (argc < 2) return Usage(nullptr);
  const std::string_view command = argv[1];
  Options options;
  if (!options.Parse(argc, argv, 2)) return Usage("options come in pairs");

  long long seed = 0;
  // The minimum of 0 lets the conversion to unsigned keep the value. Reading the seed before the
  // commands marks it as used for all of them.
  if (!options.Number("seed", 1, 0, &seed)) return Usage("bad --seed");
  const auto seed64 = static_cast<std::uint64_t>(seed);

  if (command == "typical") {
    if (const char* name = options.Unused()) return Usage(name);
    return WriteCase(options, [&](TextSink& sink) {
      WriteOrdinaryCase(TypicalShape(seed64), seed64, sink);
    });
  }
  if (command == "ordinary") {
    // Read into long long first, because Number takes a pointer to that type and std::int64_t is a
    // different type on some platforms.
    long long persons = 0;
    long long relations = 0;
    long long pedigrees = 0;
    long long blocks = 0;
    long long window = 0;
    if (!options.Number("persons", -1, 1, &persons) ||
        !options.Number("relations", -1, 0, &relations) ||
        !options.Number("pedigrees", -1, 0, &pedigrees) ||
        !options.Number("blocks", 2, 0, &blocks) ||
        !options.Number("parent-window", 0, 0, &window)) {
      return Usage(
          "ordinary needs --persons (1 or more), --relations and "
          "--pedigrees");
    }
    if (const char* name = options.Unused()) return Usage(name);
    OrdinaryShape shape = HugeShape(persons, relations, pedigrees);
    shape.maxBlocks = static_cast<int>(blocks);
    shape.parentWindow = window;
    // Capturing by reference works because WriteCase runs the function before it returns.
    return WriteCase(options, [&](TextSink& sink) {
      WriteOrdinaryCase(shape, seed64, sink);
    });
  }
  if (command == "dvi") {
    long long families = 0;
    long long familySize = 0;
    long long groups = 0;
    if (!options.Number("families", -1, 1, &families) ||
        !options.Number("family-size", -1, 1, &familySize) ||
        !options.Number("groups", 2, 0, &groups)) {
      return Usage("dvi needs --families and --family-size, 1 or more");
    }
    if (const char* name = options.Unused()) return Usage(name);
    DviShape shape;
    shape.families = families;
    shape.familySize = familySize;
    shape.maxGroups = static_cast<int>(groups);
    return WriteCase(
        options, [&](TextSink& sink) { WriteDviCase(shape, seed64, sink); });
  }
  if (command == "tree") {
    long long files = 0;
    long long perFolder = 0;
    // There is no standard output to fall back on for a folder tree, so here "output" is required.
    if (!options.Number("files", -1, 0, &files) ||
        !options.Number("per-folder", 100, 1, &perFolder) ||
        !options.Has("output")) {
      return Usage("tree needs --files and --output");
    }
    if (const char* name = options.Unused()) return Usage(name);
    std::string error;
    if (!WriteCaseTree(options.Text("output"), files, perFolder, seed64,
                       &error)) {
      std::fprintf(stderr, "quillfern-casegen: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  return Usage("unknown command");
}
