; The Windows installer: for the current user alone, no administrator rights. Built by
; tools/build-windows, which defines STAGE (the program's folder), LISTS (the default lists, one
; folder per decimal separator), VERSION and OUTFILE.
; A 64-bit installer for a 64-bit program: Unicode, and it runs wherever the program can.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tallivo"

Name "Таливо"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tallivo"
BrandingText "Таливо ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Section
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The lists live in the user's own folder: made here, given the default lists where they are
    ; missing, and never overwritten. The program reads its decimal separator from the regional
    ; settings, so the lists are written with the same one.
    CreateDirectory "$APPDATA\Tallivo"
    SetOutPath "$APPDATA\Tallivo"
    SetOverwrite off
    ReadRegStr $0 HKCU "Control Panel\International" "sDecimal"
    ${If} $0 == "."
        File "${LISTS}\point\rus.dms" "${LISTS}\point\ue.dms"
    ${Else}
        File "${LISTS}\comma\rus.dms" "${LISTS}\comma\ue.dms"
    ${EndIf}
    SetOverwrite on

    ; A shortcut's working folder is the output folder at the time it is made.
    CreateShortcut "$SMPROGRAMS\Таливо.lnk" "$INSTDIR\tallivo.exe" "" "$INSTDIR\tallivo.exe" 0 \
        SW_SHOWNORMAL "" "Подсчёт наличных по купюрам"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Таливо"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tallivo developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tallivo.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes the program and its shortcut; the lists in the user's folder stay.
Section "Uninstall"
    SetShellVarContext current
    Delete "$SMPROGRAMS\Таливо.lnk"
    RMDir /r "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
