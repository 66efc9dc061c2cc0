; The Windows installer: for the current user alone, no administrator rights. Built by
; tools/build-windows, which defines STAGE (the program's folder), FILES (an include of its own
; that installs and uninstalls exactly the files of STAGE, by name), LISTS (the default lists, one
; folder per decimal separator), VERSION, SIZE (the installed size in KiB), ICON and OUTFILE.
; A 64-bit installer for a 64-bit program: Unicode, and it runs wherever the program can.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
Unicode true
ManifestDPIAware true
ManifestSupportedOS all

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinVer.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tallivo"
; Held by the program while it runs (src/platform/application.cpp).
!define RUNNING_MUTEX "Local\Tallivo.Running"
; Exit codes of a refusal: the program runs; Windows is older than 10.
!define EXIT_RUNNING 3
!define EXIT_OLD_WINDOWS 4

Name "Таливо"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tallivo"
BrandingText "Таливо ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIFileVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1049 "ProductName" "Таливо"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка Таливо"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "CompanyName" "Разработчики Таливо"
VIAddVersionKey /LANG=1049 "LegalCopyright" "© 2026 Разработчики Таливо"
VIAddVersionKey /LANG=1049 "OriginalFilename" "tallivo-${VERSION}-setup.exe"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TITLE "Установка Таливо ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "Таливо считает наличные по купюрам.$\r$\n$\r$\nПрограмма ставится только для вас, права администратора не нужны. Списки номиналов хранятся в папке %APPDATA%\Tallivo; ни установка, ни удаление их не перезаписывают.$\r$\n$\r$\nНажмите «Установить», чтобы продолжить."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Запустить Таливо"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
; The finish page's second box makes the desktop shortcut; it starts unticked.
!define MUI_FINISHPAGE_SHOWREADME
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Создать ярлык на рабочем столе"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION MakeDesktopShortcut
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; Files of a running program cannot be replaced or removed: a refusal before anything changes.
; Interactive, the user may close the program and try again; silent, it ends with EXIT_RUNNING.
!macro REFUSE_WHILE_RUNNING prefix
Function ${prefix}RefuseWhileRunning
    again:
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MUTEX}") p .r0'
    ${If} $0 P<> 0
        System::Call 'kernel32::CloseHandle(p r0)'
        ${If} ${Silent}
            SetErrorLevel ${EXIT_RUNNING}
            Quit
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Таливо сейчас запущено. Закройте окно программы и попробуйте снова." IDRETRY again
        SetErrorLevel ${EXIT_RUNNING}
        Quit
    ${EndIf}
FunctionEnd
!macroend
!insertmacro REFUSE_WHILE_RUNNING ""
!insertmacro REFUSE_WHILE_RUNNING "un."

Function .onInit
    ; Qt 6 needs Windows 10; on an older one the program would fail with a missing DLL.
    ${WinVerGetMajor} $0
    ${If} $0 < 10
        MessageBox MB_OK|MB_ICONSTOP "Таливо работает в Windows 10 и новее. Установка прервана." /SD IDOK
        SetErrorLevel ${EXIT_OLD_WINDOWS}
        Quit
    ${EndIf}
    Call RefuseWhileRunning
FunctionEnd

Function un.onInit
    Call un.RefuseWhileRunning
FunctionEnd

; The program starts in the lists' folder, as from the Start menu.
Function StartProgram
    SetOutPath "$APPDATA\Tallivo"
    Exec '"$INSTDIR\tallivo-launch.exe"'
FunctionEnd

Function MakeDesktopShortcut
    SetOutPath "$APPDATA\Tallivo"
    CreateShortcut "$DESKTOP\Таливо.lnk" "$INSTDIR\tallivo-launch.exe" "" "$INSTDIR\tallivo.exe" 0 \
        SW_SHOWNORMAL "" "Подсчёт наличных по купюрам"
    ; Only a shortcut made here is the uninstaller's to remove.
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "DesktopShortcut" 1
FunctionEnd

Section
    SetShellVarContext current
    !define INSTALL_FILES
    !include "${FILES}"
    !undef INSTALL_FILES
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The lists live in the user's own folder: made here, given the default lists where they are
    ; missing, and never overwritten. The program reads its decimal separator from the regional
    ; settings, so the lists are written with the same one. A start from the Start menu does the
    ; same again when the folder has gone (tallivo-launch.exe).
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
    CreateShortcut "$SMPROGRAMS\Таливо.lnk" "$INSTDIR\tallivo-launch.exe" "" "$INSTDIR\tallivo.exe" 0 \
        SW_SHOWNORMAL "" "Подсчёт наличных по купюрам"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Таливо"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Разработчики Таливо"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tallivo.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE}
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer made, by name: its files, then each of its folders only when empty,
; so that a folder that also holds the user's files (a list, a document) keeps them. The lists in
; the user's folder stay.
Section "Uninstall"
    SetShellVarContext current
    Delete "$SMPROGRAMS\Таливо.lnk"
    ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "DesktopShortcut"
    ${If} $0 = 1
        Delete "$DESKTOP\Таливо.lnk"
    ${EndIf}
    !define UNINSTALL_FILES
    !include "${FILES}"
    !undef UNINSTALL_FILES
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
