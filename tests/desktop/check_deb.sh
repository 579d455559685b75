#!/usr/bin/env bash
# Builds the Debian package with CPack into a temporary folder, unpacks it into a temporary
# root and checks it: the files a desktop needs and nothing else, owned by root; the
# executable stripped; and a Depends field that names exactly the packages of the shared
# libraries the executable links, plus what it loads or runs without linking them, each at a
# version this system satisfies.
#   check_deb.sh <build folder> <source folder>
set -euo pipefail
build=$1
src=$2
. "$(dirname "$0")/common.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages: ${debs[*]}"
deb=${debs[0]}
arch=$(dpkg --print-architecture)

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = wuxia-companion ] || fail "Package is '$(field Package)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
[ "$(basename "$deb")" = "wuxia-companion_$(field Version)_$arch.deb" ] \
    || fail "the file is called $(basename "$deb")"
field Maintainer | grep -q '<.*@example\.org>$' || fail "Maintainer is '$(field Maintainer)'"
# Description: a synopsis, then the long text as wrapped lines (one leading space each; two
# would make dpkg show them verbatim).
description=$(field Description)
synopsis=$(echo "$description" | head -n1)
[ -n "$synopsis" ] && [ "${synopsis:0:1}" != " " ] || fail "no synopsis: $description"
[ "$(echo "$description" | sed 1d | grep -c '^ [^ ]')" -ge 1 ] || fail "no long description: $description"
! echo "$description" | sed 1d | grep -qv '^ [^ ]' || fail "badly indented description: $description"

# Files: exactly the installed tree under /usr, all owned by root.
dpkg-deb -x "$deb" "$work/root"
check_tree "$work/root" /usr
owners=$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)
[ "$owners" = root/root ] || fail "files owned by: $owners"
file -b "$work/root/usr/bin/wuxia-companion" | grep -q ', stripped' || fail "the executable is not stripped"

# Depends: the owner of each library the executable needs (as the loader resolves it here) ...
owner() {
    local path=$1 alt
    case $path in
        /usr/*) alt=${path#/usr} ;;
        *) alt=/usr$path ;;
    esac
    { dpkg -S "$path" 2>/dev/null || dpkg -S "$alt" 2>/dev/null; } | head -n1 | cut -d: -f1
}
program=$work/root/usr/bin/wuxia-companion
expected=()
while read -r lib; do
    path=$(ldd "$program" | awk -v l="$lib" '$1 == l && $3 ~ /^\// {print $3} $1 ~ "/" l "$" {print $1}' | head -n1)
    [ -n "$path" ] || fail "the loader does not find $lib"
    pkg=$(owner "$path")
    [ -n "$pkg" ] || fail "no package owns $path ($lib)"
    expected+=("$pkg")
done < <(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
# ... the package of the Qt plugin it loads (the X11 platform) ...
for plugin in platforms/libqxcb.so; do
    pkg=$(dpkg -S "*/qt6/plugins/$plugin" 2>/dev/null | head -n1 | cut -d: -f1)
    [ -n "$pkg" ] || fail "no package holds the Qt plugin $plugin"
    expected+=("$pkg")
done
# ... and what it needs without linking: the libraries it loads on first use (GIO for the
# desktop's programs, the sound server's client), the Chinese font, Qt's Chinese texts, and
# xdg-open with `file`, which hand the theme music to the desktop's player.
# (awk reads all of ldconfig's list: ending early would fail the pipe under pipefail.)
cache=$(/sbin/ldconfig -p)
for lib in libgio-2.0.so.0 libpulse-simple.so.0; do
    path=$(awk -v l="$lib" '$1 == l && !found {print $NF; found = 1}' <<< "$cache")
    [ -n "$path" ] || fail "the loader does not find $lib"
    pkg=$(owner "$(readlink -f "$path")")
    [ -n "$pkg" ] || fail "no package owns $path ($lib)"
    expected+=("$pkg")
done
expected+=(fonts-wqy-microhei qt6-translations-l10n xdg-utils file)

depends=$(field Depends)
names=$(echo "$depends" | tr ',' '\n' | sed 's/(.*//; s/^ *//; s/ *$//' | sort)
[ -z "$(echo "$names" | uniq -d)" ] || fail "Depends names a package twice: $depends"
diff -u <(printf '%s\n' "${expected[@]}" | sort -u) <(echo "$names") \
    || fail "Depends is not the set of packages the program needs: $depends"

# Every version constraint holds for what is installed on this system.
echo "$depends" | tr ',' '\n' | sed -n 's/^ *\([^ ]*\) *(\([<>=]*\) *\([^)]*\)).*/\1 \2 \3/p' |
    while read -r name op version; do
        installed=$(dpkg-query -W -f '${Version}' "$name" 2>/dev/null | head -n1) \
            || fail "$name is not installed"
        dpkg --compare-versions "$installed" "$op" "$version" \
            || fail "$name $installed does not satisfy ($op $version)"
    done
echo "package OK: $(basename "$deb"); Depends: $depends"
