#include "report/html_report.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "base/base64.h"
#include "base/utf8.h"
#include "batch/script_file.h"
#include "casefile/rejection.h"
#include "os/path_bytes.h"
#include "os/regular_file.h"
#include "picture/drawn_picture.h"
#include "picture/picture_choice.h"
#include "report/run_summary.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;

// The whole look of the report: it must open offline and anywhere, so it
// carries its style and nothing else.
constexpr std::string_view kStyle =
    "body{font-family:system-ui,'Segoe UI',sans-serif;margin:1.5em 2em;"
    "color:#1d1d1f;background:#fff;line-height:1.4}"
    "h1{font-size:1.5em;margin:0 0 .3em}"
    "h2{font-size:1.1em;margin:0 0 .3em;overflow-wrap:anywhere}"
    ".where{color:#555;margin:0 0 1em;overflow-wrap:anywhere}"
    "table.summary{border-collapse:collapse;margin:0 0 1em}"
    "table.summary th{text-align:left;font-weight:normal;padding:.1em 1.5em "
    ".1em 0}"
    "table.summary td{text-align:right;font-weight:bold}"
    ".run{padding:.5em .8em;border-radius:4px;margin:0 0 1em}"
    ".run.ok{background:#e7f4e4}.run.problem{background:#fdecea}"
    ".run.none{background:#eef2f7}"
    "section{border-top:1px solid #ccc;padding:.8em 0}"
    ".status{margin:0 0 .5em}"
    ".converted .status{color:#1b5e20}.rejected .status{color:#b71c1c}"
    "ul.pictures{list-style:none;padding:0;margin:0;display:flex;"
    "flex-wrap:wrap;gap:1em}"
    "ul.pictures li{width:250px}"
    "ul.pictures img{width:250px;height:225px;object-fit:contain;"
    "border:1px solid #bbb;background:#fff;display:block}"
    ".name{font-size:.85em;overflow-wrap:anywhere;margin:.2em 0 0}"
    ".refused,.missing{font-size:.85em;color:#8a4b00;margin:.2em 0 0}"
    ".missing{color:#b71c1c}"
    ".unchanged{font-size:.85em;color:#555;margin:.2em 0 0}"
    ".versions{font-size:.85em;margin:.2em 0 0}"
    ".illegible{font-size:.85em;color:#8a4b00;margin:.2em 0 0}"
    "ul.planned{margin:0;padding-left:1.2em}"
    "table.provenance{border-collapse:collapse;margin:0 0 1em;"
    "font-size:.9em}"
    "table.provenance th{text-align:left;font-weight:normal;color:#555;"
    "padding:.1em 1.5em .1em 0;vertical-align:top}"
    "table.provenance td{overflow-wrap:anywhere}"
    ".digest{font-family:monospace;font-size:.9em}"
    "pre{white-space:pre-wrap;overflow-wrap:anywhere;background:#f6f6f6;"
    "padding:.5em;font-size:.85em}"
    "table.summary a{color:inherit}"
    "nav.contents{margin:0 0 1em}"
    "nav.contents table{border-collapse:collapse;font-size:.9em}"
    "nav.contents td{padding:.1em 1.2em .1em 0;vertical-align:top;"
    "overflow-wrap:anywhere}"
    "nav.contents tr.rejected td:nth-child(2){color:#b71c1c}"
    ".top{font-size:.85em;margin:.5em 0 0}"
    ".filter,.shown{display:none}"
    ".shown{padding:.5em .8em;border-radius:4px;margin:0 0 1em;"
    "background:#fff6d5}";

// Printed, the report is one case per page, without the links that only
// help on a screen, and whole, whatever it was narrowed to.
constexpr std::string_view kPrintStyle =
    ".print-only{display:none}"
    "@media print{"
    "body{margin:0}"
    "nav.contents,.shown,.top,.screen-only{display:none!important}"
    "p.print-only,h2.print-only,pre.print-only{display:block}"
    "tr.print-only{display:table-row}"
    "table.summary a{text-decoration:none}"
    "section{display:block!important;break-before:page;border-top:0}"
    "section.r-output{display:none!important}"
    "section.r-output.failed{display:block!important}"
    // Pictures large enough to read on paper, one to a row, never cut by
    // a page's end.
    "ul.pictures{display:block}"
    "ul.pictures li{display:block!important;width:auto;break-inside:avoid;"
    "page-break-inside:avoid;margin:0 0 1em}"
    "ul.pictures img{width:auto;height:auto;max-width:100%;max-height:18cm;"
    "border:0}"
    ".of-case{font-size:.8em;color:#555;margin:0}"
    ".drawn-by{font-size:.85em;color:#555;margin:0 0 .5em}"
    "}";

// What a count of the summary narrows the report to when it is followed:
// the case files of a kind, or the pictures of a kind with their cases.
// Plain anchors and the CSS ":target" rule do it, so the report needs no
// script and works in any browser, offline.
struct Filter {
  const char* name;          // the anchor is "show-" + name
  const char* caseClass;     // the class of the cases (and contents rows) kept
  const char* pictureClass;  // the class of the pictures kept; null: all
  const char* note;          // says what is shown
};

// The names go unescaped into ids, class names and CSS selectors, so they must stay plain
// identifiers. Three other places have to agree with this table: the "show-" anchors that
// ReportHtml passes to the summary rows, the classes from CaseClasses and those from
// PictureClasses. A name changed here alone leaves a link that leads nowhere or a filter that
// hides everything.
constexpr Filter kFilters[] = {
    {"converted", "converted", nullptr,
     "Only the case files that converted are shown."},
    {"rejected", "rejected", nullptr,
     "Only the rejected case files are shown."},
    {"drawn", "has-drawn", "is-drawn",
     "Only the pictures drawn in this run are shown."},
    {"unchanged", "has-unchanged", "is-unchanged",
     "Only the pictures that were current, and so not drawn again, are "
     "shown."},
    {"refused", "has-refused", "is-refused",
     "Only the pedigrees that the Kestrova package refused are shown."},
    {"missing", "has-missing", "is-missing",
     "Only the pictures that were not drawn are shown."},
};

// Builds the rules that make a followed anchor act as a filter. For "drawn" they show the note
// ".show-drawn", hide sections and contents rows without "has-drawn", and hide list items without
// "is-drawn".
std::string FilterStyle() {
  std::string style;
  for (const Filter& f : kFilters) {
    // "~" reaches only later siblings under the same parent, so the anchors must stand in the body
    // before the notes, the contents and the sections. Wrapping any of these in another element
    // would break the filters.
    const std::string target = std::string("#show-") + f.name + ":target~";
    // The id in the selector outranks the plain ".shown" rule that hides the notes, whatever the
    // order of the two in the style sheet.
    style += target + ".show-" + f.name + "{display:block}";
    // The section that holds R's output has no class, so it is hidden too while a filter is
    // followed.
    style += target + "section:not(." + f.caseClass + ")," + target +
             "nav.contents tr:not(." + f.caseClass + "){display:none}";
    // Without a picture class, a case that is kept shows all its pictures.
    if (f.pictureClass) {
      style += target + "section li:not(." + f.pictureClass +
               "){display:none}";
    }
  }
  return style;
}

// "text" made valid UTF-8: a byte that starts no valid sequence becomes
// U+FFFD, as a browser would show it anyway.
std::string ValidUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t unused = 0;
    const std::size_t length = DecodeUtf8Sequence(text.substr(i), &unused);
    if (length == 0) {
      valid += "\xef\xbf\xbd";
      ++i;
    } else {
      valid.append(text, i, length);
      i += length;
    }
  }
  return valid;
}

// Appends "text" as HTML text or attribute value. Names are UTF-8, like the
// report, on every platform; a byte that is not is shown as U+FFFD, and so
// are control characters other than tab and line feed, which HTML does not
// allow.
void AppendHtml(std::string_view text, std::string& out) {
  // Works byte by byte, which is enough because all characters with a special meaning are ASCII;
  // the bytes of longer sequences fall through to the default branch unchanged.
  for (const char c : ValidUtf8(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      // Both kinds of quote are escaped, so the text fits an attribute value whichever quote
      // encloses it.
      case '\'':
        out += "&#39;";
        break;
      default:
        // The cast matters here: with a signed char, the bytes of a non-ASCII letter would count
        // as less than 0x20 and be replaced. A carriage return is replaced as well.
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') ||
            c == 0x7f) {
          out += "\xef\xbf\xbd";
        } else {
          out += c;
        }
    }
  }
}

// Appends one name of a URL path with every byte outside the unreserved
// set percent-encoded, so that blanks, "#", "%", "?" and non-ASCII letters
// name the file and nothing else.
void AppendUrlSegment(std::string_view utf8, std::string& url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Encodes bytes, not characters, so a two-byte letter gives two escapes: 0xc3 0x86 becomes
  // "%C3%86". A slash is encoded too, so one name cannot turn into two segments.
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
        c == '~') {
      url += c;
    } else {
      url += '%';
      // The high four bits come first, then the low four: "#" is 0x23 and becomes "%23".
      url += kHex[byte >> 4];
      url += kHex[byte & 0xf];
    }
  }
}

std::string NameUtf8(const fs::path& name) {
  return ValidUtf8(BytesFromPath(name));
}

// The URL of a picture as the report links it: relative to the report's
// folder when the picture lies on the same volume, else a file: URL.
std::string PictureUrl(const ExpectedPicture& picture,
                       const fs::path& reportFolder) {
  std::error_code ec;
  fs::path file = PathFromBytes(PicturePath(picture.folder, picture.file));
  const fs::path absolute = fs::absolute(file, ec);
  if (!ec) file = absolute;
  file = file.lexically_normal();

  std::string url;
  const fs::path relative =
      reportFolder.empty() ? fs::path() : file.lexically_relative(reportFolder);
  if (!relative.empty()) {
    for (const fs::path& name : relative) {
      if (!url.empty()) url += '/';
      if (name == "..") {
        url += "..";
      } else {
        AppendUrlSegment(NameUtf8(name), url);
      }
    }
    return url;
  }
  url = "file://";
  if (file.has_root_name()) {
    // A drive, "C:", keeps its colon; a network share's server is the
    // URL's host.
    const std::string root = BytesFromPath(file.root_name());
    if (root.size() == 2 && root[1] == ':') {
      url += '/';
      url += root;
    } else {
      AppendUrlSegment(NameUtf8(root.substr(root.find_first_not_of("\\/"))),
                       url);
    }
  }
  for (const fs::path& name : file.relative_path()) {
    url += '/';
    AppendUrlSegment(NameUtf8(name), url);
  }
  return url;
}

std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Counts over the whole run. The picture kinds overlap: a refused picture can be drawn as well,
// and an unchanged one is also in "drawn". ReportHtml subtracts "unchanged" from "drawn" and
// "converted" from "listed", so the smaller count must stay a part of the larger.
struct Totals {
  std::size_t listed = 0;
  std::size_t converted = 0;
  std::size_t pictures = 0;
  std::size_t drawn = 0;  // there at the end, drawn now or current
  std::size_t refused = 0;
  std::size_t unchanged = 0;
  // Pictures with at least one such person, not the number of persons; the same holds for
  // "leftOut".
  std::size_t apart = 0;
  std::size_t leftOut = 0;
  std::size_t illegible = 0;  // with labels cut or overlapping
};

// A picture's outcome in a drawing run; one that R never reached is not
// drawn.
const PictureOutcome& OutcomeAt(const DrawResult& draw, std::size_t index) {
  // Static, so that the returned reference stays valid after the call. Its default state has
  // "drawn" unset, which makes the picture count as missing.
  static const PictureOutcome kNotReached;
  return index < draw.pictures.size() ? draw.pictures[index] : kNotReached;
}

// One case file's pictures by what became of them, for the contents and
// the filters.
struct CaseCounts {
  std::size_t pictures = 0;
  // Leaves out unchanged pictures, unlike the field of the same name in Totals. Of two pictures,
  // one new and one current, Totals has 2 drawn and 1 unchanged, while this has 1 and 1.
  std::size_t drawn = 0;  // drawn in this run
  std::size_t unchanged = 0;
  std::size_t refused = 0;
  std::size_t missing = 0;
};

// "firstPicture" is the position of the case's first picture among the outcomes of the whole run.
// Without a drawing run only the number of pictures is set, so CaseClasses adds no "has-" class.
CaseCounts CountCase(const CaseOutcome& outcome, const DrawResult* draw,
                     std::size_t firstPicture) {
  CaseCounts counts;
  counts.pictures = outcome.pictures.size();
  if (!draw) return counts;
  for (std::size_t i = 0; i < outcome.pictures.size(); ++i) {
    const PictureOutcome& picture = OutcomeAt(*draw, firstPicture + i);
    // Separate tests, not a chain: one picture can be both drawn and refused, and then counts in
    // both. Drawn, unchanged and missing use the same conditions as PictureClasses; if they drift
    // apart, a filter keeps a case but hides all its pictures.
    if (!picture.drawn) ++counts.missing;
    if (picture.drawn && !picture.unchanged) ++counts.drawn;
    if (picture.unchanged) ++counts.unchanged;
    if (picture.refused) ++counts.refused;
  }
  return counts;
}

// The classes the filters go by: the case's status and the kinds of
// pictures it holds.
std::string CaseClasses(const CaseOutcome& outcome, const CaseCounts& counts) {
  std::string classes = outcome.converted ? "converted" : "rejected";
  if (counts.drawn > 0) classes += " has-drawn";
  if (counts.unchanged > 0) classes += " has-unchanged";
  if (counts.refused > 0) classes += " has-refused";
  if (counts.missing > 0) classes += " has-missing";
  return classes;
}

std::string PictureClasses(const PictureOutcome& picture) {
  std::string classes;
  // Puts a blank between classes but not before the first.
  const auto add = [&classes](const char* name) {
    if (!classes.empty()) classes += ' ';
    classes += name;
  };
  if (picture.drawn && !picture.unchanged) add("is-drawn");
  if (picture.unchanged) add("is-unchanged");
  if (picture.refused) add("is-refused");
  if (!picture.drawn) add("is-missing");
  return classes;
}

// Case counts and planned pictures come from the batch, the other counts from the drawing result.
// The two can differ in length when a run stops early, so what was not drawn is found later by
// subtraction.
Totals CountTotals(const BatchResult& batch, const DrawResult* draw) {
  Totals totals;
  for (const CaseOutcome& outcome : batch.cases) {
    if (outcome.listingFile) continue;
    ++totals.listed;
    if (outcome.converted) ++totals.converted;
    totals.pictures += outcome.pictures.size();
  }
  if (draw) {
    for (const PictureOutcome& picture : draw->pictures) {
      if (picture.drawn) ++totals.drawn;
      if (picture.refused) ++totals.refused;
      if (picture.unchanged) ++totals.unchanged;
      if (!picture.drawnApart.empty()) ++totals.apart;
      if (!picture.leftOut.empty()) ++totals.leftOut;
      if (picture.cutLabels > 0 || picture.overlappingLabels > 0)
        ++totals.illegible;
    }
  }
  return totals;
}

// A row of the summary; its count, when not 0, is a link to "anchor" (none
// when empty).
void AppendSummaryRow(const char* what, std::size_t count, std::string& out,
                      const char* anchor = "") {
  // The row's text and anchor are appended as they are, without escaping, so callers must pass
  // fixed text and not names from files.
  out += "<tr><th>";
  out += what;
  out += "</th><td>";
  if (count > 0 && *anchor != '\0') {
    out += "<a href=\"#";
    out += anchor;
    out += "\">";
    out += std::to_string(count);
    out += "</a>";
  } else {
    out += std::to_string(count);
  }
  out += "</td></tr>\n";
}

// The anchors the summary's counts lead to, one for each filter: at the
// start of the body, before everything they narrow.
void AppendFilterAnchors(std::string& out) {
  // These elements are not displayed, but ":target" matches them all the same, and that is all the
  // filter rules need.
  for (const Filter& f : kFilters) {
    out += "<span id=\"show-";
    out += f.name;
    out += "\" class=\"filter\"></span>\n";
  }
}

// What the report shows while a filter is followed, and the way back.
void AppendFilterNotes(std::string& out) {
  for (const Filter& f : kFilters) {
    out += "<p class=\"shown show-";
    out += f.name;
    out += "\">";
    out += f.note;
    // Following this link makes the contents the target in place of the filter's anchor, so the
    // filter's rules stop matching and all parts come back.
    out += " <a href=\"#contents\">Show everything</a></p>\n";
  }
}

// The table of contents: every listed case file with its status and what
// became of its pictures, each a link to its part of the report.
void AppendContents(const BatchResult& batch, const DrawResult* draw,
                    std::string& out, const FolderCheck* check) {
  out +=
      "<nav class=\"contents\" id=\"contents\">\n<h2>Case files</h2>\n"
      "<table>\n";
  std::size_t number = 0;
  std::size_t firstPicture = 0;
  for (const CaseOutcome& outcome : batch.cases) {
    if (outcome.listingFile) continue;
    ++number;
    const CaseCounts counts = CountCase(outcome, draw, firstPicture);
    firstPicture += outcome.pictures.size();
    out += "<tr class=\"";
    out += CaseClasses(outcome, counts);
    out += "\"><td><a href=\"#case-";
    out += std::to_string(number);
    out += "\">";
    AppendHtml(outcome.path, out);
    out += "</a></td><td>";
    if (!outcome.converted) {
      out += "Rejected</td><td>";
      AppendHtml(DescribeRejection(outcome.rejection), out);
    } else {
      out += "Converted</td><td>";
      out += Counted(counts.pictures, "picture", "pictures");
      if (!draw && check) {
        // A check's: how many of the case's pictures are in each state.
        std::size_t inState[6] = {};
        for (std::size_t i = firstPicture - outcome.pictures.size();
             i < firstPicture && i < check->pictures.size(); ++i)
          ++inState[static_cast<int>(check->pictures[i].state)];
        const char* separator = ": ";
        for (int state = 0; state < 6; ++state) {
          if (inState[state] == 0) continue;
          out += separator + std::to_string(inState[state]) + " ";
          out += PictureStateWord(static_cast<PictureState>(state));
          separator = ", ";
        }
      } else if (!draw) {
        if (counts.pictures > 0) out += " to draw";
      } else {
        std::string parts;
        const auto part = [&parts](std::size_t count, const char* what) {
          if (count == 0) return;
          parts += parts.empty() ? ": " : ", ";
          parts += std::to_string(count);
          parts += what;
        };
        part(counts.drawn, " drawn");
        part(counts.unchanged, " unchanged");
        part(counts.missing, " not drawn");
        // Refused pictures are among those drawn or unchanged: counted as
        // a part of their own, they would add up to more than there are.
        if (counts.refused > 0) {
          parts += " (" + std::to_string(counts.refused) + " of them refused)";
        }
        out += parts;
      }
    }
    out += "</td></tr>\n";
  }
  out += "</table>\n</nav>\n";
}

// The anchor of the script's n-th picture (from 0), for the banner's links.
std::string PictureAnchor(std::size_t n) {
  return "picture-" + std::to_string(n + 1);
}

// How many pictures have labels cut or overlapping, each a link to its
// place in the report: a picture a lab would not sign must not be missed.
void AppendIllegible(const DrawResult& draw, const Totals& totals,
                     std::string& out) {
  if (totals.illegible == 0) return;
  out += ' ';
  out += Counted(totals.illegible, "picture has", "pictures have");
  out += " labels cut or overlapping: ";
  bool first = true;
  for (std::size_t i = 0; i < draw.pictures.size(); ++i) {
    const PictureOutcome& picture = draw.pictures[i];
    if (picture.cutLabels <= 0 && picture.overlappingLabels <= 0) continue;
    if (!first) out += ", ";
    first = false;
    out += "<a href=\"#";
    out += PictureAnchor(i);
    out += "\">";
    AppendHtml(picture.file, out);
    out += "</a>";
  }
  out += '.';
}

void AppendRunState(const DrawResult* draw, const Totals& totals,
                    std::string& out) {
  if (!draw) {
    out +=
        "<p class=\"run none\">R was not run. Each case below lists the "
        "pictures that the command script will draw.</p>\n";
    return;
  }
  const bool ok = draw->status == DrawStatus::kDone &&
                  totals.drawn == totals.pictures && totals.illegible == 0;
  out += ok ? "<p class=\"run ok\">" : "<p class=\"run problem\">";
  if (const std::string allCurrent = AllCurrentText(*draw);
      !allCurrent.empty()) {
    out += allCurrent;
    out += '.';
    AppendIllegible(*draw, totals, out);
    out += "</p>\n";
    return;
  }
  switch (draw->status) {
    case DrawStatus::kDone:
      out += "R ran the command script to its end";
      break;
    case DrawStatus::kCancelled:
      out += "The drawing run was cancelled";
      break;
    case DrawStatus::kRMissing:
    case DrawStatus::kPackageMissing:
    case DrawStatus::kRFailed:
      out += "R did not draw every picture";
      break;
  }
  out += ": ";
  out += std::to_string(totals.drawn);
  out += " of ";
  out += Counted(totals.pictures, "picture", "pictures");
  out += " drawn";
  if (totals.unchanged > 0) {
    out += ", ";
    out += std::to_string(totals.unchanged);
    out += " of them unchanged since they were last drawn";
  }
  out += '.';
  // A cancel is said once, by the sentence above.
  if (!draw->message.empty() && draw->status != DrawStatus::kCancelled) {
    out += ' ';
    AppendHtml(draw->message, out);
  }
  AppendIllegible(*draw, totals, out);
  out += "</p>\n";
}

// The rejection text comes without a full stop, so that the contents can use it in a table cell;
// the stop is added here.
void AppendCaseStatus(const CaseOutcome& outcome, std::string& out) {
  out += "<p class=\"status\">";
  if (!outcome.converted) {
    out += "Rejected: ";
    AppendHtml(DescribeRejection(outcome.rejection), out);
    out += '.';
  } else if (outcome.isDvi) {
    out += "Converted: DVI case, ";
    out += Counted(outcome.pedigreeCount, "family", "families");
    out += '.';
  } else {
    out += "Converted: ordinary case, ";
    out += Counted(outcome.pedigreeCount, "pedigree", "pedigrees");
    out += '.';
  }
  out += "</p>\n";
}

void AppendNames(const std::vector<std::string>& names, std::string& out) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    AppendHtml(names[i], out);
  }
}

// Who is in the picture beyond what the package drew, and who is not.
void AppendAccount(const ExpectedPicture& picture, const PictureOutcome* drawn,
                   std::string& out) {
  if (picture.missingPersonLinksDisagree) {
    out +=
        "<p class=\"note\">The links name the missing person both a "
        "father and a mother, so the missing person is drawn as a woman, "
        "as the case file reads.</p>\n";
  }
  if (!drawn) return;
  if (!drawn->drawnApart.empty()) {
    out += "<p class=\"apart\">Drawn apart: ";
    AppendNames(drawn->drawnApart, out);
    out += " (no parent or child in this pedigree)</p>\n";
  }
  if (!drawn->leftOut.empty()) {
    out += "<p class=\"apart\">Left out of the picture: ";
    AppendNames(drawn->leftOut, out);
    out += " (no parent or child in this pedigree)</p>\n";
  }
  if (drawn->noMissingPerson) {
    out += "<p class=\"apart\">Missing person not drawn: ";
    out += PictureOutcome::kNoMissingPersonText;
    out += "</p>\n";
  }
  if (!drawn->placeholders.empty()) {
    out += "<p class=\"added\">Added by the package: ";
    for (std::size_t i = 0; i < drawn->placeholders.size(); ++i) {
      const PlaceholderParent& added = drawn->placeholders[i];
      if (i > 0) out += ", ";
      AppendHtml(added.label, out);
      out += added.father ? " (placeholder father of "
                          : " (placeholder mother of ";
      AppendHtml(added.child, out);
      out += ')';
    }
    out += "</p>\n";
  }
  if (drawn->accountCut) {
    out +=
        "<p class=\"apart\">More persons than a report keeps are left out "
        "of this list.</p>\n";
  }
}

// The picture's other versions, and what the legibility check found.
void AppendVersions(const ExpectedPicture& picture, const PictureOutcome& drawn,
                    const fs::path& reportFolder, std::string& out) {
  if (drawn.print || !drawn.vectorFile.empty()) {
    out += "<p class=\"versions\">";
    if (drawn.print) {
      out += "<a href=\"";
      // The same URL as the thumbnail's: the print version is the picture file itself. No HTML
      // escaping is needed, because percent-encoding leaves no quote, "&" or "<" in a URL.
      out += PictureUrl(picture, reportFolder);
      out += "\">Print (";
      // A resolution of 0 or less counts as not given and is shown as 300.
      out += std::to_string(drawn.dpi > 0 ? drawn.dpi : 300);
      out += " dpi)</a>";
    }
    if (!drawn.vectorFile.empty()) {
      // A copy with another file name, so that PictureUrl resolves the vector file in the same
      // folder as the picture. The outcome's "vectorFile" only tells whether there is one; its
      // text is not used for the link.
      ExpectedPicture vector = picture;
      vector.file = VectorPicturePath(picture.file);
      if (drawn.print) out += " &middot; ";
      out += "<a href=\"";
      out += PictureUrl(vector, reportFolder);
      out += "\">Vector (SVG)</a>";
    }
    out += "</p>\n";
  }
  if (drawn.cutLabels > 0 || drawn.overlappingLabels > 0) {
    out += "<p class=\"illegible\">Labels hard to read: ";
    if (drawn.cutLabels > 0) {
      out += std::to_string(drawn.cutLabels);
      out += " cut by the edge";
    }
    if (drawn.overlappingLabels > 0) {
      // The comma is needed only when both kinds were found: "1 cut by the edge, 2 overlapping".
      if (drawn.cutLabels > 0) out += ", ";
      out += std::to_string(drawn.overlappingLabels);
      out += " overlapping";
    }
    if (!drawn.illegible.empty()) {
      out += ": ";
      AppendNames(drawn.illegible, out);
    }
    out += "</p>\n";
  }
}

// What every case's section needs beside the case: where the report lies
// (for the links), the case files' digests and what drew the pictures (for
// a printed case that must stand on its own), and how many bytes of
// pictures the report may still carry.
struct CaseContext {
  fs::path reportFolder;
  std::unordered_map<std::string, const CaseFileDigest*> digests;
  std::string drawnBy;  // empty without provenance
  std::uintmax_t embedLeft = 0;
};

// The thumbnail carried in the report itself, so that a report copied or
// mailed shows its pictures: the picture's PNG as a data: address, or
// empty when it is not a PNG, is larger than a thumbnail should be, or
// would take the report past its budget (the link to the file is then the
// thumbnail, as before). The file is opened only when it is a regular
// file, and read up to the size it has, which the budget bounds.
constexpr std::uintmax_t kMaxEmbeddedPicture = std::uintmax_t{1} << 20;
constexpr std::uintmax_t kMaxEmbeddedTotal = std::uintmax_t{64} << 20;

std::string EmbeddedPicture(const ExpectedPicture& picture,
                            std::uintmax_t* left) {
  std::FILE* file = nullptr;
  FileIdentity identity;
  if (OpenRegularFile(PicturePath(picture.folder, picture.file), false, &file,
                      &identity) != OpenRegularResult::kOpened)
    return {};
  std::string uri;
  if (identity.size >= 8 && identity.size <= kMaxEmbeddedPicture &&
      identity.size <= *left) {
    std::string bytes(static_cast<std::size_t>(identity.size), '\0');
    if (std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
        bytes.starts_with("\x89PNG\r\n\x1a\n")) {
      uri = "data:image/png;base64,";
      AppendBase64(bytes, uri);
      *left -= identity.size;
    }
  }
  std::fclose(file);
  return uri;
}

void AppendPicture(const ExpectedPicture& picture, const PictureOutcome* drawn,
                   const std::string& caseName, std::size_t index,
                   CaseContext& context, std::string& out) {
  const fs::path& reportFolder = context.reportFolder;
  if (drawn) {
    out += "<li id=\"";
    out += PictureAnchor(index);
    out += "\" class=\"";
    out += PictureClasses(*drawn);
    out += "\">";
  } else {
    out += "<li>";
  }
  if (drawn && drawn->drawn) {
    const std::string url = PictureUrl(picture, reportFolder);
    const std::string embedded = EmbeddedPicture(picture, &context.embedLeft);
    out += "<a href=\"";
    out += url;
    out += "\"><img src=\"";
    out += embedded.empty() ? url : embedded;
    out += "\" alt=\"";
    AppendHtml(picture.title, out);
    out += "\" width=\"250\" height=\"225\"></a>";
  }
  out += "<p class=\"name\">";
  AppendHtml(picture.file, out);
  out += "</p>\n";
  // Printed, a case may run onto another page: each picture says whose it
  // is.
  out += "<p class=\"print-only of-case\">";
  AppendHtml(caseName, out);
  out += "</p>\n";
  if (drawn && drawn->drawn) AppendVersions(picture, *drawn, reportFolder, out);
  if (drawn && drawn->unchanged) {
    out +=
        "<p class=\"unchanged\">Unchanged: nothing that draws it has "
        "changed since it was drawn.</p>\n";
  }
  if (drawn && drawn->refused) {
    out += "<p class=\"refused\">The Kestrova package refused this pedigree: ";
    AppendHtml(drawn->reason, out);
    out += drawn->personsOnly
               ? " It was drawn instead as its persons, without links."
               : " It was drawn instead as this reason in words.";
    out += "</p>\n";
  }
  if (drawn && !drawn->drawn) {
    out += "<p class=\"missing\">Not drawn.";
    if (!drawn->error.empty()) {
      out += " R: ";
      AppendHtml(drawn->error, out);
    }
    out += "</p>\n";
  }
  AppendAccount(picture, drawn, out);
  out += "</li>\n";
}

// A checked picture: as it lies (when it is a whole PNG), with its state.
void AppendCheckedPicture(const ExpectedPicture& picture,
                          const CheckedPicture* checked,
                          const std::string& caseName, CaseContext& context,
                          std::string& out) {
  const PictureState state = checked ? checked->state : PictureState::kMissing;
  out += "<li class=\"state-";
  out += state == PictureState::kLeftOver
             ? "left-over"
             : std::string(PictureStateWord(state));
  out += "\">";
  if (state != PictureState::kMissing && state != PictureState::kIncomplete) {
    // As the drawing's report shows it: carried in the report.
    const std::string url = PictureUrl(picture, context.reportFolder);
    const std::string embedded = EmbeddedPicture(picture, &context.embedLeft);
    out += "<a href=\"";
    out += url;
    out += "\"><img src=\"";
    out += embedded.empty() ? url : embedded;
    out += "\" alt=\"";
    AppendHtml(picture.title.empty() ? picture.file : picture.title, out);
    out += "\" width=\"250\" height=\"225\"></a>";
  }
  out += "<p class=\"name\">";
  AppendHtml(picture.file, out);
  out += "</p>\n<p class=\"print-only of-case\">";
  AppendHtml(caseName, out);
  out += "</p>\n<p class=\"";
  out += state == PictureState::kCurrent ? "unchanged" : "missing";
  out += "\">";
  std::string word(PictureStateWord(state));
  if (!word.empty()) word[0] = static_cast<char>(word[0] - 'a' + 'A');
  AppendHtml(word, out);
  if (checked && !checked->reason.empty()) {
    out += ": ";
    AppendHtml(checked->reason, out);
  } else if (state == PictureState::kCurrent) {
    out += ": nothing that draws it has changed since it was drawn";
  }
  out += ".</p>\n</li>\n";
}

void AppendCase(const CaseOutcome& outcome, std::size_t number,
                const DrawResult* draw, std::size_t& pictureIndex,
                CaseContext& context, std::string& out,
                const FolderCheck* check) {
  out += "<section id=\"case-";
  out += std::to_string(number);
  out += "\" class=\"";
  out += CaseClasses(outcome, CountCase(outcome, draw, pictureIndex));
  out += "\">\n<h2>";
  AppendHtml(outcome.path, out);
  out += "</h2>\n";
  // The case file's own bytes and what drew its pictures, at the head of
  // its section, so that a printed case can be filed on its own.
  if (const auto digest = context.digests.find(outcome.path);
      digest != context.digests.end()) {
    const CaseFileDigest& file = *digest->second;
    out += "<p class=\"source\">";
    if (file.read) {
      out += Counted(static_cast<std::size_t>(file.size), "byte", "bytes");
      out += ", SHA-256 <span class=\"digest\">";
      out += file.sha256;
      out += "</span>";
    } else {
      out += "The file could not be read to be digested.";
    }
    out += "</p>\n";
  }
  if (!context.drawnBy.empty()) {
    out += "<p class=\"print-only drawn-by\">";
    AppendHtml(context.drawnBy, out);
    out += "</p>\n";
  }
  AppendCaseStatus(outcome, out);
  if (!outcome.pictures.empty()) {
    if (check && !draw) {
      out += "<ul class=\"pictures\">\n";
      for (const ExpectedPicture& picture : outcome.pictures) {
        AppendCheckedPicture(picture,
                             pictureIndex < check->pictures.size()
                                 ? &check->pictures[pictureIndex]
                                 : nullptr,
                             outcome.path, context, out);
        ++pictureIndex;
      }
    } else if (draw) {
      out += "<ul class=\"pictures\">\n";
      for (const ExpectedPicture& picture : outcome.pictures) {
        AppendPicture(picture, &OutcomeAt(*draw, pictureIndex), outcome.path,
                      pictureIndex, context, out);
        ++pictureIndex;
      }
    } else {
      out += "<ul class=\"planned\">\n";
      for (const ExpectedPicture& picture : outcome.pictures) {
        out += "<li>";
        AppendHtml(picture.file, out);
        AppendAccount(picture, nullptr, out);
        out += "</li>\n";
      }
    }
    out += "</ul>\n";
  }
  // Says where it leads: back up to the list of every case file.
  out +=
      "<p class=\"top\"><a href=\"#contents\">Back to the list of case "
      "files</a></p>\n";
  out += "</section>\n";
}

void AppendProvenanceRow(const char* what, std::string_view text,
                         std::string& out) {
  out += "<tr><th>";
  out += what;
  out += "</th><td>";
  AppendHtml(text, out);
  out += "</td></tr>\n";
}

// One line of what drew the pictures, for each printed case: "Drawn by
// Quillfern 1.1.0, R 4.2.2, Kestrova 1.0.3, graphics 4.2.2 on Linux ...,
// 2027-01-05T03:04:05Z".
std::string DrawnBy(const RunProvenance& provenance) {
  std::string text = "Drawn by Quillfern " + provenance.quillfernVersion;
  if (provenance.rState == "started") text += ", R " + provenance.rVersion;
  for (const auto& [name, version] : provenance.packageVersions)
    text += ", " + name + " " + version;
  text += " on " + provenance.operatingSystem + ", " + provenance.ended;
  return text;
}

// Where the pictures came from, first in the report: a signed case report
// must be traceable to the software and to the bytes it was drawn from.
void AppendProvenance(const RunProvenance& provenance, std::string& out) {
  out += "<table class=\"provenance\">\n";
  AppendProvenanceRow("Quillfern", provenance.quillfernVersion, out);
  AppendProvenanceRow("R",
                      provenance.rState == "started" ? provenance.rVersion
                      : provenance.rState == "unknown"
                          ? "started; its version was not told"
                          : "not started",
                      out);
  std::string packages;
  for (const auto& [name, version] : provenance.packageVersions) {
    if (!packages.empty()) packages += ", ";
    packages += name + " " + version;
  }
  AppendProvenanceRow("Packages", packages.empty() ? "not known" : packages,
                      out);
  AppendProvenanceRow("System", provenance.operatingSystem, out);
  if (!provenance.font.empty())
    AppendProvenanceRow("Font", provenance.font, out);
  AppendProvenanceRow("Started", provenance.started, out);
  AppendProvenanceRow("Ended", provenance.ended, out);
  AppendProvenanceRow("Asked for", provenance.command, out);
  out += "<tr class=\"print-only\"><th>Case files</th><td>";
  out += Counted(provenance.caseFiles.size(), "file", "files");
  out += "; each case's size and SHA-256 head its section</td></tr>\n";
  out += "<tr class=\"screen-only\"><th>Case files</th><td><details><summary>";
  out += Counted(provenance.caseFiles.size(), "file", "files");
  out += ", with size and SHA-256</summary>\n<ul>\n";
  for (const CaseFileDigest& file : provenance.caseFiles) {
    out += "<li>";
    AppendHtml(file.path, out);
    if (file.read) {
      out += ": ";
      out += Counted(static_cast<std::size_t>(file.size), "byte", "bytes");
      out += ", <span class=\"digest\">";
      out += file.sha256;
      out += "</span>";
    } else {
      out += ": could not be read";
    }
    out += "</li>\n";
  }
  out += "</ul></details></td></tr>\n</table>\n";
}

// An empty result, from an empty path or a failure to make it absolute, makes PictureUrl use file:
// URLs. Otherwise "/lab/run/Rcommands.html" gives "/lab/run", and a relative path is taken from
// the current directory.
fs::path ReportFolder(const std::string& reportPath) {
  if (reportPath.empty()) return {};
  std::error_code ec;
  const fs::path absolute = fs::absolute(PathFromBytes(reportPath), ec);
  if (ec) return {};
  return absolute.lexically_normal().parent_path();
}

}  // namespace

std::string ReportPathFor(const std::string& scriptPath) {
  const std::size_t slash = scriptPath.find_last_of("/\\");
  const std::size_t dot = scriptPath.rfind('.');
  // A dot before the last slash belongs to a folder, not to an extension: "/lab.d/script" becomes
  // "/lab.d/script.html".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return scriptPath + ".html";
  return scriptPath.substr(0, dot) + ".html";
}

std::string ReportHtml(const BatchResult& batch, const DrawResult* draw,
                       const std::string& reportPath,
                       const RunProvenance* provenance,
                       const FolderCheck* check) {
  const fs::path reportFolder = ReportFolder(reportPath);
  const Totals totals = CountTotals(batch, draw);

  std::string out =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Pedigree pictures";
  if (!batch.folder.empty()) {
    out += ": ";
    AppendHtml(batch.folder, out);
  }
  out += "</title>\n<style>";
  out += kStyle;
  out += FilterStyle();
  out += kPrintStyle;
  out += "</style>\n</head>\n<body>\n";
  AppendFilterAnchors(out);
  out += "<h1>Pedigree pictures</h1>\n";
  if (!batch.folder.empty()) {
    out += "<p class=\"where\">Case files in ";
    AppendHtml(batch.folder, out);
    if (!batch.scriptPath.empty()) {
      out += "<br>Command script ";
      AppendHtml(batch.scriptPath, out);
    }
    out += "</p>\n";
  }
  if (provenance) AppendProvenance(*provenance, out);
  out += "<table class=\"summary\">\n";
  AppendSummaryRow("Files listed", totals.listed, out, "contents");
  AppendSummaryRow("Converted", totals.converted, out, "show-converted");
  AppendSummaryRow("Rejected", totals.listed - totals.converted, out,
                   "show-rejected");
  if (draw) {
    // Drawn counts what this run drew; a current picture was left alone.
    AppendSummaryRow("Pictures drawn", totals.drawn - totals.unchanged, out,
                     "show-drawn");
    if (totals.unchanged > 0)
      AppendSummaryRow("Pictures unchanged", totals.unchanged, out,
                       "show-unchanged");
    if (totals.drawn < totals.pictures)
      AppendSummaryRow("Pictures not drawn", totals.pictures - totals.drawn,
                       out, "show-missing");
    AppendSummaryRow("Pedigrees refused by the Kestrova package",
                     totals.refused, out, "show-refused");
    if (totals.apart > 0)
      AppendSummaryRow("Pictures with persons drawn apart", totals.apart, out);
    if (totals.leftOut > 0)
      AppendSummaryRow("Pictures with persons left out", totals.leftOut, out);
    if (totals.illegible > 0) {
      AppendSummaryRow("Pictures with labels cut or overlapping",
                       totals.illegible, out);
    }
  } else if (check) {
    for (const PictureState state :
         {PictureState::kCurrent, PictureState::kStale, PictureState::kMissing,
          PictureState::kIncomplete, PictureState::kUnstamped,
          PictureState::kLeftOver}) {
      const std::string what =
          "Pictures " + std::string(PictureStateWord(state));
      const std::size_t count = check->counts[static_cast<int>(state)];
      if (count > 0 || state == PictureState::kCurrent)
        AppendSummaryRow(what.c_str(), count, out);
    }
  } else {
    AppendSummaryRow("Pictures to draw", totals.pictures, out);
  }
  out += "</table>\n";
  AppendFilterNotes(out);
  if (check && !draw) {
    out += check->AllCurrent() ? "<p class=\"run ok\">"
                               : "<p class=\"run problem\">";
    out += "A check of the pictures, nothing drawn: ";
    AppendHtml(FolderCheckSummary(*check), out);
    out += ".";
    if (!check->message.empty()) {
      out += " ";
      AppendHtml(check->message, out);
    }
    out += "</p>\n";
  } else {
    AppendRunState(draw, totals, out);
  }
  // Pictures no case draws any more are named, never deleted.
  const std::vector<LeftOverPicture>* leftOver =
      draw ? &draw->leftOver : nullptr;
  if (check && !draw) leftOver = &check->leftOver;
  if (leftOver && !leftOver->empty()) {
    out +=
        "<section id=\"left-over\">\n<h2>Pictures left over</h2>\n"
        "<p class=\"run problem\">";
    AppendHtml(LeftOverText(*leftOver), out);
    out +=
        ". They are kept: delete those no longer wanted.</p>\n"
        "<ul class=\"left-over\">\n";
    for (const LeftOverPicture& left : *leftOver) {
      ExpectedPicture picture;
      picture.folder = left.folder;
      picture.file = left.file;
      out += "<li><a href=\"";
      out += PictureUrl(picture, reportFolder);
      out += "\">";
      AppendHtml(left.file, out);
      out += "</a> in ";
      AppendHtml(left.folder, out);
      if (!left.casePath.empty()) {
        out += ", beside ";
        AppendHtml(left.casePath, out);
      }
      out += "</li>\n";
    }
    out += "</ul>\n</section>\n";
  }
  for (const std::string& folder : batch.skippedFolders) {
    out += "<p class=\"run problem\">The folder ";
    AppendHtml(folder, out);
    out += " could not be read; its case files are left out.</p>\n";
  }

  AppendContents(batch, draw, out, check);

  CaseContext context;
  context.reportFolder = reportFolder;
  context.embedLeft = kMaxEmbeddedTotal;
  if (provenance) {
    for (const CaseFileDigest& file : provenance->caseFiles)
      context.digests.emplace(file.path, &file);
    context.drawnBy = DrawnBy(*provenance);
  }
  std::size_t pictureIndex = 0;
  std::size_t number = 0;
  for (const CaseOutcome& outcome : batch.cases) {
    if (outcome.listingFile) continue;
    AppendCase(outcome, ++number, draw, pictureIndex, context, out, check);
  }
  if (draw && !draw->rOutput.empty()) {
    // Printed only when something failed: then it says why.
    const bool failed =
        draw->status != DrawStatus::kDone || totals.drawn < totals.pictures;
    out += failed ? "<section class=\"r-output failed\">\n"
                  : "<section class=\"r-output\">\n";
    out +=
        "<details class=\"screen-only\"><summary>R's output</summary>\n<pre>";
    AppendHtml(draw->rOutput, out);
    out += "</pre></details>\n";
    if (failed) {
      out +=
          "<h2 class=\"print-only\">R's output</h2>\n<pre "
          "class=\"print-only\">";
      AppendHtml(draw->rOutput, out);
      out += "</pre>\n";
    }
    out += "</section>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}

bool WriteReport(const std::string& reportPath, const BatchResult& batch,
                 const DrawResult* draw, std::string* error,
                 const RunProvenance* provenance, const FolderCheck* check) {
  std::string reason;
  try {
    const std::string html =
        ReportHtml(batch, draw, reportPath, provenance, check);
    ScriptFile file;
    if (file.Open(reportPath, &reason) && file.Write(html, &reason) &&
        file.Commit(&reason))
      return true;
  } catch (const std::exception& e) {
    reason = e.what();
  }
  if (error) {
    *error = "The report \"" + reportPath + "\" cannot be written: " + reason;
  }
  return false;
}

}  // namespace quillfern
