# Driving the real program through its windows, for the campaigns (sourced, not run).
# $app is the process id of the program being driven. Every wait ends when the program is
# gone, so a program that dies midway never leaves a campaign waiting.

# A process that has ended stays a zombie until it is waited for. (Builtins only: it runs in
# every waiting loop.)
alive() {
    local pid comm state
    { read -r pid comm state _ <"/proc/$1/stat"; } 2>/dev/null || return 1
    [ "$state" != Z ]
}

# The program's visible windows whose title is exactly the one given (xdotool's own search
# also matches other names a window carries).
titled() { # title
    local window
    for window in $(xdotool search --onlyvisible --pid "$app" --name "$1" 2>/dev/null || true); do
        [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ] && echo "$window"
    done
    return 0
}

# The visible window of the program with this exact title; fails once the program is gone.
await_window() { # title
    local found
    while :; do
        found=$(titled "$1" | head -n 1)
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        alive "$app" || return 1
    done
}

# Until no window of this title is visible; fails once the program is gone.
await_no_window() { # title
    while [ -n "$(titled "$1")" ]; do
        alive "$app" || return 1
    done
}

click() { # window x y
    xdotool mousemove --window "$1" "$2" "$3" click 1 2>/dev/null
}

# A menu of the invoice window's bar, then its item once the menu's window is mapped.
menu() { # window menu-x item-y
    click "$1" "$2" 9 || return 1
    until xwininfo -root -children | grep -Eq '\(has no name\): \(\)  [0-9]+x[0-9]+\+[0-9]+\+79 '; do
        alive "$app" || return 1
    done
    click "$1" "$(($2 + 20))" "$3"
}

# The invoice window has handled all before once its "O programie" window shows.
settle() { # window
    menu "$1" 146 27 || return 1
    local about
    about=$(await_window 'O programie') || return 1
    xdotool windowclose "$about" 2>/dev/null || return 1
    await_no_window 'O programie'
}

focus() { # window
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    until [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; do
        alive "$app" || return 1
    done
}

# Answers an alert with a key: Return presses its last button, Escape its first.
answer() { # window key
    focus "$1" || return 1
    xdotool key "$2" 2>/dev/null
}

# The temporary files of the program's own saves in the data folder.
temporaries() {
    find .kalmeno -type f -regextype posix-extended -regex '.*\.(dat|fvt)\.tmp[0-9a-f]{6}$' | sort
}

# Starts a window manager; $wm is its process id.
start_wm() { # folder for its pipe
    mkfifo "$1/wm-ready"
    openbox --startup "sh -c 'echo > $1/wm-ready'" >/dev/null 2>&1 &
    wm=$!
    read -r _ <"$1/wm-ready"
}
