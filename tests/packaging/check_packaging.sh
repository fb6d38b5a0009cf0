#!/usr/bin/env bash
# Checks what `cmake --install` ships. Exit status 77 (a skipped test) when the checking tool is missing.
#   check_packaging.sh desktop FILE.desktop
#   check_packaging.sh metainfo FILE.metainfo.xml
#   check_packaging.sh man PAGE.1 PROGRAM [SUBCOMMAND...]   renders cleanly and names every option of --help
#   check_packaging.sh install BUILD_DIR APP_ID
set -uo pipefail

need() {
    command -v "$1" >/dev/null 2>&1 || { echo "SKIPPED: $1 is not installed (Debian package $2)"; exit 77; }
}
fail() { echo "FAIL: $*"; exit 1; }

mode="${1:-}"
shift || true
case "$mode" in
desktop)
    need desktop-file-validate desktop-file-utils
    out="$(desktop-file-validate "$1" 2>&1)" || fail "desktop-file-validate: $out"
    [[ -z "$out" ]] || fail "desktop-file-validate: $out"
    ;;
metainfo)
    need appstreamcli appstream
    appstreamcli validate --no-net --explain "$1" || fail "appstreamcli validate"
    ;;
man)
    need man man-db
    page="$1" program="$2"
    shift 2
    # man -l renders the page as a user sees it; groff's warnings (bad macros, unknown escapes) fail the test.
    warnings="$(MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >/dev/null)"
    [[ -z "$warnings" ]] || fail "$page renders with warnings: $warnings"
    text="$(MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)"
    [[ -n "$text" ]] || fail "$page renders empty"
    # Every long option the program's help lists must be in the page, for each subcommand given.
    helps=("$("$program" --help 2>&1)")
    for sub in "$@"; do
        helps+=("$("$program" "$sub" --help 2>&1)")
        grep -qw -- "$sub" <<<"$text" || fail "$page does not describe the command $sub"
    done
    for help in "${helps[@]}"; do
        for option in $(grep -o -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u); do
            grep -q -- "$option" <<<"$text" || fail "$page does not describe $option"
        done
    done
    ;;
install)
    need appstreamcli appstream
    build="$1" id="$2"
    root="$(mktemp -d)"
    trap 'rm -rf "$root"' EXIT
    cmake --install "$build" --prefix "$root/usr" >/dev/null || fail "cmake --install"
    for file in bin/orvan-toolbox bin/orvan-cli bin/orvan-sim \
        "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
        "share/icons/hicolor/scalable/apps/$id.svg" "share/icons/hicolor/48x48/apps/$id.png" \
        share/man/man1/orvan-toolbox.1.gz share/man/man1/orvan-cli.1.gz share/man/man1/orvan-sim.1.gz; do
        [[ -e "$root/usr/$file" ]] || fail "not installed: $file"
    done
    # The installed tree as software centres see it: metainfo, its desktop entry and the icon together.
    appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
    "$root/usr/bin/orvan-cli" --version | grep -q '^orvan-cli ' || fail "the installed orvan-cli does not run"
    ;;
*)
    echo "usage: $0 desktop|metainfo|man|install ..." >&2
    exit 2
    ;;
esac
echo "OK"
