#!/usr/bin/env bash
# Tries the current commit as a newcomer would: mmdebstrap makes a fresh minimal root of a Debian
# release, in its unshare mode (nothing started or mounted in it outlives it), and the README is
# followed there as root (scripts/fresh-root-steps.sh says which steps, and what each checks).
# Prints one line per step and fails if any fails; the logs stay in the run's folder.
#   scripts/fresh-root.sh [--keep] [--arch ARCH] [--backports PACKAGES] [--without-changelogs]
#                         [--run-command-only | --cross ARCH] RELEASE
#     --arch ARCH           a root of another architecture, run natively (i386) or under QEMU
#     --backports PACKAGES  these source packages (comma-separated) from RELEASE-backports, pinned
#                           so that nothing else comes from there
#     --without-changelogs  dpkg leaves the packages' changelogs out: in Debian testing, the
#                           loong64 and amd64 copies of one version of a library may differ in
#                           them (binNMUs made apart), and dpkg then refuses the second copy
#     --run-command-only    only the run command and its screenshot
#     --cross ARCH          scripts/test-linux-cross.sh ARCH in the root instead of the README
#     --keep                keep the root, as a tarball beside the logs
set -euo pipefail

usage() {
    echo "usage: $0 [--keep] [--arch ARCH] [--backports PACKAGES] [--without-changelogs] [--run-command-only | --cross ARCH] RELEASE" >&2
    exit 2
}
keep=0
architecture=$(dpkg --print-architecture)
steps=readme
runs=
backports=
changelogs=true
while [ $# -gt 1 ]; do
    case "$1" in
        --keep) keep=1 ;;
        --arch) architecture=${2:-}; [ -n "$architecture" ] || usage; shift ;;
        --backports) backports=${2:-}; [ -n "$backports" ] || usage; shift ;;
        --without-changelogs) changelogs=false ;;
        --run-command-only) steps=run-command ;;
        --cross) runs=${2:-}; [ -n "$runs" ] || usage; steps=cross-$runs; shift ;;
        *) usage ;;
    esac
    shift
done
[ $# -eq 1 ] && [[ $1 != -* ]] || usage
release=$1
repo=$(cd "$(dirname "$0")/.." && pwd)
mirror=${ROSETTE_MIRROR:-http://deb.debian.org/debian}

# The architecture whose programs run: the root's, or the one cross-built for in it.
runs=${runs:-$architecture}
"$repo/scripts/deps.sh" --fresh-root --runs "$runs"
. "$repo/scripts/common.sh"
enable_emulator_for "$runs"
commit=$(git -C "$repo" rev-parse HEAD)
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
    echo "note: uncommitted changes are not tried; the root gets commit ${commit:0:12}" >&2
fi

# The run's folder must be open to the namespace's root, which is not this machine's.
run=$(mktemp -d "${TMPDIR:-/var/tmp}/rosette-$release-$architecture.XXXXXX")
chmod 0755 "$run"
mkdir -m 0777 "$run/logs"
# mmdebstrap's own temporary files, the root among them, go here too: should the run be killed
# before mmdebstrap can remove them, they are found beside the logs, not somewhere in /tmp.
mkdir -m 1777 "$run/tmp"
target=/dev/null
[ "$keep" -eq 0 ] || target=$run/root.tar

# A release the archive serves only as a snapshot whose Release file has expired (Debian testing,
# here) is taken without apt's check of that date, and said so; any other release keeps the check.
options=()
/usr/lib/apt/apt-helper -q download-file "$mirror/dists/$release/Release" "$run/tmp/Release" >/dev/null
valid_until=$(sed -n 's/^Valid-Until: //p' "$run/tmp/Release")
rm "$run/tmp/Release"
if [ -n "$valid_until" ] && [ "$(date -d "$valid_until" +%s)" -lt "$(date +%s)" ]; then
    echo "note: the archive's $release expired on $valid_until; apt takes it without checking that date"
    options=(--aptopt='Acquire::Check-Valid-Until "false"')
fi

# Source packages from the release's backports: its archive is added, and apt prefers it for
# their binary packages alone.
sources=("$mirror")
if [ -n "$backports" ]; then
    sources+=("deb $mirror $release-backports main")
    # Each of every architecture: without ":any" apt pins only this machine's own.
    printf 'Package: %s\nPin: release n=%s-backports\nPin-Priority: 990\n' "src:${backports//,/:any src:}:any" \
        "$release" >"$run/backports.pref"
    options+=(--setup-hook="upload $run/backports.pref /etc/apt/preferences.d/backports")
    echo "from $release-backports: ${backports//,/, }"
fi

[ "$changelogs" = true ] || options+=(--dpkgopt='path-exclude=/usr/share/doc/*/changelog*')

echo "fresh $release $architecture root for commit ${commit:0:12}, logs in $run/logs"
start=$SECONDS
hook=$(printf '%q ' bash "$repo/scripts/fresh-root-steps.sh" "$repo" "$commit" "$run/logs" "$steps")
# mmdebstrap's output goes to its log; the steps' own lines, marked "step", also to the screen.
set +e
TMPDIR=$run/tmp mmdebstrap --mode=unshare --variant=minbase --architectures="$architecture" "${options[@]}" \
    --customize-hook="$hook \"\$1\"" "$release" "$target" "${sources[@]}" 2>&1 |
    tee "$run/logs/mmdebstrap.log" | sed -u -n 's/^step //p'
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
    echo "fresh $release $architecture root: FAILED after $((SECONDS - start)) s; mmdebstrap's log: $run/logs/mmdebstrap.log"
    grep -v '^step ' "$run/logs/mmdebstrap.log" | tail -n 15 | sed 's/^/    | /'
    exit 1
fi
rmdir "$run/tmp"
echo "fresh $release $architecture root: passed in $((SECONDS - start)) s"
