// The texts of the dialogs' controls and windows, the same in both
// toolkits. "&" marks the letter that, with Alt, reaches the control; no
// two controls of the main dialog share one.
#ifndef QUILLFERN_DIALOG_CONTROL_TEXTS_H_
#define QUILLFERN_DIALOG_CONTROL_TEXTS_H_

#include <cstddef>
#include <string_view>

namespace quillfern {

inline constexpr std::string_view kFolderLabelText = "&Folder path";
inline constexpr std::string_view kBrowseText = "&Browse...";
inline constexpr std::string_view kIncludeSubdirectoriesText =
    "&Include subdirectories";
inline constexpr std::string_view kKeepGoingText =
    "&Keep going when R cannot draw a pedigree";
inline constexpr std::string_view kCreateFileText = "&Create file";
inline constexpr std::string_view kDrawPicturesText = "&Draw pictures";
inline constexpr std::string_view kDrawAllAgainText = "Draw &all again";
inline constexpr std::string_view kCloseText = "C&lose";
inline constexpr std::string_view kOpenReportText = "Open &report";
inline constexpr std::string_view kOpenPicturesFolderText =
    "Open &pictures folder";

// The menu bar's one menu, and its entry that shows the about box (also
// at the end of the window's system menu, where it has one).
inline constexpr std::string_view kHelpMenuText = "&Help";
inline constexpr std::string_view kAboutEntryText = "&About Quillfern...";

// Every text of the main dialog that carries a letter, in reading order.
inline constexpr std::string_view kMainDialogTexts[] = {
    kFolderLabelText,        kBrowseText,     kIncludeSubdirectoriesText,
    kKeepGoingText,          kCreateFileText, kDrawPicturesText,
    kDrawAllAgainText,       kCloseText,      kOpenReportText,
    kOpenPicturesFolderText, kHelpMenuText};

// Window titles: the window's own name and the application's, as a Linux
// desktop shows every window of a program.
inline constexpr std::string_view kProgressWindowTitle =
    "Drawing pictures \xe2\x80\x94 Quillfern";
inline constexpr std::string_view kSavePromptTitle =
    "Save As \xe2\x80\x94 Quillfern";

// The letter that "&" marks in "text", in lower case; 0 for none.
constexpr char MnemonicOf(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    const char c = text[i + 1];
    if (c == '&') {
      ++i;
      continue;
    }
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return 0;
}

}  // namespace quillfern

#endif  // QUILLFERN_DIALOG_CONTROL_TEXTS_H_
