# Shared by the install and package checks: what an installed tree must hold, and how it is
# checked. Sourced; expects $src (the source folder).

app_id=org.example.WuxiaCompanion
icon_sizes=(16 22 24 32 48 64 128 256)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The files below <prefix>, relative to it, one a line, sorted.
expected_files() {
    local prefix=$1
    {
        echo "$prefix/bin/wuxia-companion"
        echo "$prefix/share/applications/$app_id.desktop"
        echo "$prefix/share/metainfo/$app_id.metainfo.xml"
        for n in "${icon_sizes[@]}"; do
            echo "$prefix/share/icons/hicolor/${n}x$n/apps/$app_id.png"
        done
    } | sort
}

# check_tree <root> <prefix>: the files under <root><prefix> as a desktop reads them.
check_tree() {
    local root=$1 prefix=$2
    local dir=$root$prefix
    local entry=$dir/share/applications/$app_id.desktop

    diff -u <(expected_files "${prefix#/}") <(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort) \
        || fail "the installed files are not the expected ones"

    [ -x "$dir/bin/wuxia-companion" ] || fail "the program is not executable"
    file -b "$dir/bin/wuxia-companion" | grep -q '^ELF .* executable' \
        || fail "bin/wuxia-companion is not an executable: $(file -b "$dir/bin/wuxia-companion")"

    cmp -s "$entry" "$src/data/$app_id.desktop" || fail "the menu entry differs from data/"
    cmp -s "$dir/share/metainfo/$app_id.metainfo.xml" "$src/data/$app_id.metainfo.xml" \
        || fail "the metainfo differs from data/"
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects the installed entry"

    # What the entry names is what was installed: the command in bin/ and the themed icon.
    local exec icon
    exec=$(sed -n 's/^Exec=//p' "$entry")
    [ "$exec" = wuxia-companion ] || fail "Exec is '$exec'"
    [ "$(sed -n 's/^TryExec=//p' "$entry")" = "$exec" ] || fail "TryExec differs from Exec"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ "$icon" = "$app_id" ] || fail "Icon is '$icon'"
    grep -qx 'Name\[zh_CN\]=墨剑沧澜录 江湖指南' "$entry" || fail "no Chinese name"
    grep -q '^Comment\[zh_CN\]=.*墨剑沧澜录' "$entry" || fail "no Chinese comment"
    LC_ALL=C grep -qE '^Name=[ -~]+$' "$entry" || fail "the fallback name is not plain English"
    LC_ALL=C grep -qE '^Comment=[A-Za-z]' "$entry" || fail "no English fallback comment"

    # Each icon is a PNG of its folder's size, with an alpha channel.
    for n in "${icon_sizes[@]}"; do
        local png=$dir/share/icons/hicolor/${n}x$n/apps/$icon.png
        file -b "$png" | grep -q "^PNG image data, $n x $n, 8-bit/color RGBA" \
            || fail "$png: $(file -b "$png")"
    done

    # AppStream reads the metainfo together with the entry it launches and its icon.
    appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree rejects the tree"
}
