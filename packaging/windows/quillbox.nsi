; SPDX-License-Identifier: MIT
; Quillbox installer: per-user, so an update never needs elevation.
;
; makensis -DVERSION=1.0.1 -DVERSION_QUAD=1.0.1.0 -DPROGRAM=path\quillbox.exe -DICON=path\quillbox.ico
;          -DOUTFILE=path\quillbox-1.0.1-setup.exe quillbox.nsi
;
; Arguments (the program's update hand-off passes them):
;   /S       silent: no window at all (read by the installer stub itself)
;   /P       passive: progress only, no questions, closes by itself
;   /R       start the program once installed
;   /UPDATE  update in place: the shortcuts stay as the user left them
;   /ARGS    everything after it is handed to the relaunched program unchanged
; The uninstaller keeps the user's data folder (%LOCALAPPDATA%\IDENTIFIER: the web runtime's profile)
; unless the user ticks the box on its first page, or passes /REMOVEDATA.
; Only the text before /ARGS is searched for options, so relaunch arguments never act as ours.

; The program is 64-bit only, and so is its installer (no 32-bit layer needed under Wine either).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!macro REQUIRE NAME
  !ifndef ${NAME}
    !error "define ${NAME} (makensis -D${NAME}=...)"
  !endif
!macroend
!insertmacro REQUIRE VERSION
!insertmacro REQUIRE VERSION_QUAD
!insertmacro REQUIRE PROGRAM
!insertmacro REQUIRE ICON
!insertmacro REQUIRE OUTFILE
!insertmacro REQUIRE IDENTIFIER
!insertmacro REQUIRE WIZARD_BITMAP
; The web runtime: WEBVIEW_MODE (skip, downloadBootstrapper from WEBVIEW_URL, embedBootstrapper
; or offlineInstaller of WEBVIEW_FILE), run with WEBVIEW_ARGS.
!insertmacro REQUIRE WEBVIEW_MODE
!insertmacro REQUIRE WEBVIEW_ARGS
!ifndef WEBVIEW_URL
  !define WEBVIEW_URL ""
!endif

; Authenticode: the uninstaller as makensis writes it into the installer, then the installer.
!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"' = 0
  !finalize '"${SIGN}" "%1"' = 0
!endif

!define PRODUCT "Quillbox"
!define COMPANY "zembrel"
!define EXE "quillbox.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "MUI2.nsh"
!include "nsDialogs.nsh"

Name "${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
ShowInstDetails nevershow
ShowUninstDetails nevershow
; The files keep no build-time date: two builds of one commit give the same installer.
SetDateSave off

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COMPANY}"

Var Passive
Var Relaunch
Var Update
Var RelaunchArgs
Var Options

Var RemoveData
Var RemoveDataBox

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!define MUI_ABORTWARNING

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenUnattended
!define MUI_WELCOMEPAGE_TITLE "Welcome to ${PRODUCT} ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "This will install ${PRODUCT}, the desktop app for the zembrel PDF tool, for you alone: no administrator rights are needed.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenUnattended
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenPassive
!define MUI_FINISHPAGE_TITLE "${PRODUCT} is ready"
!define MUI_FINISHPAGE_TEXT "${PRODUCT} ${VERSION} has been installed. You find it in the Start menu."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Run ${PRODUCT}"
!define MUI_FINISHPAGE_RUN_FUNCTION RunFromFinishPage
!insertmacro MUI_PAGE_FINISH

UninstPage custom un.DataPage un.DataPageLeave
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; $R0 = 1 when the word $R1 stands alone (between blanks or the ends) in $R2, else 0.
Function HasWord
  Exch $R1
  Exch
  Exch $R2
  Push $R3
  Push $R4
  StrCpy $R2 " $R2 "
  StrCpy $R1 " $R1 "
  StrLen $R3 $R1
  StrCpy $R0 0
  StrCpy $R4 0
  ${Do}
    Push $R5
    StrCpy $R5 $R2 $R3 $R4
    ${If} $R5 S== $R1
      StrCpy $R0 1
    ${EndIf}
    Pop $R5
    ${If} $R0 == 1
      ${Break}
    ${EndIf}
    IntOp $R4 $R4 + 1
    Push $R5
    StrCpy $R5 $R2 1 $R4
    ${If} $R5 == ""
      Pop $R5
      ${Break}
    ${EndIf}
    Pop $R5
  ${Loop}
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
FunctionEnd

!macro HAS_WORD RESULT TEXT WORD
  Push $R0
  Push "${TEXT}"
  Push "${WORD}"
  Call HasWord
  StrCpy ${RESULT} $R0
  Pop $R0
!macroend

; Splits the parameters at the first /ARGS that stands alone: options before, relaunch arguments after.
Function ReadParameters
  ${GetParameters} $0
  StrCpy $Options $0
  StrCpy $RelaunchArgs ""
  StrLen $1 $0
  StrCpy $2 0
  ${DoWhile} $2 < $1
    StrCpy $3 $0 5 $2
    ${If} $3 S== "/ARGS"
      IntOp $4 $2 - 1
      StrCpy $5 " "
      ${If} $2 > 0
        StrCpy $5 $0 1 $4
      ${EndIf}
      IntOp $4 $2 + 5
      StrCpy $6 $0 1 $4
      ${If} $5 == " "
      ${AndIf} $6 == " "
      ${OrIf} $6 == ""
        StrCpy $Options $0 $2
        IntOp $4 $4 + 1
        StrCpy $RelaunchArgs $0 "" $4
        ${Break}
      ${EndIf}
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
  !insertmacro HAS_WORD $Passive $Options "/P"
  !insertmacro HAS_WORD $Relaunch $Options "/R"
  !insertmacro HAS_WORD $Update $Options "/UPDATE"
FunctionEnd

Function .onInit
  Call ReadParameters
  ; An update goes where the installed copy is, wherever the user put it.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

; An update or a passive install asks nothing: it shows progress only.
Function SkipWhenUnattended
  ${If} $Passive == 1
  ${OrIf} $Update == 1
    Abort
  ${EndIf}
FunctionEnd

Function SkipWhenPassive
  ${If} $Passive == 1
    Abort
  ${EndIf}
FunctionEnd

Function RunFromFinishPage
  ${If} $Relaunch != 1
    Exec '"$INSTDIR\${EXE}" $RelaunchArgs'
  ${EndIf}
FunctionEnd

; The web runtime, found as the program's loader finds it: the runtime-folder variable, then each
; channel's EBWebView registration (machine first, then this user) whose client DLL is present.
; $R9 = 1 when found.
!define RUNTIME_CLIENT_STATE "Software\Microsoft\EdgeUpdate\ClientState"
!define RUNTIME_DLL "EBWebView\x64\EmbeddedBrowserWebView.dll"
!macro FIND_RUNTIME_IN ROOT GUID
  ${If} $R9 == 0
    ReadRegStr $R8 ${ROOT} "${RUNTIME_CLIENT_STATE}\${GUID}" "EBWebView"
    ${If} $R8 != ""
    ${AndIf} ${FileExists} "$R8\${RUNTIME_DLL}"
      StrCpy $R9 1
    ${EndIf}
  ${EndIf}
!macroend
!macro FIND_RUNTIME_CHANNEL GUID
  !insertmacro FIND_RUNTIME_IN HKLM "${GUID}"
  !insertmacro FIND_RUNTIME_IN HKCU "${GUID}"
!macroend
!if "${WEBVIEW_MODE}" != "skip"
Function FindWebRuntime
  StrCpy $R9 0
  ReadEnvStr $R8 "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"
  ${If} $R8 != ""
  ${AndIf} ${FileExists} "$R8\${RUNTIME_DLL}"
    StrCpy $R9 1
  ${EndIf}
  SetRegView 32
  !insertmacro FIND_RUNTIME_CHANNEL "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
  !insertmacro FIND_RUNTIME_CHANNEL "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"
  !insertmacro FIND_RUNTIME_CHANNEL "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"
  !insertmacro FIND_RUNTIME_CHANNEL "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"
  SetRegView default
FunctionEnd

; The bootstrapper downloads the runtime; the offline installer carries it and needs no network.
!if "${WEBVIEW_MODE}" == "offlineInstaller"
  !define WEBVIEW_RETRY "Run this setup again."
!else
  !define WEBVIEW_RETRY "Connect to the internet and run this setup again."
!endif
; Provides the web runtime when it is missing, as the build's install mode says: download the
; bootstrapper, run the bootstrapper or the offline installer carried inside, or leave it.
; Without it the program cannot show anything, so a failure ends the install.
Function InstallWebRuntime
  Call FindWebRuntime
  ${If} $R9 == 1
    Return
  ${EndIf}
  InitPluginsDir
  !if "${WEBVIEW_MODE}" == "downloadBootstrapper"
    StrCpy $R7 "$PLUGINSDIR\MicrosoftEdgeWebview2Setup.exe"
    DetailPrint "Downloading the Microsoft Edge WebView2 Runtime..."
    System::Call 'urlmon::URLDownloadToFileW(p 0, w "${WEBVIEW_URL}", w "$R7", i 0, p 0) i .r0'
    ${If} $0 != 0
    ${OrIfNot} ${FileExists} "$R7"
      StrCpy $R5 "it could not be downloaded from ${WEBVIEW_URL}"
      Goto failed
    ${EndIf}
  !else if "${WEBVIEW_MODE}" == "embedBootstrapper"
    StrCpy $R7 "$PLUGINSDIR\MicrosoftEdgeWebview2Setup.exe"
    File "/oname=$R7" "${WEBVIEW_FILE}"
  !else if "${WEBVIEW_MODE}" == "offlineInstaller"
    StrCpy $R7 "$PLUGINSDIR\MicrosoftEdgeWebView2RuntimeInstallerX64.exe"
    File "/oname=$R7" "${WEBVIEW_FILE}"
  !else
    !error "WEBVIEW_MODE is skip, downloadBootstrapper, embedBootstrapper or offlineInstaller"
  !endif
  DetailPrint "Installing the Microsoft Edge WebView2 Runtime..."
  ; The status line keeps saying so while it runs, instead of the command line it was started with.
  SetDetailsPrint none
  ClearErrors
  ExecWait '"$R7" ${WEBVIEW_ARGS}' $0
  SetDetailsPrint both
  ${If} ${Errors}
    StrCpy $R5 "its installer could not be started"
    Goto failed
  ${EndIf}
  Call FindWebRuntime
  ${If} $R9 == 1
    Return
  ${EndIf}
  StrCpy $R5 "its installer ended with code $0"
failed:
  MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} needs the Microsoft Edge WebView2 Runtime, which is not on this computer, and it could not be installed: $R5.$\r$\n$\r$\n${WEBVIEW_RETRY}" /SD IDOK
  SetErrorLevel 3
  Quit
FunctionEnd
!endif

Section "Install"
  SetShellVarContext current
  ${If} $Passive == 1
    SetAutoClose true
  ${EndIf}
  !if "${WEBVIEW_MODE}" != "skip"
    Call InstallWebRuntime
  !endif
  SetOutPath "$INSTDIR"
  ; The program that handed over ends at once, but Windows may hold its file a moment longer.
  StrCpy $0 0
  ${DoWhile} ${FileExists} "$INSTDIR\${EXE}"
    ClearErrors
    Delete "$INSTDIR\${EXE}"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    IntOp $0 $0 + 1
    ${If} $0 > 120
      ${Break}
    ${EndIf}
    Sleep 250
  ${Loop}
  File "/oname=${EXE}" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; An update keeps the shortcuts as they are: the user may have moved or removed them.
  ${If} $Update != 1
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}"
  ${EndIf}
SectionEnd

Function .onInstSuccess
  ${If} $Relaunch == 1
    Exec '"$INSTDIR\${EXE}" $RelaunchArgs'
  ${EndIf}
  ; The program that handed over wrote this installer into a folder of its own under %TEMP%; it
  ; ended at once and cannot remove it, and a running installer cannot remove itself. A detached
  ; shell does, once this process has ended.
  ${GetParent} "$EXEDIR" $0
  ${GetFileName} "$EXEDIR" $1
  StrCpy $2 "${PRODUCT}-${VERSION}-updater-"
  StrLen $3 $2
  StrCpy $4 $1 $3
  StrLen $5 $1
  IntOp $3 $3 + 6
  ${If} $Update == 1
  ${AndIf} $0 == $TEMP
  ${AndIf} $4 == $2
  ${AndIf} $5 == $3
    Exec '"$SYSDIR\cmd.exe" /c ping -n 3 127.0.0.1 >nul & rmdir /s /q "$EXEDIR"'
  ${EndIf}
FunctionEnd

; The web runtime's profile under the per-user data folder is the user's: it stays unless asked.
Function un.onInit
  StrCpy $RemoveData 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEDATA" $1
  ${IfNot} ${Errors}
    StrCpy $RemoveData 1
  ${EndIf}
FunctionEnd

Function un.DataPage
  !insertmacro MUI_HEADER_TEXT "Uninstall ${PRODUCT}" "Remove ${PRODUCT} ${VERSION} from this computer."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "${PRODUCT} will be removed from $INSTDIR. Your documents are not touched. Your sign-in and the app's saved settings stay, so a later install finds them again."
  Pop $0
  ${NSD_CreateCheckbox} 0 48u 100% 12u "Also delete my ${PRODUCT} sign-in and saved settings"
  Pop $RemoveDataBox
  ${If} $RemoveData == 1
    ${NSD_Check} $RemoveDataBox
  ${EndIf}
  GetDlgItem $0 $HWNDPARENT 1
  SendMessage $0 ${WM_SETTEXT} 0 "STR:&Uninstall"
  nsDialogs::Show
FunctionEnd

Function un.DataPageLeave
  ${NSD_GetState} $RemoveDataBox $RemoveData
  ${If} $RemoveData == ${BST_CHECKED}
    StrCpy $RemoveData 1
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${If} $RemoveData == 1
    RMDir /r "$LOCALAPPDATA\${IDENTIFIER}"
  ${EndIf}
SectionEnd
