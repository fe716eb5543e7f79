#!/usr/bin/env bash
# Without a display, scripts/run and scripts/demo say so in one line and fail
# before they install, build or start anything.
#   no_display_test.sh SOURCE_ROOT
set -uo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A build "folder" that is a plain file: any build or start attempt fails loudly.
touch "$work/not-a-build-dir"

failures=0
check() {
    local script=$1 case=$2
    shift 2
    local out status
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$@" TALVANO_BUILD_DIR="$work/not-a-build-dir" \
        TALVANO_DEMO_DIR="$work/demo" "$root/scripts/$script" </dev/null 2>&1)
    status=$?
    local lines
    lines=$(printf '%s\n' "$out" | wc -l)
    if [ "$status" -eq 0 ]; then
        echo "FAIL $script ($case): exit status 0"
        failures=$((failures + 1))
    elif [ "$lines" -ne 1 ] || ! grep -qi 'no display' <<<"$out"; then
        echo "FAIL $script ($case): expected one line about the display, got:"
        printf '%s\n' "$out"
        failures=$((failures + 1))
    elif [ -e "$work/demo" ]; then
        echo "FAIL $script ($case): made the demo folder"
        failures=$((failures + 1))
    else
        echo "ok   $script ($case): $out"
    fi
}

for script in run demo; do
    check "$script" "unset"
    check "$script" "empty DISPLAY" DISPLAY=
    check "$script" "empty both" DISPLAY= WAYLAND_DISPLAY=
done
exit $((failures > 0))
