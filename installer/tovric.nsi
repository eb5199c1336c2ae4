; The Windows installer: puts tovric.lv2 into Common Files\LV2, the folder
; that LV2 hosts on Windows search for all users, and registers an
; uninstaller that removes exactly what the installer put there.
; scripts/release.sh builds it with Debian's makensis, through makensis.sh:
;   makensis -DVERSION=V -DTARGET=T -DFILES=F -DUNFILES=U -DOUTFILE=EXE tovric.nsi
; TARGET is amd64-unicode for the 64-bit DLL, x86-unicode for a 32-bit one;
; FILES and UNFILES are the File and the Delete and RMDir lines of the
; bundle's files, which release.sh writes from the staged bundle.
; The silent flag /S installs and uninstalls without a question. makensis
; writes no time or path of its own: the files' times are the staged
; files', which release.sh sets to the release's, so two builds are the
; same bytes.

; The installer is of the DLL's own width: a 32-bit program on a 64-bit
; Windows sees the 32-bit Common Files folder (where 32-bit hosts look)
; and registry view, and under Debian's wine64 alone it does not run.
Unicode true
Target ${TARGET}
SetCompressor /SOLID lzma

!include "LogicLib.nsh"

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\tovric"
!if ${TARGET} == amd64-unicode
  !define LV2 "$COMMONFILES64\LV2"
  !define FOLDER "$PROGRAMFILES64\Tovric"
!else
  !define LV2 "$COMMONFILES32\LV2"
  !define FOLDER "$PROGRAMFILES32\Tovric"
!endif
!define INSTALLED "${LV2}\tovric.lv2"
!define UNINSTALLER "${FOLDER}\uninstall.exe"

Name "Tovric ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
InstallDir "${INSTALLED}"
ShowInstDetails show
ShowUninstDetails show

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Tovric"
  SetShellVarContext all
  ; The LV2 folder is removed again only where this installer made it.
  ${If} ${FileExists} "${LV2}\*.*"
    StrCpy $0 0
  ${Else}
    StrCpy $0 1
  ${EndIf}
  ; An earlier install's files are replaced, not added to.
  SetOverwrite on
  !include "${FILES}"
  SetOutPath "${FOLDER}"
  WriteUninstaller "${UNINSTALLER}"
  WriteRegStr HKLM "${KEY}" "DisplayName" "Tovric ${VERSION} (LV2 plugin)"
  WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${KEY}" "Publisher" "Kuvet"
  WriteRegStr HKLM "${KEY}" "InstallLocation" "${INSTALLED}"
  WriteRegStr HKLM "${KEY}" "UninstallString" '"${UNINSTALLER}"'
  WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
  ${IfThen} $0 == 1 ${|} WriteRegDWORD HKLM "${KEY}" "MadeLV2Folder" 1 ${|}
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  !include "${UNFILES}"
  ReadRegDWORD $0 HKLM "${KEY}" "MadeLV2Folder"
  ; Never a folder that holds other plugins: RMDir removes empty ones only.
  ${IfThen} $0 == 1 ${|} RMDir "${LV2}" ${|}
  ; NSIS runs the uninstaller from a copy in the temporary folder, and the
  ; original may not have exited yet: what is still in use goes at the
  ; next start of Windows.
  Delete /REBOOTOK "${UNINSTALLER}"
  RMDir /REBOOTOK "${FOLDER}"
  DeleteRegKey HKLM "${KEY}"
SectionEnd
