#!/usr/bin/env bash
# The walk-through ended by a hang-up (its terminal closed) or a termination while the program
# is open: nothing it started is left running and its throw-away home is gone; the user's home
# is untouched. An unknown state is refused before anything is built. And the command it prints
# for "never-opened" prepares PowerPoint's folders in the throw-away home, not in the user's. The
# pictures page reads as it was written: each picture's text (alt) is its caption, quotes
# included, and the pictures' output carries no known noise. A display that cannot be opened is
# told in one sentence. Run under an X display: the windows need one.
# Usage: walkthrough_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zarpel-hangup-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# state, signal: "running" also has the stand-in PowerPoint open.
for case in "success HUP" "running TERM"; do
    read -r state signal <<<"$case"
    mkdir -p "$work/$signal/tmp" "$work/$signal/user"
    TMPDIR="$work/$signal/tmp" HOME="$work/$signal/user" ZARPEL_BUILD="$build" \
        "$source_dir/scripts/walkthrough" "$state" </dev/null >"$work/$signal/log" 2>&1 &
    walkthrough=$!
    program=""
    for _ in $(seq 600); do
        program=$(pgrep -P "$walkthrough" -f 'setup_x86_64$' || true)
        [ -n "$program" ] && break
        sleep 0.1
    done
    if [ -z "$program" ]; then
        fail "$state: the program never started"; cat "$work/$signal/log" >&2
        kill "$walkthrough"; wait "$walkthrough"
        continue
    fi
    kill -s "$signal" "$walkthrough"
    wait "$walkthrough"
    kill -0 "$program" 2>/dev/null && { fail "$state, SIG$signal: the program is still open"; kill "$program"; }
    left=$(pgrep -f "^$work/$signal/tmp/" || true)
    [ -z "$left" ] || { fail "$state, SIG$signal: still running: $(ps -o args= -p "$left")"; kill $left; }
    [ -z "$(ls -A "$work/$signal/tmp")" ] ||
        fail "$state, SIG$signal: left behind: $(ls -A "$work/$signal/tmp")"
    [ -z "$(ls -A "$work/$signal/user")" ] ||
        fail "$state, SIG$signal: the user's home was changed: $(ls -A "$work/$signal/user")"
done
# The command printed for "never-opened", run from the user's own shell.
mkdir -p "$work/never/user"
"$build/tools/walkthrough" arrange never-opened "$work/never/home"
command=$("$build/tools/walkthrough" instructions never-opened "$work/never/home" |
    sed -n "s/^  \(HOME='.*\)$/\1/p")
if [ -z "$command" ]; then
    fail "never-opened: no command that starts the stand-in in the throw-away home"
else
    (export HOME="$work/never/user"; eval "exec env $command") &
    standIn=$!
    documents="$work/never/home/Library/Containers/com.microsoft.Powerpoint/Data/Documents"
    for _ in $(seq 600); do
        [ -d "$documents" ] && break
        sleep 0.1
    done
    kill "$standIn"; wait "$standIn"
    [ -d "$documents" ] || fail "never-opened: the stand-in did not prepare the throw-away home"
    [ -z "$(ls -A "$work/never/user")" ] ||
        fail "never-opened: the user's home was changed: $(ls -A "$work/never/user")"
fi
# An unknown state is answered at once, with the states, before anything is installed or built:
# here the build and the installer are stand-ins that only record being asked.
mkdir -p "$work/path"
for command in cmake apt-get sudo; do
    printf '#!/bin/sh\necho "%s" >>"%s/asked"\nexit 1\n' "$command" "$work" >"$work/path/$command"
    chmod +x "$work/path/$command"
done
PATH="$work/path:$PATH" DISPLAY=:0 "$source_dir/scripts/walkthrough" no-such-state \
    >"$work/unknown.log" 2>&1
status=$?
[ "$status" -eq 2 ] || fail "an unknown state: status $status, not 2"
grep -qF 'There is no state "no-such-state". The states:' "$work/unknown.log" &&
    grep -q ' 1  not-installed  –  PowerPoint is not installed$' "$work/unknown.log" ||
    fail "an unknown state: $(cat "$work/unknown.log")"
[ ! -e "$work/asked" ] || fail "an unknown state: asked for $(tr '\n' ' ' <"$work/asked")"
# A display that cannot be opened is told in one sentence, before anything is started.
ZARPEL_BUILD="$build" DISPLAY=:9876 "$source_dir/scripts/walkthrough" success </dev/null \
    >"$work/display.log" 2>&1
status=$?
[ "$status" -eq 1 ] && [ "$(cat "$work/display.log")" = 'The display ":9876" cannot be opened (no X server answers there, or it does not let this user in), so the window cannot be shown.' ] ||
    fail "a display that cannot be opened: status $status: $(cat "$work/display.log")"
# Every caption of the pictures page, as a browser reads it, against the picture's text: the Qt
# program's pictures, without building the Mac window's (the pictures stage makes those).
if ZARPEL_BUILD="$build" ZARPEL_GNUSTEP_BUILD="" "$source_dir/scripts/walkthrough" \
    --pictures "$work/pictures" >"$work/pictures.log" 2>&1; then
    /usr/bin/python3 - "$work/pictures/index.html" <<'PY' || fail "the pictures page is malformed"
import html.parser, sys
class Page(html.parser.HTMLParser):
    alts, captions, inside = [], [], False
    def handle_starttag(self, tag, attrs):
        if tag == "img":
            self.alts.append(dict(attrs).get("alt"))
        self.inside = tag == "figcaption"
    def handle_endtag(self, tag):
        self.inside = False
    def handle_data(self, data):
        if self.inside:
            self.captions.append(data)
page = Page()
page.feed(open(sys.argv[1], encoding="utf-8").read())
quoted = [c for c in page.captions if '"' in c]
if page.alts != page.captions or not quoted:
    sys.exit(f"alt texts {page.alts} against captions {page.captions}")
PY
    ! grep -q "does not support" "$work/pictures.log" ||
        fail "the pictures' output has the offscreen platform's noise: $(grep -c "does not support" "$work/pictures.log") lines"
else
    fail "the pictures could not be made"; cat "$work/pictures.log" >&2
fi
exit $((failures > 0))
