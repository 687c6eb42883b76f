; The Windows installer: the standalone app and vexel-sample under Program Files with a
; Start-menu entry, the VST3 bundle in Common Files\VST3 where every host looks, and an
; uninstaller that removes exactly those. VERSION, SOURCE (a folder holding the files as
; installed) and OUTFILE come from scripts/package-windows.sh.
; A 64-bit installer: Windows x64 is what the app and the VST3 are built for.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
!include "x64.nsh"

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VexelSampler"
!define BUNDLE "$COMMONFILES64\VST3\VEXEL SAMPLER.vst3"
!define MENU "$SMPROGRAMS\VEXEL SAMPLER"

Name "VEXEL SAMPLER ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\QUILLMOTH\VEXEL SAMPLER"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "VEXEL SAMPLER"
    SetOutPath "$INSTDIR"
    File "${SOURCE}/VEXEL SAMPLER.exe"
    File "${SOURCE}/vexel-sample.exe"
    SetOutPath "${BUNDLE}\Contents\x86_64-win"
    File "${SOURCE}/VEXEL SAMPLER.vst3/Contents/x86_64-win/VEXEL SAMPLER.vst3"
    SetOutPath "$INSTDIR"

    CreateDirectory "${MENU}"
    CreateShortcut "${MENU}\VEXEL SAMPLER.lnk" "$INSTDIR\VEXEL SAMPLER.exe"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    WriteRegStr HKLM "${KEY}" "DisplayName" "VEXEL SAMPLER"
    WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${KEY}" "Publisher" "QUILLMOTH"
    WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    Delete "$INSTDIR\VEXEL SAMPLER.exe"
    Delete "$INSTDIR\vexel-sample.exe"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\QUILLMOTH"

    Delete "${BUNDLE}\Contents\x86_64-win\VEXEL SAMPLER.vst3"
    RMDir "${BUNDLE}\Contents\x86_64-win"
    RMDir "${BUNDLE}\Contents"
    RMDir "${BUNDLE}"

    Delete "${MENU}\VEXEL SAMPLER.lnk"
    RMDir "${MENU}"
    DeleteRegKey HKLM "${KEY}"
SectionEnd
