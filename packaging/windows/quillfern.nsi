; The Windows setup program: quillfern.exe, quillfern-cli.exe and the README
; under Program Files, a Start-menu shortcut, an uninstaller in Apps &
; features and, on request, the programs' folder on the user's PATH.
;
; win/CMakeLists.txt runs makensis with these defines:
;   VERSION   the project's version, x.y.z
;   OUTFILE   the setup program to write
;   GUI_EXE, CLI_EXE, README, ICON   the files to take in
;   LICENSE   the licence, shown on a page of its own
;
; Command line, besides NSIS's own /S (silent) and /D=FOLDER (the folder of
; a first installation; NSIS wants it last and unquoted):
;   /PATH     add the folder to the user's PATH
;   /NOPATH   do not, and take it out again where setup had put it there
; Without either, the choice of the installation upgraded stands (off at a
; first installation).
; The uninstaller takes /S as well.

Unicode true
; The programs are 64-bit only. A 64-bit setup program sees the 64-bit
; registry and Program Files as they are, without redirection.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!addincludedir "${__FILEDIR__}"
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include user_path.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfern"
; Per user: the PATH entry this setup added, to be taken out again.
!define USER_KEY "Software\Quillfern"

Name "Quillfern"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Quillfern"
BrandingText "Quillfern ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 ProductName "Quillfern"
VIAddVersionKey /LANG=1033 ProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 CompanyName "Quillfern"
VIAddVersionKey /LANG=1033 FileDescription "Quillfern ${VERSION} Setup"
VIAddVersionKey /LANG=1033 FileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 LegalCopyright "Copyright (c) 2026 The Quillfern developers. MIT License"

; 1 when an installation is there already: it is replaced in its folder.
Var Upgrade

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipDirectoryOnUpgrade
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; No "Run Quillfern" box: the program would run with the setup program's
; administrator rights.
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

!insertmacro USER_PATH_FUNCTIONS ""
!insertmacro USER_PATH_FUNCTIONS "un."

Section "Quillfern" SectionProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=quillfern.exe" "${GUI_EXE}"
  File "/oname=quillfern-cli.exe" "${CLI_EXE}"
  File "/oname=README.txt" "${README}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\Quillfern.lnk" "$INSTDIR\quillfern.exe" "" \
    "$INSTDIR\quillfern.exe" 0 SW_SHOWNORMAL "" \
    "Turns a folder of case files into one R script"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quillfern"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quillfern"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillfern.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" \
    "$\"$INSTDIR\uninstall.exe$\""
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" \
    "$\"$INSTDIR\uninstall.exe$\" /S"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${SectionProgram} $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Add quillfern-cli.exe to my PATH" SectionPath
  StrCpy $UserPathFolder "$INSTDIR"
  Call UserPathAdd
  ${If} $UserPathAdded == 1
    WriteRegStr HKCU "${USER_KEY}" "PathEntry" "$INSTDIR"
  ${EndIf}
SectionEnd

; An upgrade with the PATH box cleared takes out the entry setup had added.
Section "-Leave PATH"
  ${IfNot} ${SectionIsSelected} ${SectionPath}
    ReadRegStr $UserPathFolder HKCU "${USER_KEY}" "PathEntry"
    ${If} $UserPathFolder != ""
      Call UserPathRemove
      DeleteRegKey HKCU "${USER_KEY}"
    ${EndIf}
  ${EndIf}
SectionEnd

Function .onInit
  ; An installed Quillfern is replaced where it is, so that no second copy
  ; is left behind without its uninstaller.
  StrCpy $Upgrade 0
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $INSTDIR $0
    StrCpy $Upgrade 1
  ${EndIf}

  ReadRegStr $0 HKCU "${USER_KEY}" "PathEntry"
  ${If} $0 != ""
    !insertmacro SelectSection ${SectionPath}
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PATH" $1
  ${IfNot} ${Errors}
  ${AndIf} $1 == ""
    !insertmacro SelectSection ${SectionPath}
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/NOPATH" $1
  ${IfNot} ${Errors}
  ${AndIf} $1 == ""
    !insertmacro UnselectSection ${SectionPath}
  ${EndIf}
FunctionEnd

Function SkipDirectoryOnUpgrade
  ${If} $Upgrade == 1
    Abort
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; Only the files setup put there: the folder itself goes only when empty,
  ; in case it was chosen to hold other things too.
  Delete /REBOOTOK "$INSTDIR\quillfern.exe"
  Delete /REBOOTOK "$INSTDIR\quillfern-cli.exe"
  Delete /REBOOTOK "$INSTDIR\README.txt"
  ; This runs in a copy of the uninstaller in the temporary folder, which
  ; uninstall.exe starts just before it ends. Until it has ended it keeps
  ; its own file open, and on a busy machine the copy gets here first: a
  ; Delete /REBOOTOK at once would leave the file, and so the folder, until
  ; a restart. So the copy waits for the original to let go of it, up to a
  ; minute (600 tries 0.1 s apart), and only then leaves it to a restart.
  StrCpy $0 0
  ${Do}
    ClearErrors
    Delete "$INSTDIR\uninstall.exe"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    IntOp $0 $0 + 1
    ${If} $0 >= 600
      Delete /REBOOTOK "$INSTDIR\uninstall.exe"
      ${Break}
    ${EndIf}
    Sleep 100
  ${Loop}
  RMDir /REBOOTOK "$INSTDIR"

  SetShellVarContext all
  Delete "$SMPROGRAMS\Quillfern.lnk"

  ReadRegStr $UserPathFolder HKCU "${USER_KEY}" "PathEntry"
  ${If} $UserPathFolder != ""
    Call un.UserPathRemove
  ${EndIf}
  DeleteRegKey HKCU "${USER_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
