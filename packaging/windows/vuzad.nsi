; The Windows installer, vuzad-setup.exe, built by makensis from the
; Windows build (cmake/windows.cmake passes VERSION, EXE, CLIEXE, ICON and OUTFILE).
;
; Installs for the current user into %LOCALAPPDATA%\Programs\Vuzad with no
; administrator needed; run elevated it installs for every user into
; Program Files. /CURRENTUSER and /ALLUSERS choose the same way on the
; command line, /S installs silently, /D=FOLDER (last) picks the folder.
; The uninstaller (also /S) removes the program, its Start menu shortcut and
; its uninstall entry; the user's records in %LOCALAPPDATA%\vuzad stay unless
; its page's box is ticked or /REMOVESTATE is given.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define PRODUCT "Vuzad"
!define PUBLISHER "Vuzad developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vuzad"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

Var AllUsers

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Vuzad"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!define MUI_COMPONENTSPAGE_TEXT_TOP "Vuzad itself is removed. Your records stay unless you tick them."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (c) ${PUBLISHER}"

; Every user's (1) or this user's (0): asked on the command line, or else
; every user's when the installer runs elevated.
Function ChooseScope
  ${GetParameters} $R0
  UserInfo::GetAccountType
  Pop $R1
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R2
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${Else}
    ClearErrors
    ${GetOptions} $R0 "/CURRENTUSER" $R2
    ${IfNot} ${Errors}
      StrCpy $AllUsers 0
    ${ElseIf} $R1 == "Admin"
      StrCpy $AllUsers 1
    ${Else}
      StrCpy $AllUsers 0
    ${EndIf}
  ${EndIf}
  ${If} $AllUsers == 1
  ${AndIf} $R1 != "Admin"
    MessageBox MB_ICONSTOP "Installing Vuzad for every user needs an administrator: start this program with $\"Run as administrator$\"." /SD IDOK
    SetErrorLevel 740
    Quit
  ${EndIf}
  ${If} $AllUsers == 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

Function .onInit
  SetRegView 64
  Call ChooseScope
  ; /D= fills $INSTDIR before this runs.
  ${If} $INSTDIR == ""
    ${If} $AllUsers == 1
      StrCpy $INSTDIR "$PROGRAMFILES64\Vuzad"
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\Vuzad"
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Vuzad" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=vuzad.exe" "${EXE}"
  ; The command line, a console program beside the window's.
  File "/oname=vuzad-cli.exe" "${CLIEXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; Vuzad shows the folder it starts in: from the Start menu, the user's
  ; own folder rather than the program's. The shortcut takes its working
  ; folder from $OUTDIR, and Windows expands the variable when it starts.
  StrCpy $OUTDIR "%USERPROFILE%"
  CreateShortcut "$SMPROGRAMS\Vuzad.lnk" "$INSTDIR\vuzad.exe" "" "$INSTDIR\vuzad.exe" 0 SW_SHOWNORMAL "" "Encrypt and decrypt files in place"
  SetOutPath "$INSTDIR"

  ; SHCTX is HKLM for every user's install, HKCU for this user's.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vuzad.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function StartProgram
  SetOutPath "$PROFILE"
  Exec '"$INSTDIR\vuzad.exe"'
  SetOutPath "$INSTDIR"
FunctionEnd

Section "un.Vuzad" SecUnProgram
  SectionIn RO
  Delete "$SMPROGRAMS\Vuzad.lnk"
  Delete "$INSTDIR\vuzad.exe"
  Delete "$INSTDIR\vuzad-cli.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd

; The records are this user's, wherever the program was installed.
Section /o "un.My records" SecState
  SetShellVarContext current
  RMDir /r "$LOCALAPPDATA\vuzad"
SectionEnd

; The uninstaller works on the install its own folder belongs to: every
; user's when the machine-wide entry names this folder, else this user's.
Function un.onInit
  SetRegView 64
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  UserInfo::GetAccountType
  Pop $R1
  ${If} $R0 != ""
  ${AndIf} $R0 == $INSTDIR
    ${If} $R1 != "Admin"
      MessageBox MB_ICONSTOP "Vuzad was installed for every user: removing it needs an administrator." /SD IDOK
      SetErrorLevel 740
      Quit
    ${EndIf}
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/REMOVESTATE" $R2
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecState}
  ${EndIf}
FunctionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecUnProgram} "The program, its Start menu shortcut and its entry in Apps."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecState} "Your records of encrypted files and unfinished runs. Without them, copies that lost their marker are not recognised, and unfinished runs cannot be finished."
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END
