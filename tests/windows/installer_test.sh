#!/usr/bin/env bash
# The Windows installer under Wine, as a user meets it, in a copy of the prepared Wine prefix that
# the test owns (it starts and ends every Wine server there): run silently, it installs the zip's
# files, a Start-menu shortcut and an "Installed apps" entry; the installed program passes the
# end-to-end tests at 96 and at 144 DPI; and the uninstaller leaves the prefix's files and
# HKEY_LOCAL_MACHINE\Software as they were, but for what Wine changed on its own, which a second
# copy of the prefix, where nothing is installed, shows.
#   installer_test.sh WINE WINESERVER PREPARED_PREFIX SETUP_EXE WINDOWS_PROGRAM_TEST WORK_DIR
set -euo pipefail
wine=$1 wineserver=$2 prepared=$3 setup=$4 program_test=$5 work=$6

wine_server() {
    sh "$(dirname "$0")/wine_server.sh" "$1" "$wine" "$wineserver"
}
export WINEPREFIX=$work/wine
control=$work/control
trap 'wine_server stop; WINEPREFIX=$control wine_server stop' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

wine_server remove
WINEPREFIX=$control wine_server remove
rm -rf "$work"
mkdir -p "$work"
[ -f "$setup" ] || fail "$setup was not built (scripts/build-windows.sh makes it)"
[ -d "$prepared" ] || fail "no prepared Wine prefix in $prepared (the fixture wine_server_started makes it)"
cp -a "$prepared" "$WINEPREFIX"
cp -a "$prepared" "$control"

# Runs a Windows program in the prefix and waits until it, all it started, and Wine's server
# have ended; its exit status is the program's. The uninstaller hands its work to a copy of
# itself and ends, and only the server's end tells when that copy is done. A program started
# while the server before it ends can fail before it runs (wine_server.sh), so each starts only
# once that server is gone. Wine's own programs are named by their full path, as
# wine_server.sh says why.
system32='C:\windows\system32'
run() {
    local status=0
    "$wine" "$@" || status=$?
    "$wineserver" -w
    return "$status"
}

# What a prefix holds: its files, and the software registered for the machine, as sorted lines.
snapshot() {
    find "$WINEPREFIX/drive_c" -path '*/[Tt]emp' -prune -o -print | sed "s|^$WINEPREFIX/||" | sort >"$1.files"
    run "$system32\\reg.exe" export 'HKLM\Software' "$1.reg.utf16" /y >/dev/null
    iconv -f UTF-16 -t UTF-8 "$1.reg.utf16" | tr -d '\r' >"$1.reg"
}

# The lines that differ between two snapshots of the registry, marked - and +.
registry_change() {
    diff "$1.reg" "$2.reg" | grep '^[<>]' | sed 's/^< /- /; s/^> /+ /' | sort -u || true
}

echo "== a copy of the prepared prefix, and a second copy where the installer does not run"
WINEPREFIX=$control snapshot "$work/control-before"
snapshot "$work/before"

echo "== installing silently"
run "$setup" /S
folder="$WINEPREFIX/drive_c/Program Files/rosette"
for file in rosette.exe README.txt LICENSE Uninstall.exe; do
    [ -f "$folder/$file" ] || fail "the installer did not install $file into C:\\Program Files\\rosette"
done
# The same files as the zip beside the installer.
zip=${setup%-setup.exe}.zip
(cd "$work" && cmake -E tar xf "$zip")
for file in rosette.exe README.txt LICENSE; do
    cmp -s "$folder/$file" "$work/$(basename "$zip" .zip)/$file" || fail "the installed $file is not the zip's"
done
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/rosette/rosette.lnk"
[ -f "$shortcut" ] || fail "no Start-menu shortcut named rosette"
strings -n 8 "$shortcut" | grep -qxF 'C:\Program Files\rosette\rosette.exe' ||
    fail "the Start-menu shortcut does not point at C:\\Program Files\\rosette\\rosette.exe"
printf '%s\n' 'files, and the shortcut to C:\Program Files\rosette\rosette.exe: present'

entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\rosette'
registered=$(run "$system32\\reg.exe" query "$entry" | tr -d '\r') || fail "no entry under Installed apps ($entry)"
for value in 'DisplayName    REG_SZ    rosette' 'DisplayVersion    REG_SZ    [0-9.]+' \
    'Publisher    REG_SZ    The rosette developers' 'DisplayIcon    REG_SZ    C:\\Program Files\\rosette\\rosette.exe' \
    'UninstallString    REG_SZ    "C:\\Program Files\\rosette\\Uninstall.exe"'; do
    grep -qxE "    $value" <<<"$registered" || fail "the Installed apps entry lacks: $value"
done
echo "the Installed apps entry: name, version, publisher, icon and uninstaller"
vendor='HKLM\Software\The rosette developers\rosette'
run "$system32\\reg.exe" query "$vendor" >/dev/null 2>&1 || fail "no vendor key ($vendor)"
echo "the vendor key: present"

# The program's tests run one program after another, on a server that stays while they run.
echo "== the installed program, at 96 DPI"
wine_server start
ROSETTE_UNDER_TEST="$folder/rosette.exe" "$program_test" || fail "the installed program failed its tests"
wine_server stop

echo "== the installed program, at 144 DPI (150 %)"
run "$system32\\reg.exe" add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
wine_server start
ROSETTE_UNDER_TEST="$folder/rosette.exe" ROSETTE_EXPECTED_DPI=144 "$program_test" \
    --gtest_filter='WindowsProgram.OpensOne*:WindowsProgram.ShowsTheLinuxBuildsPicture*:WindowsProgram.ExitsWith*' ||
    fail "at 144 DPI the installed program does not show the Linux build's picture in 500 x 500 pixels"
wine_server stop
run "$system32\\reg.exe" delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null

echo "== uninstalling silently"
run "$folder/Uninstall.exe" /S
[ ! -e "$folder" ] || fail "the uninstaller left C:\\Program Files\\rosette: $(ls -A "$folder")"
[ ! -e "$(dirname "$shortcut")" ] || fail "the uninstaller left the Start-menu folder rosette"
run "$system32\\reg.exe" query "$entry" >/dev/null 2>&1 && fail "the uninstaller left the Installed apps entry"
run "$system32\\reg.exe" query 'HKLM\Software\The rosette developers' >/dev/null 2>&1 &&
    fail "the uninstaller left the vendor key"
snapshot "$work/after"
WINEPREFIX=$control snapshot "$work/control-after"
diff "$work/before.files" "$work/after.files" || fail "the prefix's files differ from before the installer ran"
registry_change "$work/before" "$work/after" >"$work/change"
registry_change "$work/control-before" "$work/control-after" >"$work/wine-change"
installers=$(comm -23 "$work/change" "$work/wine-change")
[ -z "$installers" ] || fail "HKEY_LOCAL_MACHINE\\Software differs from before the installer ran:
$installers"
echo "files, shortcut, folders and registry keys: gone, and the prefix as before"
