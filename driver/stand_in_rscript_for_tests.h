// Stand-ins for Rscript that misbehave as R and its packages can: small
// shell scripts that speak the driver's event lines, or break them. For
// POSIX tests of the drawing run and of the command line.
#ifndef QUILLFERN_DRIVER_STAND_IN_RSCRIPT_FOR_TESTS_H_
#define QUILLFERN_DRIVER_STAND_IN_RSCRIPT_FOR_TESTS_H_

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace quillfern::testing {

// The shell functions a stand-in's body can use. It is run as
// "Rscript DRIVER KEEP-GOING SCRIPT QUALITY SIZE [ask]"; $dir is the
// script's folder.
// With "ask" (SCRIPT is then the script's header), the stand-in has asked
// for its first case before the body runs: $section is the name of its
// file in $dir ("end" when none was given).
//   ask                     asks for the next one into $section
//   tell EVENT [FIELD...]   one event line
//   hex TEXT                a text field
//   png                     writes a whole PNG of one pixel (67 bytes) to
//                           the standard output
//   picture NAME            draws NAME in $dir: start, a PNG file, done 1
//   record NAME PID         writes PID to $dir/NAME.pid
// Asked where R looks for packages ("Rscript -e ..."), it answers with the
// folders R_LIBS names, as R would, and ends. Otherwise the stand-in's own
// id is recorded first, as "r".
inline constexpr const char* kStandInPreamble =
    "#!/bin/sh\n"
    "dir=$(dirname \"$3\")\n"
    "hex() { printf x; printf '%s' \"$1\" | od -An -v -tx1 | tr -d ' \\n'; }\n"
    "tell() { printf '@quillfern %s\\n' \"$*\"; }\n"
    "png() { printf '"
    "\\211\\120\\116\\107\\015\\012\\032\\012\\000\\000\\000\\015"
    "\\111\\110\\104\\122\\000\\000\\000\\001\\000\\000\\000\\001"
    "\\010\\000\\000\\000\\000\\072\\176\\233\\125\\000\\000\\000"
    "\\012\\111\\104\\101\\124\\170\\234\\143\\140\\000\\000\\000"
    "\\002\\000\\001\\110\\257\\244\\161\\000\\000\\000\\000\\111"
    "\\105\\116\\104\\256\\102\\140\\202"
    "'; }\n"
    "picture() {\n"
    "  tell start \"$(hex \"$1\")\" \"$(hex \"$dir/$1\")\"\n"
    "  png > \"$dir/$1\"\n"
    "  tell done 1\n"
    "}\n"
    "record() { echo \"$2\" > \"$dir/$1.pid.tmp\" && "
    "mv \"$dir/$1.pid.tmp\" \"$dir/$1.pid\"; }\n"
    "if [ \"$1\" = -e ]; then\n"
    "  printf '%s\\n' \"$R_LIBS\" | tr : '\\n' | while IFS= read -r f; do\n"
    "    [ -n \"$f\" ] && printf '@quillfern-library lib %s\\n' "
    "\"$(hex \"$f\")\"\n"
    "  done\n"
    "  printf '@quillfern-library end\\n'\n"
    "  exit 0\n"
    "fi\n"
    "record r $$\n"
    "ask() { tell next; IFS= read -r section || section=end; }\n"
    "section=end\n"
    "if [ \"$6\" = ask ]; then ask; fi\n";

// The bytes "png" writes: a whole PNG of one pixel.
inline const std::string kWholePng(
    "\x89PNG\r\n\x1a\n"
    "\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\0\0\0\0\x3a\x7e\x9b\x55"
    "\0\0\0\x0aIDAT\x78\x9c\x63\x60\0\0\0\x02\0\x01\x48\xaf\xa4\x71"
    "\0\0\0\0IEND\xae\x42\x60\x82",
    67);

// Writes the stand-in "body" as an executable "name" in "folder".
inline std::filesystem::path WriteStandIn(const std::filesystem::path& folder,
                                          const std::string& name,
                                          const std::string& body) {
  const std::filesystem::path path = folder / name;
  std::ofstream(path, std::ios::binary) << kStandInPreamble << body;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

// Whether "pid" is gone: no such process, or one that has ended and only
// waits to be reaped by whoever adopted it.
inline bool Gone(long pid) {
  if (kill(static_cast<pid_t>(pid), 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidField, name, state;
  stat >> pidField >> name >> state;
  return !stat || state == "Z" || state == "X";
}

// Only Linux's keeper, a subreaper, finds what left R's process group; the
// plain POSIX one of other systems ends the group alone, and a test ends
// what left it itself.
#if defined(__linux__) && !defined(QUILLFERN_GENERIC_POSIX)
inline constexpr bool kEndsWhatLeftTheGroup = true;
#else
inline constexpr bool kEndsWhatLeftTheGroup = false;
#endif

inline bool GoneWithin(long pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!Gone(pid)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The process id a stand-in recorded as "name" in "folder", waiting for it
// at most "limit"; 0 when none came.
inline long RecordedPid(const std::filesystem::path& folder,
                        const std::string& name, std::chrono::seconds limit) {
  const std::filesystem::path file = folder / (name + ".pid");
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::ifstream in(file);
    long pid = 0;
    if (in >> pid) return pid;
    if (std::chrono::steady_clock::now() > end) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace quillfern::testing

#endif  // QUILLFERN_DRIVER_STAND_IN_RSCRIPT_FOR_TESTS_H_
