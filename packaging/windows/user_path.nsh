; One folder in the current user's PATH (the value Path of HKCU\Environment),
; added and removed with NSIS's own registry and string instructions only.
;
; The value is written as REG_EXPAND_SZ, the type Windows gives it, so that
; entries such as %USERPROFILE%\bin go on being expanded. Entries compare
; without regard to case, as Windows compares paths.
;
; An NSIS string holds NSIS_MAX_STRLEN characters, the terminating zero
; included. A longer Path cannot be read whole, and writing back a cut-off
; copy would lose the user's other entries; such a Path, or one of another
; type, is left as it is and the user is told.
;
; !insertmacro USER_PATH_FUNCTIONS "" defines UserPathAdd and
; UserPathRemove, "un." the uninstaller's un.UserPathRemove. Both take the folder in
; $UserPathFolder. UserPathAdd sets $UserPathAdded to 1 when it added the
; folder, 0 when it was there already or could not be added.

!include LogicLib.nsh
!include WinMessages.nsh

!define /math USER_PATH_MAX_LENGTH ${NSIS_MAX_STRLEN} - 1

Var UserPathFolder
Var UserPathAdded
; Inside the functions: the value read, whether it is there ("present",
; "absent") or cannot be handled ("unreadable"), and the scanner's state.
Var UserPathValue
Var UserPathState
Var UserPathRest
Var UserPathEntry
Var UserPathEnd
Var UserPathIndex
Var UserPathChar
Var UserPathOut
Var UserPathFound
Var UserPathFirst

!macro USER_PATH_FUNCTIONS un

; Reads Path into $UserPathValue and its state into $UserPathState.
Function ${un}_UserPathRead
  ; ReadRegStr cannot tell a missing value from one it cannot read, and the
  ; two ask for different things: create the value, or leave it alone.
  StrCpy $UserPathState absent
  StrCpy $UserPathIndex 0
  ${Do}
    ClearErrors
    EnumRegValue $UserPathEntry HKCU "Environment" $UserPathIndex
    ${If} ${Errors}
    ${OrIf} $UserPathEntry == ""
      ${Break}
    ${EndIf}
    ${If} $UserPathEntry == "Path"
      StrCpy $UserPathState present
      ${Break}
    ${EndIf}
    IntOp $UserPathIndex $UserPathIndex + 1
  ${Loop}

  StrCpy $UserPathValue ""
  ${If} $UserPathState == present
    ClearErrors
    ReadRegStr $UserPathValue HKCU "Environment" "Path"
    StrLen $UserPathIndex $UserPathValue
    ${If} ${Errors}
    ${OrIf} $UserPathIndex >= ${USER_PATH_MAX_LENGTH}
      StrCpy $UserPathState unreadable
    ${EndIf}
  ${EndIf}
FunctionEnd

; Splits $UserPathRest at its first ";": the entry before it goes to
; $UserPathEntry, the rest after it stays in $UserPathRest, and
; $UserPathEnd becomes 1 when there was no ";" left.
Function ${un}_UserPathNextEntry
  StrCpy $UserPathIndex 0
  ${Do}
    StrCpy $UserPathChar $UserPathRest 1 $UserPathIndex
    ${If} $UserPathChar == ";"
    ${OrIf} $UserPathChar == ""
      ${Break}
    ${EndIf}
    IntOp $UserPathIndex $UserPathIndex + 1
  ${Loop}
  StrCpy $UserPathEntry $UserPathRest $UserPathIndex
  ${If} $UserPathChar == ""
    StrCpy $UserPathEnd 1
    StrCpy $UserPathRest ""
  ${Else}
    StrCpy $UserPathEnd 0
    IntOp $UserPathIndex $UserPathIndex + 1
    StrCpy $UserPathRest $UserPathRest "" $UserPathIndex
  ${EndIf}
FunctionEnd

Function ${un}_UserPathAnnounce
  ; Programs started afterwards from Explorer see the new PATH.
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
FunctionEnd

Function ${un}_UserPathRefuse
  DetailPrint "Your PATH is too long or of an unexpected kind; it was left unchanged."
  MessageBox MB_OK|MB_ICONEXCLAMATION "Your PATH is too long or of an unexpected kind, so it was left unchanged. Add or remove $\"$UserPathFolder$\" yourself if you wish." /SD IDOK
FunctionEnd

; The uninstaller only removes.
!if "${un}" == ""
Function UserPathAdd
  StrCpy $UserPathAdded 0
  Call _UserPathRead
  ${If} $UserPathState == unreadable
    Call _UserPathRefuse
    Return
  ${EndIf}

  StrCpy $UserPathRest $UserPathValue
  ${Do}
    Call _UserPathNextEntry
    ${If} $UserPathEntry == $UserPathFolder
      DetailPrint "$UserPathFolder is in your PATH already."
      Return
    ${EndIf}
  ${LoopUntil} $UserPathEnd == 1

  StrLen $UserPathIndex $UserPathValue
  StrLen $UserPathEnd $UserPathFolder
  IntOp $UserPathIndex $UserPathIndex + $UserPathEnd
  ; With the ";" the new value must still be short enough to be read back
  ; whole, or the uninstaller could not take the folder out again.
  IntOp $UserPathIndex $UserPathIndex + 1
  ${If} $UserPathIndex >= ${USER_PATH_MAX_LENGTH}
    Call _UserPathRefuse
    Return
  ${EndIf}

  StrCpy $UserPathChar $UserPathValue 1 -1
  ${If} $UserPathValue == ""
    StrCpy $UserPathOut $UserPathFolder
  ${ElseIf} $UserPathChar == ";"
    StrCpy $UserPathOut "$UserPathValue$UserPathFolder"
  ${Else}
    StrCpy $UserPathOut "$UserPathValue;$UserPathFolder"
  ${EndIf}
  WriteRegExpandStr HKCU "Environment" "Path" $UserPathOut
  Call _UserPathAnnounce
  DetailPrint "Added $UserPathFolder to your PATH."
  StrCpy $UserPathAdded 1
FunctionEnd
!endif

; Removes every entry equal to $UserPathFolder and keeps all others,
; empty ones too, in their order.
Function ${un}UserPathRemove
  Call ${un}_UserPathRead
  ${If} $UserPathState == absent
    Return
  ${ElseIf} $UserPathState == unreadable
    Call ${un}_UserPathRefuse
    Return
  ${EndIf}

  StrCpy $UserPathOut ""
  StrCpy $UserPathFound 0
  ; The first entry kept goes in without a ";" before it.
  StrCpy $UserPathFirst 1
  StrCpy $UserPathRest $UserPathValue
  ${Do}
    Call ${un}_UserPathNextEntry
    ${If} $UserPathEntry == $UserPathFolder
      StrCpy $UserPathFound 1
    ${ElseIf} $UserPathFirst == 1
      StrCpy $UserPathOut $UserPathEntry
      StrCpy $UserPathFirst 0
    ${Else}
      StrCpy $UserPathOut "$UserPathOut;$UserPathEntry"
    ${EndIf}
  ${LoopUntil} $UserPathEnd == 1

  ${If} $UserPathFound == 0
    Return
  ${EndIf}
  ${If} $UserPathOut == ""
    DeleteRegValue HKCU "Environment" "Path"
  ${Else}
    WriteRegExpandStr HKCU "Environment" "Path" $UserPathOut
  ${EndIf}
  Call ${un}_UserPathAnnounce
  DetailPrint "Removed $UserPathFolder from your PATH."
FunctionEnd

!macroend
