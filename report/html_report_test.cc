#include "report/html_report.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/base64.h"
#include "batch/test_folder.h"

namespace quillfern {
namespace {

// Sets the three fields the links and texts are made from; the others keep their defaults, so a
// test that needs one sets it afterwards.
ExpectedPicture Picture(const std::string& folder, const std::string& file,
                        const std::string& title) {
  ExpectedPicture picture;
  picture.folder = folder;
  picture.file = file;
  picture.title = title;
  return picture;
}

CaseOutcome Converted(const std::string& path, bool isDvi,
                      std::vector<ExpectedPicture> pictures) {
  CaseOutcome outcome;
  outcome.path = path;
  outcome.converted = true;
  outcome.isDvi = isDvi;
  // One pedigree per picture. This must come before the move on the next line, which leaves
  // "pictures" without its contents.
  outcome.pedigreeCount = pictures.size();
  outcome.pictures = std::move(pictures);
  return outcome;
}

CaseOutcome Rejected(const std::string& path, RejectReason reason, int line) {
  CaseOutcome outcome;
  outcome.path = path;
  outcome.rejection = {reason, line};
  return outcome;
}

// A plain success: not refused, not unchanged and with no further versions. Tests add the special
// cases to the returned value.
PictureOutcome Drawn(const std::string& file) {
  PictureOutcome picture;
  picture.file = file;
  picture.drawn = true;
  return picture;
}

// The part of the report after its style sheet, which holds every text.
std::string Body(const std::string& html) {
  // 9 is the length of the end tag with its line feed, so the rest starts at "</head>". The class
  // names in the style sheet would otherwise be in the way of comparing whole bodies.
  const std::size_t start = html.find("</style>\n");
  return start == std::string::npos ? html : html.substr(start + 9);
}

// The anchors that the summary's counts lead to, at the start of every
// report's body, and what the report says while one is followed.
const std::string kFilterAnchors =
    "<span id=\"show-converted\" class=\"filter\"></span>\n"
    "<span id=\"show-rejected\" class=\"filter\"></span>\n"
    "<span id=\"show-drawn\" class=\"filter\"></span>\n"
    "<span id=\"show-unchanged\" class=\"filter\"></span>\n"
    "<span id=\"show-refused\" class=\"filter\"></span>\n"
    "<span id=\"show-missing\" class=\"filter\"></span>\n";
const std::string kFilterNotes =
    "<p class=\"shown show-converted\">Only the case files that converted "
    "are shown. <a href=\"#contents\">Show everything</a></p>\n"
    "<p class=\"shown show-rejected\">Only the rejected case files are "
    "shown. <a href=\"#contents\">Show everything</a></p>\n"
    "<p class=\"shown show-drawn\">Only the pictures drawn in this run are "
    "shown. <a href=\"#contents\">Show everything</a></p>\n"
    "<p class=\"shown show-unchanged\">Only the pictures that were current, "
    "and so not drawn again, are shown. <a href=\"#contents\">Show "
    "everything</a></p>\n"
    "<p class=\"shown show-refused\">Only the pedigrees that the Kestrova "
    "package refused are shown. <a href=\"#contents\">Show everything</a>"
    "</p>\n"
    "<p class=\"shown show-missing\">Only the pictures that were not drawn "
    "are shown. <a href=\"#contents\">Show everything</a></p>\n";
const std::string kBackToContents =
    "<p class=\"top\"><a href=\"#contents\">Back to the list of case "
    "files</a></p>\n";

// A folder as the tests name it; the report sits in "/lab/run".
const std::string kCases = "/lab/cases";

// The UTF-8 bytes of the two letters beyond ASCII, given as escapes so that the test does not
// depend on the source file's encoding.
const std::string kFolderAeroe = "/lab/\xc3\x86r\xc3\xb8";
// What the name with the bytes 0x01 and 0xff must become. The first is valid UTF-8 but a control
// character, the second is not UTF-8, and both end as U+FFFD. The "&amp;" in the name is text, so
// its "&" is escaped once more.
const std::string kRejectedHeading =
    "<h2>a\xef\xbf\xbd\xef\xbf\xbd&amp;amp;.kvr</h2>";

// Three planned pictures in all, two in the first converted case and one in the second, so a
// drawing run with two outcomes stops just before the last case.
BatchResult SampleBatch() {
  BatchResult batch;
  batch.folder = kCases;
  batch.scriptPath = "/lab/run/Rcommands.R";
  // Includes the listing file's entry, whereas the report counts the cases itself and says 3.
  batch.total = 4;
  batch.converted = 2;
  batch.cases.push_back(Rejected("bad.kvr", RejectReason::kHeaderTooShort, 2));
  batch.cases.push_back(
      Converted("Case A.kvr", false,
                {Picture(kCases + "/Pedigree plots", "Case A - H1- Father.png",
                         "H1- Father"),
                 Picture(kCases + "/Pedigree plots",
                         "Case A - H2- Unrelated.png", "H2- Unrelated")}));
  CaseOutcome listing = Rejected("fileNames.txt", RejectReason::kCannotOpen, 0);
  // Placed between two cases on purpose: a report that counted it would number the last case 4
  // instead of 3 in its links and ids.
  listing.listingFile = true;
  batch.cases.push_back(listing);
  batch.cases.push_back(
      Converted("Archive/Site B.kvr", true,
                {Picture(kCases + "/Archive/Site B - Pedigrees", "Hansen.png",
                         "Hansen")}));
  return batch;
}

// Every listed file in listing order with its status; the listing file's
// own entry is not among them.
TEST(HtmlReportTest, ListsThePicturesToDrawWithoutADrawingRun) {
  // A comparison of the whole body, so the order of the parts is checked too. The number of
  // pictures to draw carries no link, as there is no filter for it, and the rejected case has no
  // list at all.
  EXPECT_EQ(Body(ReportHtml(SampleBatch(), nullptr, "/lab/run/Rcommands.html")),
            "</head>\n<body>\n" + kFilterAnchors +
                "<h1>Pedigree pictures</h1>\n"
                "<p class=\"where\">Case files in /lab/cases<br>"
                "Command script /lab/run/Rcommands.R</p>\n"
                "<table class=\"summary\">\n"
                "<tr><th>Files listed</th><td><a href=\"#contents\">3</a>"
                "</td></tr>\n"
                "<tr><th>Converted</th><td><a href=\"#show-converted\">2</a>"
                "</td></tr>\n"
                "<tr><th>Rejected</th><td><a href=\"#show-rejected\">1</a>"
                "</td></tr>\n"
                "<tr><th>Pictures to draw</th><td>3</td></tr>\n"
                "</table>\n" +
                kFilterNotes +
                "<p class=\"run none\">R was not run. Each case below lists "
                "the pictures that the command script will draw.</p>\n"
                "<nav class=\"contents\" id=\"contents\">\n"
                "<h2>Case files</h2>\n<table>\n"
                "<tr class=\"rejected\"><td><a href=\"#case-1\">bad.kvr</a>"
                "</td><td>Rejected</td><td>header line shorter than 9 "
                "characters (line 2)</td></tr>\n"
                "<tr class=\"converted\"><td><a href=\"#case-2\">Case A.kvr"
                "</a></td><td>Converted</td><td>2 pictures to draw</td></tr>\n"
                "<tr class=\"converted\"><td><a href=\"#case-3\">Archive/Site "
                "B.kvr</a></td><td>Converted</td><td>1 picture to draw</td>"
                "</tr>\n"
                "</table>\n</nav>\n"
                "<section id=\"case-1\" class=\"rejected\">\n"
                "<h2>bad.kvr</h2>\n"
                "<p class=\"status\">Rejected: header line shorter than 9 "
                "characters (line 2).</p>\n" +
                kBackToContents +
                "</section>\n"
                "<section id=\"case-2\" class=\"converted\">\n"
                "<h2>Case A.kvr</h2>\n"
                "<p class=\"status\">Converted: ordinary case, 2 pedigrees."
                "</p>\n"
                "<ul class=\"planned\">\n"
                "<li>Case A - H1- Father.png</li>\n"
                "<li>Case A - H2- Unrelated.png</li>\n"
                "</ul>\n" +
                kBackToContents +
                "</section>\n"
                "<section id=\"case-3\" class=\"converted\">\n"
                "<h2>Archive/Site B.kvr</h2>\n"
                "<p class=\"status\">Converted: DVI case, 1 family.</p>\n"
                "<ul class=\"planned\">\n"
                "<li>Hansen.png</li>\n"
                "</ul>\n" +
                kBackToContents +
                "</section>\n"
                "</body>\n</html>\n");
}

// Thumbnails link to the pictures relative to the report's folder; a
// refused pedigree shows R's reason and how it was drawn; a picture that R
// did not reach says so. The contents and the summary's links lead to each
// kind of picture; a cancel is said once.
TEST(HtmlReportTest, ShowsThumbnailsRefusalsAndRsOutputAfterADrawingRun) {
  DrawResult draw;
  draw.status = DrawStatus::kCancelled;
  draw.message = "Cancelled.";
  draw.pictures.push_back(Drawn("Case A - H1- Father.png"));
  PictureOutcome refused = Drawn("Case A - H2- Unrelated.png");
  refused.refused = true;
  refused.personsOnly = true;
  refused.reason = "Cannot plot a pedigree without any relations.";
  draw.pictures.push_back(refused);
  draw.rOutput =
      "Kestrova refused the pedigree of \"Case A - H2- "
      "Unrelated.png\": Cannot plot a pedigree without any "
      "relations.\n";

  EXPECT_EQ(
      Body(ReportHtml(SampleBatch(), &draw, "/lab/run/Rcommands.html")),
      "</head>\n<body>\n" + kFilterAnchors +
          "<h1>Pedigree pictures</h1>\n"
          "<p class=\"where\">Case files in /lab/cases<br>"
          "Command script /lab/run/Rcommands.R</p>\n"
          "<table class=\"summary\">\n"
          "<tr><th>Files listed</th><td><a href=\"#contents\">3</a></td></tr>\n"
          "<tr><th>Converted</th><td><a href=\"#show-converted\">2</a></td>"
          "</tr>\n"
          "<tr><th>Rejected</th><td><a "
          "href=\"#show-rejected\">1</a></td></tr>\n"
          "<tr><th>Pictures drawn</th><td><a href=\"#show-drawn\">2</a></td>"
          "</tr>\n"
          "<tr><th>Pictures not drawn</th><td><a href=\"#show-missing\">1</a>"
          "</td></tr>\n"
          "<tr><th>Pedigrees refused by the Kestrova package</th><td><a "
          "href=\"#show-refused\">1"
          "</a></td></tr>\n"
          "</table>\n" +
          kFilterNotes +
          "<p class=\"run problem\">The drawing run was cancelled: 2 of 3 "
          "pictures drawn.</p>\n"
          "<nav class=\"contents\" id=\"contents\">\n"
          "<h2>Case files</h2>\n<table>\n"
          "<tr class=\"rejected\"><td><a href=\"#case-1\">bad.kvr</a></td>"
          "<td>Rejected</td><td>header line shorter than 9 characters (line 2)"
          "</td></tr>\n"
          "<tr class=\"converted has-drawn has-refused\"><td><a "
          "href=\"#case-2\">Case A.kvr</a></td><td>Converted</td><td>2 "
          "pictures: 2 drawn (1 of them refused)</td></tr>\n"
          "<tr class=\"converted has-missing\"><td><a href=\"#case-3\">"
          "Archive/Site B.kvr</a></td><td>Converted</td><td>1 picture: 1 not "
          "drawn</td></tr>\n"
          "</table>\n</nav>\n"
          "<section id=\"case-1\" class=\"rejected\">\n"
          "<h2>bad.kvr</h2>\n"
          "<p class=\"status\">Rejected: header line shorter than 9 characters "
          "(line 2).</p>\n" +
          kBackToContents +
          "</section>\n"
          "<section id=\"case-2\" class=\"converted has-drawn has-refused\">\n"
          "<h2>Case A.kvr</h2>\n"
          "<p class=\"status\">Converted: ordinary case, 2 pedigrees.</p>\n"
          "<ul class=\"pictures\">\n"
          "<li id=\"picture-1\" class=\"is-drawn\"><a "
          "href=\"../cases/Pedigree%20plots/Case%20A%20-%20H1-%20Father"
          ".png\"><img src=\"../cases/Pedigree%20plots/Case%20A%20-%20H1-%20"
          "Father.png\" alt=\"H1- Father\" width=\"250\" height=\"225\"></a>"
          "<p class=\"name\">Case A - H1- Father.png</p>\n"
          "<p class=\"print-only of-case\">Case A.kvr</p>\n"
          "</li>\n"
          "<li id=\"picture-2\" class=\"is-drawn is-refused\"><a "
          "href=\"../cases/Pedigree%20plots/"
          "Case%20A%20-%20H2-%20"
          "Unrelated.png\"><img src=\"../cases/Pedigree%20plots/Case%20A%20-%20"
          "H2-%20Unrelated.png\" alt=\"H2- Unrelated\" width=\"250\" "
          "height=\"225\"></a><p class=\"name\">Case A - H2- "
          "Unrelated.png</p>\n"
          "<p class=\"print-only of-case\">Case A.kvr</p>\n"
          "<p class=\"refused\">The Kestrova package refused this pedigree: "
          "Cannot plot a pedigree without any relations. It was drawn instead "
          "as "
          "its persons, without links.</p>\n"
          "</li>\n"
          "</ul>\n" +
          kBackToContents +
          "</section>\n"
          "<section id=\"case-3\" class=\"converted has-missing\">\n"
          "<h2>Archive/Site B.kvr</h2>\n"
          "<p class=\"status\">Converted: DVI case, 1 family.</p>\n"
          "<ul class=\"pictures\">\n"
          "<li id=\"picture-3\" class=\"is-missing\"><p "
          "class=\"name\">Hansen.png</p>\n"
          "<p class=\"print-only of-case\">Archive/Site B.kvr</p>\n"
          "<p class=\"missing\">Not drawn.</p>\n"
          "</li>\n"
          "</ul>\n" +
          kBackToContents +
          "</section>\n"
          // A run that failed prints R's output, which says why.
          "<section class=\"r-output failed\">\n"
          "<details class=\"screen-only\"><summary>R's output</summary>\n"
          "<pre>Kestrova refused the pedigree of &quot;Case A - H2- "
          "Unrelated.png&quot;: Cannot plot a pedigree without any relations.\n"
          "</pre></details>\n"
          "<h2 class=\"print-only\">R's output</h2>\n"
          "<pre class=\"print-only\">Kestrova refused the pedigree of "
          "&quot;Case "
          "A - H2- Unrelated.png&quot;: Cannot plot a pedigree without any "
          "relations.\n</pre>\n"
          "</section>\n"
          "</body>\n</html>\n");
}

// Under each picture, who the package did not draw and whom it added; a
// family whose links disagree on its missing person says so, drawn or not.
TEST(HtmlReportTest, EachPictureGivesItsAccount) {
  BatchResult batch = SampleBatch();
  batch.cases.back().pictures[0].missingPersonLinksDisagree = true;
  const std::string note =
      "<p class=\"note\">The links name the missing person both a father "
      "and a mother, so the missing person is drawn as a woman, as the case "
      "file reads.</p>\n";
  EXPECT_NE(Body(ReportHtml(batch, nullptr, ""))
                .find("<li>Hansen.png" + note + "</li>\n"),
            std::string::npos);

  DrawResult draw;
  draw.pictures.push_back(Drawn("Case A - H1- Father.png"));
  draw.pictures.back().leftOut = {"Alleged <father>"};
  draw.pictures.push_back(Drawn("Case A - H2- Unrelated.png"));
  PictureOutcome hansen = Drawn("Hansen.png");
  hansen.drawnApart = {"Other", "Missing person"};
  hansen.placeholders = {{"added 1", true, "Daughter"},
                         {"added 2", false, "Son"}};
  draw.pictures.push_back(hansen);
  const std::string html = Body(ReportHtml(batch, &draw, ""));
  for (const std::string& part : std::vector<std::string>{
           "<tr><th>Pictures with persons drawn apart</th><td>1</td></tr>\n"
           "<tr><th>Pictures with persons left out</th><td>1</td></tr>\n",
           "<p class=\"name\">Case A - H1- Father.png</p>\n"
           "<p class=\"print-only of-case\">Case A.kvr</p>\n"
           "<p class=\"apart\">Left out of the picture: Alleged "
           "&lt;father&gt; (no parent or child in this pedigree)</p>\n"
           "</li>\n",
           "<p class=\"name\">Case A - H2- Unrelated.png</p>\n"
           "<p class=\"print-only of-case\">Case A.kvr</p>\n"
           "</li>\n",
           "<p class=\"name\">Hansen.png</p>\n"
           "<p class=\"print-only of-case\">Archive/Site B.kvr</p>\n" +
               note +
               "<p class=\"apart\">Drawn apart: Other, Missing person (no "
               "parent or child in this pedigree)</p>\n"
               "<p class=\"added\">Added by the package: added 1 "
               "(placeholder father of Daughter), added 2 (placeholder "
               "mother of Son)</p>\n</li>\n"}) {
    EXPECT_NE(html.find(part), std::string::npos) << part << "\nin\n" << html;
  }
}

// A picture's print and vector versions are linked beside it, and what
// the legibility check found is said and counted, and said in the banner
// with a link to each such picture: the banner is then no longer the
// one of a run without problems.
TEST(HtmlReportTest, EachPictureLinksItsVersionsAndSaysWhatIsHardToRead) {
  const BatchResult batch = SampleBatch();
  DrawResult draw;
  draw.pictures.push_back(Drawn("Case A - H1- Father.png"));
  draw.pictures.back().print = true;
  draw.pictures.back().dpi = 300;
  draw.pictures.back().cutLabels = 0;
  draw.pictures.back().overlappingLabels = 0;
  draw.pictures.push_back(Drawn("Case A - H2- Unrelated.png"));
  draw.pictures.back().vectorFile =
      kCases + "/Pedigree plots/Case A - H2- Unrelated.svg";
  draw.pictures.back().cutLabels = 1;
  draw.pictures.back().overlappingLabels = 2;
  draw.pictures.back().illegible = {"Per <Aas>", "Kari"};
  PictureOutcome hansen = Drawn("Hansen.png");
  hansen.print = true;
  hansen.dpi = 212;
  hansen.overlappingLabels = 3;
  hansen.cutLabels = 0;
  draw.pictures.push_back(hansen);

  const std::string html = Body(ReportHtml(batch, &draw, kCases + "/r.html"));
  for (const std::string& part : std::vector<std::string>{
           "<tr><th>Pictures with labels cut or overlapping</th><td>2</td>"
           "</tr>\n",
           "<p class=\"run problem\">R ran the command script to its end: 3 of "
           "3 pictures drawn. 2 pictures have labels cut or overlapping: "
           "<a href=\"#picture-2\">Case A - H2- Unrelated.png</a>, "
           "<a href=\"#picture-3\">Hansen.png</a>.</p>\n",
           "<li id=\"picture-2\" class=\"is-drawn\">",
           "<li id=\"picture-3\" class=\"is-drawn\">",
           "<p class=\"name\">Case A - H1- Father.png</p>\n"
           "<p class=\"print-only of-case\">Case A.kvr</p>\n"
           "<p class=\"versions\"><a href=\"Pedigree%20plots/"
           "Case%20A%20-%20H1-%20Father.png\">Print (300 dpi)</a></p>\n"
           "</li>\n",
           "<p class=\"name\">Case A - H2- Unrelated.png</p>\n"
           "<p class=\"print-only of-case\">Case A.kvr</p>\n"
           "<p class=\"versions\"><a href=\"Pedigree%20plots/"
           "Case%20A%20-%20H2-%20Unrelated.svg\">Vector (SVG)</a></p>\n"
           "<p class=\"illegible\">Labels hard to read: 1 cut by the edge, 2 "
           "overlapping: Per &lt;Aas&gt;, Kari</p>\n</li>\n",
           "<p class=\"versions\"><a href=\"Archive/Site%20B%20-%20Pedigrees/"
           "Hansen.png\">Print (212 dpi)</a></p>\n"
           "<p class=\"illegible\">Labels hard to read: 3 overlapping</p>\n"}) {
    EXPECT_NE(html.find(part), std::string::npos) << part << "\nin\n" << html;
  }
}

// The links of each picture, in report order (not those within the
// report).
std::vector<std::string> Links(const std::string& html) {
  // Looks for anchors only; the "src" of an image is not matched, so a thumbnail gives one link
  // and not two.
  std::vector<std::string> links;
  const std::string start = "<a href=\"";
  for (std::size_t at = html.find(start); at != std::string::npos;
       at = html.find(start, at + 1)) {
    const std::size_t begin = at + start.size();
    // A link within the report, such as one to the contents or to a filter.
    if (html[begin] == '#') continue;
    links.push_back(html.substr(begin, html.find('"', begin) - begin));
  }
  return links;
}

// Names may hold blanks, "#", "%", "?", ":" and letters beyond ASCII; each
// link names the picture's file relative to the report's folder and
// nothing else (no fragment, no query, no scheme).
TEST(HtmlReportTest, LinksArePercentEncodedAndRelativeToTheReport) {
  struct Case {
    std::string folder;
    std::string file;
    std::string report;
    std::string link;
  };
  // Each row gives a picture's folder and file, the report's path and the one link expected. The
  // last two rows cover a report in an unrelated folder, where the link climbs two levels first,
  // and a folder with "." and ".." in it, which has to be resolved before the link is made.
  const std::vector<Case> table = {
      {"/lab/cases/Pedigree plots", "Case 100% #1 ?.png",
       "/lab/cases/report.html",
       "Pedigree%20plots/Case%20100%25%20%231%20%3F.png"},
      {kFolderAeroe + "/Pedigree plots", "H1.png", "/lab/r.html",
       "%C3%86r%C3%B8/Pedigree%20plots/H1.png"},
      {"/lab/a+b/Pedigree plots", "a+b&c;d.png", "/lab/a+b/r.html",
       "Pedigree%20plots/a%2Bb%26c%3Bd.png"},
#ifndef _WIN32  // a colon is no part of a Windows file name
      {"/lab/x:y", "p.png", "/lab/r.html", "x%3Ay/p.png"},
#endif
      {"/lab/p", "x.png", "/other/deep/r.html", "../../lab/p/x.png"},
      {"/lab/./p/../q", "x.png", "/lab/q/r.html", "x.png"},
  };
  // A batch of one case with one picture, so the list of links must have exactly one entry; an
  // additional or split link fails the comparison as well.
  for (const Case& c : table) {
    BatchResult batch;
    batch.cases.push_back(
        Converted("a.kvr", false, {Picture(c.folder, c.file, "t")}));
    DrawResult draw;
    draw.pictures.push_back(Drawn(c.file));
    EXPECT_EQ(Links(ReportHtml(batch, &draw, c.report)),
              std::vector<std::string>{c.link})
        << c.folder << " | " << c.file << " | " << c.report;
  }
}

// Names from case files and R's words are shown as text: no element, no
// attribute and no script can come from them, and bytes that are not
// UTF-8 or not allowed in HTML are shown as U+FFFD.
TEST(HtmlReportTest, HostileNamesAreShownAsText) {
  BatchResult batch;
  batch.folder = "/lab/<b>cases";
  batch.cases.push_back(
      Converted("<script>alert(1)</script>.kvr", false,
                {Picture("/lab/p", "\"><img src=x onerror=alert(1)>.png",
                         "<script>alert(2)</script>'")}));
  batch.cases.push_back(
      Rejected("a\x01\xff&amp;.kvr", RejectReason::kBadNumber, 7));
  DrawResult draw;
  PictureOutcome picture = Drawn("\"><img src=x onerror=alert(1)>.png");
  picture.refused = true;
  // The reason and R's output start with the end tag of the element they are put in, to check that
  // they cannot close it.
  picture.reason = "</p><script>alert(3)</script>";
  draw.pictures.push_back(picture);
  draw.rOutput = "</pre><script>alert(4)</script>";

  const std::string html = ReportHtml(batch, &draw, "/lab/r.html");

  // Searched in the whole report, style and title included, since the folder's name is used in the
  // title too.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<img src=x"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  // The same names must still be readable, so each is looked for in its escaped form. The link
  // uses percent-encoding and the texts use entities: the quote is "%22" in one and "&quot;" in
  // the other.
  for (const std::string& text : {
           std::string("Case files in /lab/&lt;b&gt;cases"),
           std::string("<h2>&lt;script&gt;alert(1)&lt;/script&gt;.kvr</h2>"),
           std::string("<a href=\"p/%22%3E%3Cimg%20src%3Dx%20onerror%3D"
                       "alert%281%29%3E.png\">"),
           std::string("alt=\"&lt;script&gt;alert(2)&lt;/script&gt;&#39;\""),
           std::string("<p class=\"name\">&quot;&gt;&lt;img src=x "
                       "onerror=alert(1)&gt;.png</p>"),
           std::string("refused this pedigree: &lt;/p&gt;&lt;script&gt;"
                       "alert(3)&lt;/script&gt; It was"),
           std::string("<pre>&lt;/pre&gt;&lt;script&gt;alert(4)&lt;/script"
                       "&gt;</pre>"),
           kRejectedHeading,
       }) {
    EXPECT_NE(html.find(text), std::string::npos) << text;
  }
}

// A run in which every picture was current says so once, and counts
// nothing as drawn.
// Each row of the summary counts what it names: a run whose counts differ
// from row to row, so that a row that counts another row's pictures (or
// the persons rather than the pictures) shows.
TEST(HtmlReportTest, EachSummaryRowCountsWhatItNames) {
  BatchResult batch;
  batch.folder = kCases;
  batch.scriptPath = "/lab/run/Rcommands.R";
  for (int i = 0; i < 2; ++i) {
    batch.cases.push_back(Rejected("bad " + std::to_string(i) + ".kvr",
                                   RejectReason::kHeaderTooShort, 2));
  }
  DrawResult draw;
  draw.status = DrawStatus::kRFailed;
  draw.message = "2 of 15 pictures were not drawn.";
  int n = 0;
  for (int c = 0; c < 5; ++c) {
    std::vector<ExpectedPicture> pictures;
    for (int p = 0; p < 3; ++p, ++n) {
      const std::string file = "P" + std::to_string(n) + ".png";
      pictures.push_back(Picture(kCases + "/Pedigree plots", file, file));
      // Pictures 0-10 drawn, 0-2 of them current; 11-14 not drawn.
      PictureOutcome picture = Drawn(file);
      picture.drawn = n < 11;
      picture.unchanged = n < 3;
      picture.refused = n >= 3 && n < 9;              // 6
      if (n < 9) picture.drawnApart = {"A", "B"};     // 9, 18 persons
      if (n >= 5) picture.leftOut = {"C", "D", "E"};  // 10, 30 persons
      if (n >= 4) picture.cutLabels = 2;              // 11
      if (n == 14) picture.overlappingLabels = 1;
      draw.pictures.push_back(picture);
    }
    batch.cases.push_back(
        Converted("Case " + std::to_string(c) + ".kvr", false, pictures));
  }
  batch.total = batch.cases.size();
  batch.converted = 5;

  const auto rows = [](const std::string& html) {
    std::vector<std::pair<std::string, std::string>> found;
    const std::string table = html.substr(
        html.find("<table class=\"summary\">"),
        html.find("</table>", html.find("<table class=\"summary\">")) -
            html.find("<table class=\"summary\">"));
    for (std::size_t at = table.find("<tr><th>"); at != std::string::npos;
         at = table.find("<tr><th>", at + 1)) {
      const std::size_t nameEnd = table.find("</th>", at);
      const std::string name = table.substr(at + 8, nameEnd - at - 8);
      std::string count;
      for (std::size_t i = nameEnd; table.compare(i, 5, "</tr>") != 0; ++i) {
        if (table[i] == '<')
          i = table.find('>', i);
        else if (std::isdigit(static_cast<unsigned char>(table[i])))
          count += table[i];
      }
      found.emplace_back(name, count);
    }
    return found;
  };
  using Rows = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(rows(ReportHtml(batch, &draw, "/lab/run/Rcommands.html")),
            (Rows{{"Files listed", "7"},
                  {"Converted", "5"},
                  {"Rejected", "2"},
                  {"Pictures drawn", "8"},
                  {"Pictures unchanged", "3"},
                  {"Pictures not drawn", "4"},
                  {"Pedigrees refused by the Kestrova package", "6"},
                  {"Pictures with persons drawn apart", "9"},
                  {"Pictures with persons left out", "10"},
                  {"Pictures with labels cut or overlapping", "11"}}));
  EXPECT_EQ(rows(ReportHtml(batch, nullptr, "/lab/run/Rcommands.html")),
            (Rows{{"Files listed", "7"},
                  {"Converted", "5"},
                  {"Rejected", "2"},
                  {"Pictures to draw", "15"}}));
}

// A run in which every picture was current says so once, and counts
// nothing as drawn.
TEST(HtmlReportTest, AllCurrentPicturesAreNotCountedAsDrawn) {
  // The status keeps its default, which has to count as a finished run: the expected state is "run
  // ok".
  DrawResult draw;
  for (const char* file : {"Case A - H1- Father.png",
                           "Case A - H2- Unrelated.png", "Hansen.png"}) {
    PictureOutcome picture = Drawn(file);
    // "drawn" stays set too: an unchanged picture exists, and the report subtracts it from those
    // drawn. Here 3 less 3 leaves 0, which is shown without a link.
    picture.unchanged = true;
    draw.pictures.push_back(picture);
  }
  const std::string html = ReportHtml(SampleBatch(), &draw, "");
  // The first fragment spans three rows to show that no row for pictures not drawn comes between
  // them.
  for (const char* part :
       {"<tr><th>Pictures drawn</th><td>0</td></tr>\n"
        "<tr><th>Pictures unchanged</th><td><a href=\"#show-unchanged\">3</a>"
        "</td></tr>\n"
        "<tr><th>Pedigrees refused by the Kestrova package</th><td>0</td></tr>\n",
        "<p class=\"run ok\">All 3 pictures are current; none needed "
        "drawing.</p>\n",
        "<td>Converted</td><td>2 pictures: 2 unchanged</td>",
        "<section id=\"case-3\" class=\"converted has-unchanged\">"}) {
    EXPECT_NE(html.find(part), std::string::npos) << part;
  }
}

// Every link within the report leads to an element of it, and each kind of
// count has its rule that narrows the report to it; printed, the report
// shows every case on a page of its own and no navigation.
TEST(HtmlReportTest, LinksWithinTheReportLeadSomewhere) {
  DrawResult draw;
  draw.status = DrawStatus::kRFailed;
  draw.pictures.push_back(Drawn("Case A - H1- Father.png"));
  draw.pictures.back().unchanged = true;
  draw.pictures.push_back(Drawn("Case A - H2- Unrelated.png"));
  draw.pictures.back().refused = true;
  for (const DrawResult* run : {static_cast<const DrawResult*>(nullptr),
                                static_cast<const DrawResult*>(&draw)}) {
    const std::string html = ReportHtml(SampleBatch(), run, "");
    std::vector<std::string> targets;
    const std::string start = "<a href=\"#";
    for (std::size_t at = html.find(start); at != std::string::npos;
         at = html.find(start, at + 1)) {
      const std::size_t begin = at + start.size();
      targets.push_back(html.substr(begin, html.find('"', begin) - begin));
    }
    ASSERT_FALSE(targets.empty());
    for (const std::string& target : targets) {
      EXPECT_NE(html.find("id=\"" + target + "\""), std::string::npos)
          << target;
      if (target.rfind("show-", 0) != 0) continue;
      EXPECT_NE(html.find("#" + target + ":target~section:not("),
                std::string::npos)
          << target;
      EXPECT_NE(html.find("<p class=\"shown " + target + "\">"),
                std::string::npos)
          << target;
    }
    for (const char* rule :
         {"#show-rejected:target~section:not(.rejected),"
          "#show-rejected:target~nav.contents tr:not(.rejected)"
          "{display:none}",
          "#show-refused:target~section li:not(.is-refused){display:none}",
          "@media print{",
          "nav.contents,.shown,.top,.screen-only{display:none!important}",
          "section.r-output{display:none!important}",
          "ul.pictures li{display:block!important;width:auto;break-inside:"
          "avoid;",
          "section{display:block!important;break-before:page;"}) {
      EXPECT_NE(html.find(rule), std::string::npos) << rule;
    }
  }
}

// The report carries its thumbnails, so that a copy shows them: each
// picture's PNG as a data: address, its link still to the file. What is no
// PNG, or too large for a thumbnail, stays a link. Each case's section
// opens with its file's size and SHA-256, and printed, with what drew it.
TEST(HtmlReportTest, CarriesItsThumbnailsAndEachCaseItsDigest) {
  TestFolder cases;
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR and more";
  cases.Write("Pedigree plots/Case A - H1- Father.png", png);
  cases.Write("Pedigree plots/Case A - H2- Unrelated.png", "not a PNG");
  cases.Write("Site B - Pedigrees/Hansen.png",
              std::string("\x89PNG\r\n\x1a\n", 8) + std::string(1 << 20, 'x'));
  BatchResult batch;
  batch.folder = cases.str();
  batch.total = 2;
  batch.converted = 2;
  const std::string plots = cases.str() + "/Pedigree plots";
  batch.cases.push_back(Converted(
      "Case A.kvr", false,
      {Picture(plots, "Case A - H1- Father.png", "H1- Father"),
       Picture(plots, "Case A - H2- Unrelated.png", "H2- Unrelated")}));
  batch.cases.push_back(Converted(
      "Site B.kvr", true,
      {Picture(cases.str() + "/Site B - Pedigrees", "Hansen.png", "Hansen")}));
  DrawResult draw;
  for (const char* file :
       {"Case A - H1- Father.png", "Case A - H2- Unrelated.png", "Hansen.png"})
    draw.pictures.push_back(Drawn(file));
  RunProvenance provenance;
  provenance.quillfernVersion = "1.1.0";
  provenance.rState = "started";
  provenance.rVersion = "4.2.2";
  provenance.packageVersions = {{"Kestrova", "1.0.3"}};
  provenance.operatingSystem = "Linux";
  provenance.ended = "2027-01-05T03:04:05Z";
  provenance.caseFiles = {{"Case A.kvr", true, 504, std::string(64, 'a')},
                          {"Site B.kvr", false, 0, ""}};

  const std::string html = Body(
      ReportHtml(batch, &draw, cases.str() + "/Rcommands.html", &provenance));

  std::string embedded = "data:image/png;base64,";
  AppendBase64(png, embedded);
  for (const std::string& part : std::vector<std::string>{
           "<a href=\"Pedigree%20plots/Case%20A%20-%20H1-%20Father.png\"><img "
           "src=\"" +
               embedded + "\"",
           "<a "
           "href=\"Pedigree%20plots/Case%20A%20-%20H2-%20Unrelated.png\"><img "
           "src=\"Pedigree%20plots/Case%20A%20-%20H2-%20Unrelated.png\"",
           "<a href=\"Site%20B%20-%20Pedigrees/Hansen.png\"><img "
           "src=\"Site%20B%20-%20Pedigrees/Hansen.png\"",
           "<h2>Case A.kvr</h2>\n<p class=\"source\">504 bytes, SHA-256 "
           "<span class=\"digest\">" +
               std::string(64, 'a') +
               "</span></p>\n"
               "<p class=\"print-only drawn-by\">Drawn by Quillfern 1.1.0, R "
               "4.2.2, "
               "Kestrova 1.0.3 on Linux, 2027-01-05T03:04:05Z</p>\n",
           "<h2>Site B.kvr</h2>\n<p class=\"source\">The file could not be "
           "read to be digested.</p>\n",
       }) {
    EXPECT_NE(html.find(part), std::string::npos) << part;
  }
}

TEST(HtmlReportTest, WriteReportReplacesTheFileWhole) {
  TestFolder folder;
  const std::string path = (folder.path() / "Rcommands.html").string();
  // An older file with other text, so that the write below has something to replace.
  folder.Write("Rcommands.html", "an older report");
  std::string error;

  ASSERT_TRUE(WriteReport(path, SampleBatch(), nullptr, &error)) << error;
  // Compares with a fresh report for the same path, byte for byte, so nothing of the older text
  // may remain at the end.
  EXPECT_EQ(ReadBytes(path), ReportHtml(SampleBatch(), nullptr, path));
  // Exactly one entry in the folder: no temporary file is left beside the report.
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

  // The folder "missing" does not exist, so the report cannot be created there.
  const std::string nowhere = (folder.path() / "missing" / "r.html").string();
  EXPECT_FALSE(WriteReport(nowhere, SampleBatch(), nullptr, &error));
  // Only the beginning is compared, because the reason after the colon can differ between systems.
  EXPECT_EQ(
      error.rfind("The report \"" + nowhere + "\" cannot be written: ", 0), 0u)
      << error;
}

}  // namespace
}  // namespace quillfern
