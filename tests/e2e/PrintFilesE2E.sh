#!/usr/bin/env bash
# The real program, on the X server it is given, with a window manager and no printer: an
# invoice printed to "Plik PDF" as original, copy and duplicate with the names offered. The
# first offer is in the user's documents folder; each name tells its variant, so all three
# files are kept; onto a file that is there "Zastąpić?" is asked first: Escape keeps the file
# and the job dialog, Enter ("Zastąp") prints over it.
# Usage: PrintFilesE2E.sh PATH_TO_KALMENO
set -euo pipefail

program=$(realpath "$1")

work=$(mktemp -d /tmp/kalmeno-e2e-XXXXXX)
wm=""
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

export HOME="$work/dom"
unset XDG_CONFIG_HOME
export CUPS_SERVER="$work/no-scheduler.sock"
documents="$HOME/Dokumenty"
mkdir -p "$HOME/.config" "$documents"
printf 'XDG_DOCUMENTS_DIR="$HOME/Dokumenty"\n' >"$HOME/.config/user-dirs.dirs"
number="00001_$(date +%Y)"
printf 'earlier print' >"$documents/${number}_oryginal.pdf"

# Visible windows with the title, one id a line (none: empty).
windows_named() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null || true
}
wait_gone() {
    local tries=0
    while [ -n "$(windows_named "$1")" ]; do
        tries=$((tries + 1))
        [ "$tries" -lt 300 ] || { echo "the window $1 stayed: $2"; exit 1; }
    done
}
# A part of a window as raw pixels: WINDOW WIDTHxHEIGHT+X+Y (window coordinates).
grab() {
    import -window "$1" -crop "$2" -depth 8 gray:- 2>/dev/null
}
# Waits until the part of the window no longer looks as it did in the file.
wait_for_change() {
    local tries=0
    while grab "$1" "$2" | cmp -s - "$3"; do
        tries=$((tries + 1))
        [ "$tries" -lt 300 ] || { echo "the window did not change: $4"; exit 1; }
    done
}
# "Drukuj" in the invoice's menu bar, then, once the menu has opened over the form (a click
# before that would land on the form), the item at the height given.
print_menu() {
    local menu='70x60+45+20'
    grab "$invoice" "$menu" >before-menu
    xdotool mousemove --window "$invoice" 55 8 click 1
    wait_for_change "$invoice" "$menu" before-menu "the menu Drukuj"
    xdotool mousemove --window "$invoice" 60 "$1" click 1
}
# The job dialog's "Drukuj": (320, 260, 410, 285).
press_drukuj() {
    job=$(xdotool search --sync --onlyvisible --name '^Drukowanie$' | head -n 1)
    xdotool mousemove --window "$job" 365 272 click 1
}

mkfifo wm-ready
openbox --startup "sh -c 'echo > $work/wm-ready'" >/dev/null 2>&1 &
wm=$!
read -r _ <wm-ready

"$program" &
app=$!

launcher=$(xdotool search --sync --onlyvisible --name '^Kalmeno 0\.6\.1$' | head -n 1)
xdotool mousemove --window "$launcher" 70 10 click 1
invoice=$(xdotool search --sync --onlyvisible --name '^Faktura$' | head -n 1)
# The buyer's name entry.
xdotool mousemove --window "$invoice" 435 111 click 1
xdotool type --delay 20 'Hurtownia Alfa'
xdotool key Return

# "Oryginał", the first item; the page set-up comes at the first print: its "OK" (200, 120,
# 290, 145).
print_menu 27
page=$(xdotool search --sync --onlyvisible --name '^Ustawienia strony$' | head -n 1)
xdotool mousemove --window "$page" 245 132 click 1
press_drukuj
question=$(xdotool search --sync --onlyvisible --name '^Zast' | head -n 1)
xdotool windowactivate --sync "$question" key Escape
wait_gone '^Zast' "Escape"
[ "$(cat "$documents/${number}_oryginal.pdf")" = "earlier print" ] || { echo "written before the answer"; exit 1; }
[ -n "$(windows_named '^Drukowanie$')" ] || { echo "the job dialog closed on Escape"; exit 1; }
press_drukuj
question=$(xdotool search --sync --onlyvisible --name '^Zast' | head -n 1)
xdotool windowactivate --sync "$question" key Return
wait_gone '^Zast' "Enter"
wait_gone '^Drukowanie$' "Zastąp"

# "Kopia", then "Duplikat", with the names offered.
print_menu 43
press_drukuj
wait_gone '^Drukowanie$' "the copy"
print_menu 58
press_drukuj
wait_gone '^Drukowanie$' "the duplicate"

# "Wyjście": the program ends once the printing thread has written every file.
xdotool mousemove --window "$launcher" 70 155 click 1
status=0
wait "$app" || status=$?
app=""
[ "$status" -eq 0 ] || { echo "the program ended with status $status"; exit 1; }

for variant in oryginal:oryginał kopia:kopia duplikat:duplikat; do
    file="$documents/${number}_${variant%%:*}.pdf"
    [ -f "$file" ] || { echo "no $file"; ls -la "$documents" "$HOME"; exit 1; }
    pdftotext "$file" - | grep -q "(${variant##*:})" || { echo "$file is not the ${variant##*:}"; exit 1; }
done
[ "$(find "$HOME" -name '*.pdf' | wc -l)" -eq 3 ] || { echo "other PDF files:"; find "$HOME" -name '*.pdf'; exit 1; }
echo "original, copy and duplicate kept side by side in $documents"
