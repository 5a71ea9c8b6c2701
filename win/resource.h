// Identifiers of the resources in quillfern.rc, shared with the code that
// loads them. Plain macros: the resource compiler reads this file too.
#ifndef QUILLFERN_WIN_RESOURCE_H_
#define QUILLFERN_WIN_RESOURCE_H_

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_QUILLFERN_DIALOG 102
#define IDD_DRAW_PROGRESS 103
#define IDR_MAINFRAME 128
#define IDR_MAIN_MENU 129

#define IDC_CREATE_FILE 1001
#define IDC_CLOSE 1002
#define IDC_FOLDER_PATH 1003
#define IDC_BROWSE 1004
#define IDC_INCLUDE_SUBDIRECTORIES 1005
#define IDC_KEEP_GOING 1006
#define IDC_DRAW_PICTURES 1007
#define IDC_STATUS_LINE 1008
#define IDC_OPEN_REPORT 1009
// The progress window's controls; its Cancel button is IDCANCEL.
#define IDC_PROGRESS_COUNT 1010
#define IDC_PROGRESS_PICTURE 1011
#define IDC_PROGRESS_BAR 1012
#define IDC_DRAW_ALL_AGAIN 1013
#define IDC_OPEN_PICTURES_FOLDER 1014
#define IDC_PROGRESS_CASE 1015
#define IDC_PICTURE_QUALITY 1016

// The command of the About entry, in the system menu and in the Help
// menu. System commands of the window itself start at 0xF000 and their low
// four bits are the system's.
#define IDM_ABOUTBOX 0x0010

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#endif  // QUILLFERN_WIN_RESOURCE_H_
