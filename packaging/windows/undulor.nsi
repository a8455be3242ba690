; The Windows installer, made by scripts/build-windows.sh:
;   makensis -DVERSION=... -DVENDOR=... -DPRODUCT=... -DSTAGE=<the staged package> -DFILES=<file list>
;            -DOUTFILE=<installer> undulor.nsi
; It puts the VST3 bundle into Common Files\VST3, the standalone application into Program Files\<product>
; with a Start menu shortcut, and the factory presets into the user's VST3 Presets folder. The
; uninstaller deletes exactly the files the installer wrote (FILES lists them) and then the folders
; it made, if they are empty.

; A 64-bit installer, as the plug-in is 64-bit only (it also runs where Wine has no 32-bit support).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"
!include "x64.nsh"
!include "${FILES}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
BrandingText "${VENDOR}"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Install"
    SetShellVarContext all

    !insertmacro InstallBundle
    ; Explorer shows the bundle folder with the plug-in's icon (desktop.ini) when the folder is marked
    ; as a system folder.
    SetFileAttributes "$COMMONFILES64\VST3\${PRODUCT}.vst3" SYSTEM
    SetFileAttributes "$COMMONFILES64\VST3\${PRODUCT}.vst3\desktop.ini" HIDDEN|SYSTEM

    SetOutPath "$INSTDIR"
    File "${STAGE}\${PRODUCT}.exe"
    File "${STAGE}\README.txt"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PRODUCT}.exe"

    SetShellVarContext current
    SetOutPath "$DOCUMENTS\VST3 Presets\${VENDOR}\${PRODUCT}"
    !insertmacro InstallPresets
    SetOutPath "$INSTDIR"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${VENDOR}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PRODUCT}.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all

    SetFileAttributes "$COMMONFILES64\VST3\${PRODUCT}.vst3\desktop.ini" NORMAL
    SetFileAttributes "$COMMONFILES64\VST3\${PRODUCT}.vst3" NORMAL
    !insertmacro UninstallBundle
    RMDir "$COMMONFILES64\VST3"

    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$INSTDIR\${PRODUCT}.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"

    SetShellVarContext current
    !insertmacro UninstallPresets
    RMDir "$DOCUMENTS\VST3 Presets\${VENDOR}\${PRODUCT}"
    RMDir "$DOCUMENTS\VST3 Presets\${VENDOR}"
    RMDir "$DOCUMENTS\VST3 Presets"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
