; The Windows installer: for the current user alone, no administrator rights. Built by
; tools/build-windows, which defines STAGE (the program's folder), FILES (an include of its own
; that installs, checks and uninstalls exactly the files of STAGE, by name), VERSION, SIZE (the installed size in KiB), ICON,
; OUTFILE and UNINSTALLER (the uninstaller to ship).
; The uninstaller is made first, by a build of this script with INNER defined: an installer that
; only writes the uninstaller to UNINSTALLER_OUT (run under Wine), so that the uninstaller carries
; a version resource of its own.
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
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tallivo"
; Held by the program while it runs, named by the folder it runs from
; (src/platform/system/running_mark_win.cpp).
!define RUNNING_MUTEX "Local\Tallivo.Running:"
; Exit codes of a refusal: the program runs or one of its files is in use; Windows is older than
; 10. Either way nothing has been changed.
!define EXIT_RUNNING 3
!define EXIT_OLD_WINDOWS 4

Name "Таливо"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tallivo"
BrandingText "Таливо ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIFileVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1049 "ProductName" "Таливо"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "CompanyName" "Разработчики Таливо"
VIAddVersionKey /LANG=1049 "LegalCopyright" "© 2026 Разработчики Таливо"
!ifdef INNER
; What the uninstaller carries: it is written by this build.
VIAddVersionKey /LANG=1049 "FileDescription" "Удаление Таливо"
VIAddVersionKey /LANG=1049 "OriginalFilename" "uninstall.exe"
SilentInstall silent
!else
VIAddVersionKey /LANG=1049 "FileDescription" "Установка Таливо"
VIAddVersionKey /LANG=1049 "OriginalFilename" "tallivo-${VERSION}-setup.exe"
!endif

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!ifndef INNER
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
!else
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!endif
!insertmacro MUI_LANGUAGE "Russian"

; The running mark's name for the install folder $INSTDIR, as the program makes it for the folder
; it runs from: lower-cased, '\' written as '/'. Leaves it in $R9.
!macro MARK_NAME prefix
Function ${prefix}MarkName
    Push $0
    Push $1
    Push $2
    StrCpy $0 $INSTDIR
    StrLen $1 $0
    System::Call 'user32::CharLowerBuffW(w r0 r0, i r1)'
    StrCpy $R9 ""
    StrCpy $1 0
    ${Do}
        StrCpy $2 $0 1 $1
        ${IfThen} $2 == "" ${|} ${ExitDo} ${|}
        ${IfThen} $2 == "\" ${|} StrCpy $2 "/" ${|}
        StrCpy $R9 "$R9$2"
        IntOp $1 $1 + 1
    ${Loop}
    StrCpy $R9 "${RUNNING_MUTEX}$R9"
    Pop $2
    Pop $1
    Pop $0
FunctionEnd
!macroend

; Sets $R8 to the first file named that is still there, after the uninstall has removed them.
!macro LEFT_FILE path
    ${If} $R8 == ""
    ${AndIf} ${FileExists} "${path}"
        StrCpy $R8 "${path}"
    ${EndIf}
!macroend

; Sets $R8 to the first file named that another program holds (a running program and the
; libraries it has loaded among them), which could be neither replaced nor removed now.
!macro TAKEN_FILE path
    ${If} $R8 == ""
        System::Call 'kernel32::CreateFileW(w "${path}", i 0x40010000, i 0, p 0, i 3, i 0x80, p 0) p .r1 ?e'
        Pop $2
        ${If} $1 P= -1
            ; A file that is not there is not in the way.
            ${If} $2 <> 2
            ${AndIf} $2 <> 3
                StrCpy $R8 "${path}"
            ${EndIf}
        ${Else}
            System::Call 'kernel32::CloseHandle(p r1)'
        ${EndIf}
    ${EndIf}
!macroend

; Files of a running program cannot be replaced or removed: a refusal before anything changes.
; The check is made when the setup or uninstaller starts, and again right before the first file
; is touched, with every file that would be replaced or removed, since the program may have been
; started while a page was up. Interactive, the user may close the program and try again;
; silent, it ends with EXIT_RUNNING.
!macro REFUSE_WHILE_IN_USE prefix
Function ${prefix}InUse
    ; $R8: "" when everything is free, else what holds it up.
    StrCpy $R8 ""
    Call ${prefix}MarkName
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w R9) p .r0'
    ${If} $0 P<> 0
        System::Call 'kernel32::CloseHandle(p r0)'
        StrCpy $R8 "Таливо сейчас запущено. Закройте окно программы и попробуйте снова."
        Return
    ${EndIf}
    ${If} $R7 == "files"
        !define CHECK_FILES TAKEN_FILE
        !include "${FILES}"
        !undef CHECK_FILES
        !ifndef INNER
            ; The setup replaces the uninstaller as well; the uninstaller removes its own file
            ; last, once it has ended.
            !insertmacro TAKEN_FILE "$INSTDIR\uninstall.exe"
        !endif
        ${If} $R8 != ""
            StrCpy $R8 "Файл $R8 сейчас занят: закройте Таливо и попробуйте снова."
        ${EndIf}
    ${EndIf}
FunctionEnd

; $R7: "files" to check the files as well as the running mark.
Function ${prefix}RefuseWhileInUse
    ${Do}
        Call ${prefix}InUse
        ${IfThen} $R8 == "" ${|} Return ${|}
        ${If} ${Silent}
            SetErrorLevel ${EXIT_RUNNING}
            Quit
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$R8$\r$\nНичего не изменено." IDRETRY again
        SetErrorLevel ${EXIT_RUNNING}
        Quit
        again:
    ${Loop}
FunctionEnd
!macroend

; The parent folder of the path in $R0, back in $R0; "" for a drive's root.
!macro PARENT_FOLDER prefix
Function ${prefix}ParentFolder
    Push $1
    Push $2
    StrLen $1 $R0
    ${Do}
        IntOp $1 $1 - 1
        ${If} $1 < 3
            StrCpy $R0 ""
            ${ExitDo}
        ${EndIf}
        StrCpy $2 $R0 1 $1
        ${If} $2 == "\"
            StrCpy $R0 $R0 $1
            ${ExitDo}
        ${EndIf}
    ${Loop}
    Pop $2
    Pop $1
FunctionEnd
!macroend

!ifdef INNER
!insertmacro MARK_NAME "un."
!insertmacro REFUSE_WHILE_IN_USE "un."
!insertmacro PARENT_FOLDER "un."

Function .onInit
    WriteUninstaller "${UNINSTALLER_OUT}"
    ${If} ${Errors}
        SetErrorLevel 1
    ${Else}
        SetErrorLevel 0
    ${EndIf}
    Quit
FunctionEnd

Section
SectionEnd
!else
!insertmacro MARK_NAME ""
!insertmacro REFUSE_WHILE_IN_USE ""
!insertmacro PARENT_FOLDER ""

Function .onInit
    ; Qt 6 needs Windows 10; on an older one the program would fail with a missing DLL.
    ${WinVerGetMajor} $0
    ${If} $0 < 10
        MessageBox MB_OK|MB_ICONSTOP "Таливо работает в Windows 10 и новее. Установка прервана." /SD IDOK
        SetErrorLevel ${EXIT_OLD_WINDOWS}
        Quit
    ${EndIf}
    ; One install per user: a re-install or an upgrade goes where the program already is, so that
    ; no copy is left behind without its entry in Apps & features.
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${IfThen} $0 != "" ${|} StrCpy $INSTDIR $0 ${|}
    StrCpy $R7 ""
    Call RefuseWhileInUse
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
    StrCpy $R7 "files"
    Call RefuseWhileInUse

    ; The outermost folder that this install makes on the way to $INSTDIR, for the uninstaller to
    ; remove once it is empty; an earlier install's record stands when this one makes none.
    StrCpy $R0 $INSTDIR
    StrCpy $R1 ""
    ${DoWhile} $R0 != ""
        ${IfThen} ${FileExists} "$R0\*.*" ${|} ${ExitDo} ${|}
        StrCpy $R1 $R0
        Call ParentFolder
    ${Loop}
    ${If} $R1 == ""
        ReadRegStr $R1 HKCU "${UNINSTALL_KEY}" "MadeFolder"
    ${EndIf}

    ClearErrors
    !define INSTALL_FILES
    !include "${FILES}"
    !undef INSTALL_FILES
    File "/oname=$INSTDIR\uninstall.exe" "${UNINSTALLER}"
    ${If} ${Errors}
        ; Not reached after the check above unless the disk fails; never a success then.
        MessageBox MB_OK|MB_ICONSTOP "Не удалось записать все файлы программы в $INSTDIR. Установка прервана." /SD IDOK
        SetErrorLevel 1
        Quit
    ${EndIf}

    ; The lists live in the user's own folder: made, and given the default lists where they are
    ; missing, never overwritten, by the Start menu's launcher in the mode that starts nothing, so
    ; that the lists and their decimal separator have one writer. A start from the Start menu does
    ; the same again when the folder has gone.
    CreateDirectory "$APPDATA\Tallivo"
    SetOutPath "$APPDATA\Tallivo"
    ExecWait '"$INSTDIR\tallivo-launch.exe" --lists'

    ; A shortcut's working folder is the output folder at the time it is made.
    CreateShortcut "$SMPROGRAMS\Таливо.lnk" "$INSTDIR\tallivo-launch.exe" "" "$INSTDIR\tallivo.exe" 0 \
        SW_SHOWNORMAL "" "Подсчёт наличных по купюрам"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Таливо"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Разработчики Таливо"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tallivo.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "MadeFolder" "$R1"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    ; In place (_?=), so that whoever runs it gets the uninstaller's own exit code; it removes its
    ; own file through a copy of itself once it has ended.
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE}
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd
!endif

!ifdef INNER
; Removes $INSTDIR\uninstall.exe (waiting a little for a copy of it that is ending), then $INSTDIR
; and each folder above it up to $R1, the outermost one that the install made, each only when
; empty.
Function un.RemoveOwnFolders
    ${For} $0 1 50
        Delete "$INSTDIR\uninstall.exe"
        ${IfNot} ${FileExists} "$INSTDIR\uninstall.exe"
            ${ExitFor}
        ${EndIf}
        Sleep 200
    ${Next}
    StrCpy $R0 $INSTDIR
    ${Do}
        RMDir $R0
        ; Up to the outermost folder that the install made, never above it.
        ${IfThen} $R1 == "" ${|} ${ExitDo} ${|}
        ${IfThen} $R0 == $R1 ${|} ${ExitDo} ${|}
        StrLen $0 $R1
        StrCpy $1 $R0 $0
        ${IfThen} $1 != $R1 ${|} ${ExitDo} ${|}
        Call un.ParentFolder
        ${IfThen} $R0 == "" ${|} ${ExitDo} ${|}
    ${Loop}
FunctionEnd

Function un.onInit
    ; Started by an uninstall that ran in place, to remove what it could not: its own file and the
    ; folders that held it.
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/FINISH=" $R1
    ${IfNot} ${Errors}
        Call un.RemoveOwnFolders
        Quit
    ${EndIf}
    StrCpy $R7 ""
    Call un.RefuseWhileInUse
FunctionEnd

; Removes what the installer made, by name: its files, then each of its folders only when empty,
; so that a folder that also holds the user's files (a list, a document) keeps them. The lists in
; the user's folder stay.
Section "Uninstall"
    SetShellVarContext current
    StrCpy $R7 "files"
    Call un.RefuseWhileInUse
    ReadRegStr $R1 HKCU "${UNINSTALL_KEY}" "MadeFolder"
    !define UNINSTALL_FILES
    !include "${FILES}"
    !undef UNINSTALL_FILES
    ; Not reached after the check above unless a file was taken meanwhile: never «успешно» with
    ; files left behind, and the shortcut and the entry stay, so that the uninstall can be run
    ; again.
    StrCpy $R8 ""
    !define CHECK_FILES LEFT_FILE
    !include "${FILES}"
    !undef CHECK_FILES
    ${If} $R8 != ""
        MessageBox MB_OK|MB_ICONSTOP "Не удалось удалить файл $R8. Закройте Таливо и запустите удаление снова." /SD IDOK
        SetErrorLevel 1
        Quit
    ${EndIf}
    Delete "$SMPROGRAMS\Таливо.lnk"
    ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "DesktopShortcut"
    ${If} $0 = 1
        Delete "$DESKTOP\Таливо.lnk"
    ${EndIf}
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; Run from a copy of itself, it removes its own file now; run in place, a copy of it does once
    ; this one has ended.
    ${If} $EXEPATH == "$INSTDIR\uninstall.exe"
        Exec '"$INSTDIR\uninstall.exe" /S /FINISH=$R1'
    ${Else}
        Call un.RemoveOwnFolders
    ${EndIf}
SectionEnd
!endif
