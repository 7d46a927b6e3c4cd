#!/bin/sh
# The game as a player gets it: installed into a scratch DESTDIR, started through
# the installed launcher with an empty home, in tmux where a screen is needed.
#   installed.sh CASE BUILD_DIR SOURCE_DIR window|terminal-only
# Exit 77 means skipped (a tool is missing), as CTest is told.
set -u
case=$1
build=$2
source=$3
window=$4

scratch=$(mktemp -d "${TMPDIR:-/tmp}/gloz-install.XXXXXX") || exit 1
servers=
cleanup() {
    for s in $servers; do tmux -L "$s" kill-server 2>/dev/null; done
    rm -rf -- "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

failed=0
check() { # message command...
    message=$1
    shift
    if ! "$@"; then
        printf 'FAILED: %s\n' "$message"
        failed=1
    fi
}
skip() {
    printf 'SKIPPED: %s\n' "$1"
    exit 77
}
need() { command -v "$1" >/dev/null 2>&1 || skip "$1 is not installed"; }
same() { [ "$1" = "$2" ] || { printf '  got:  [%s]\n  want: [%s]\n' "$1" "$2"; return 1; }; }

# A quoted word for sh.
quote() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }

dest=$scratch/dest
prefix=/usr
bin=$dest$prefix/bin
share=$dest$prefix/share
install() {
    DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
        { cat "$scratch/install.log"; exit 1; }
}

shippedNames() { (cd "$source/levels" && ls -- *.glz gloz.dat); }

# --- tmux -------------------------------------------------------------------
# One pane of a private server, 40 x 25, running a command in folder where; its
# exit code lands in $scratch/NAME.rc, its standard error in $scratch/NAME.err.
counter=0
pane=
startPane() { # where command...
    where=$1
    shift
    counter=$((counter + 1))
    pane=gloz-install-$$-$counter
    servers="$servers $pane"
    rm -f -- "$scratch/$pane.rc"
    {
        printf 'cd %s || exit 1\n' "$(quote "$where")"
        for a in "$@"; do printf '%s ' "$(quote "$a")"; done
        printf '2>%s\n' "$(quote "$scratch/$pane.err")"
        printf 'echo $? >%s\n' "$(quote "$scratch/$pane.rc.part")"
        printf 'mv %s %s\n' "$(quote "$scratch/$pane.rc.part")" "$(quote "$scratch/$pane.rc")"
        printf 'exec sleep 120\n'
    } >"$scratch/$pane.sh"
    tmux -L "$pane" -f /dev/null new-session -d -s "$pane" -x 40 -y 25 "sh $(quote "$scratch/$pane.sh")"
}
# The installed launcher with an empty home and no display.
startGame() { # where args...
    where=$1
    shift
    startPane "$where" env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME HOME="$home" "$bin/gloz4" "$@"
}
screen() { tmux -L "$pane" capture-pane -p -t "$pane" 2>/dev/null; }
row() { screen | sed -n "$(($1 + 1))p"; }
waitFor() { # description test...; about ten seconds
    what=$1
    shift
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        if [ $tries -ge 100 ]; then
            printf 'FAILED: %s; the screen:\n' "$what"
            screen
            [ -s "$scratch/$pane.err" ] && cat "$scratch/$pane.err"
            failed=1
            return 1
        fi
        sleep 0.1
    done
}
rowIs() { [ "$(row "$1")" = "$2" ]; }
finished() { [ -f "$scratch/$pane.rc" ]; }
exitCode() { waitFor "the launcher ends" finished && cat "$scratch/$pane.rc"; }

desktopVersion="             Gloz 4.0g Beta"
palmVersion="            Gloz4.0g3 HP95lx"
menuShown() { rowIs 24 "$1" && screen | grep -q "L - Level: "; }

# A small level of our own: walls, a row of money to know it by, a maker, a start.
writeLevel() {
    {
        printf '%040d\r\n' 0 | tr 0 '\333'
        printf '\333$$$$$$$$%29s\235\333\r\n' ''
        i=2
        while [ $i -lt 18 ]; do
            printf '\333%38s\333\r\n' ''
            i=$((i + 1))
        done
        printf '\333\001%37s\333\r\n' ''
        printf '%040d\r\n' 0 | tr 0 '\333'
    } >"$1"
}

home="$scratch/home with space"
folder=$home/.local/share/gloz4

case $case in
layout)
    install
    for p in gloz4 gloz4-pc gloz4-palm gloz4-pc-demo gloz4-palm-demo gloz4-level gloz4-solve gloz4-edit; do
        check "bin/$p is installed and runs" [ -x "$bin/$p" ]
    done
    for name in $(shippedNames); do
        check "shipped $name installed as it is" cmp -s "$source/levels/$name" "$share/gloz4/levels/$name"
    done
    check "only the shipped files" same "$(ls "$share/gloz4/levels")" "$(shippedNames | sort)"
    for page in man6/gloz4.6 man6/gloz4-pc.6 man6/gloz4-palm.6 man1/gloz4-level.1 man1/gloz4-solve.1 man1/gloz4-edit.1; do
        check "$page is installed" [ -f "$share/man/$page.gz" ]
    done
    for doc in README.md LICENSE copyright changelog.gz; do
        check "doc $doc is installed" [ -f "$share/doc/gloz4/$doc" ]
    done
    [ -x "$bin/gloz4-pc-sdl" ] && installed=window || installed=terminal-only
    check "the window program is installed exactly where it is built" same "$installed" "$window"
    if [ "$window" = window ]; then
        check "desktop entry" [ -f "$share/applications/gloz4.desktop" ]
        check "icon" [ -f "$share/icons/hicolor/scalable/apps/gloz4.svg" ]
        check "window page" [ -f "$share/man/man6/gloz4-pc-sdl.6.gz" ]
        check "window editor" [ -x "$bin/gloz4-edit-sdl" ]
        check "window editor page" [ -f "$share/man/man1/gloz4-edit-sdl.1.gz" ]
    else
        check "no desktop entry without the window program" [ ! -e "$share/applications" ]
    fi
    ;;

first-start)
    need tmux
    install
    mkdir -p -- "$home"
    startGame "$scratch"
    waitFor "the desktop menu appears" menuShown "$desktopVersion"
    for name in $(shippedNames); do
        check "$name copied into the game folder" cmp -s "$source/levels/$name" "$folder/$name"
    done
    tmux -L "$pane" send-keys -t "$pane" Escape
    check "Esc ends the launcher with 0" same "$(exitCode)" 0
    check "a 7-byte gloz.cfg in the game folder" same "$(wc -c <"$folder/gloz.cfg" 2>/dev/null | tr -d ' ')" 7
    check "nothing on standard error" [ ! -s "$scratch/$pane.err" ]
    check "no options left where the game was started" [ ! -e "$scratch/gloz.cfg" ]
    ;;

second-start)
    need tmux
    install
    mkdir -p -- "$home"
    startGame "$scratch"
    waitFor "the first menu" menuShown "$desktopVersion"
    tmux -L "$pane" send-keys -t "$pane" Escape
    exitCode >/dev/null
    # The player's own list and level; one shipped level gone, as if new in a later release.
    writeLevel "$folder/own.glz"
    printf 'own\r\n' >"$folder/gloz.dat"
    printf 'edited' >"$folder/$(shippedNames | head -n 1)"
    gone=$(shippedNames | grep -v '^gloz.dat$' | tail -n 1)
    rm -f -- "$folder/$gone"
    startGame "$scratch"
    waitFor "the second menu shows the player's list" rowIs 12 "             L - Level: Own"
    check "the edited gloz.dat is kept" same "$(cat "$folder/gloz.dat")" "$(printf 'own\r')"
    check "an edited level is kept" same "$(cat "$folder/$(shippedNames | head -n 1)")" edited
    check "a shipped level that is new to the folder comes in" cmp -s "$source/levels/$gone" "$folder/$gone"
    tmux -L "$pane" send-keys -t "$pane" Escape
    check "Esc ends the second start with 0" same "$(exitCode)" 0
    ;;

palm)
    need tmux
    install
    mkdir -p -- "$home"
    startGame "$scratch" --palm
    waitFor "the palmtop menu appears" menuShown "$palmVersion"
    tmux -L "$pane" send-keys -t "$pane" Escape
    check "Esc ends it with 0" same "$(exitCode)" 0
    check "the palmtop build keeps its options in the same folder" [ -f "$folder/gloz.cfg" ]
    ;;

test-mode)
    need tmux
    install
    mkdir -p -- "$home" "$scratch/work/some" "$scratch/work/odd dir"
    writeLevel "$scratch/work/some/level.glz"
    writeLevel "$scratch/work/odd dir/-dash.glz"
    for args in "some/level.glz" "./some/level.glz" "-- odd dir/-dash.glz"; do
        case $args in
            --*) startGame "$scratch/work" -- "${args#-- }" ;;
            *) startGame "$scratch/work" "$args" ;;
        esac
        waitFor "gloz4 $args plays the level" rowIs 20 "$desktopVersion"
        # The maker, or the roller that waits on it once the rollers are placed.
        # A wall may reach the terminal as a blank on its colour: the text alone
        # shows it as a blank.
        money=" \$\$\$\$\$\$\$\$$(printf '%29s' '')"
        case $(row 1 | sed 's/█/ /g') in
            "$money¥" | "$money○" | "$money¥ " | "$money○ ") ;;
            *) check "gloz4 $args: the level's own money row" same "$(row 1)" "█${money# }¥█" ;;
        esac
        # The panel names the level by its own name, not by the folders above it.
        name=${args##*/}
        name=$(printf '%s' "${name%%.*}" | tr '[:lower:]' '[:upper:]')
        case $(row 21) in
            *"─$name─"*) ;;
            *) check "gloz4 $args: the panel shows $name" same "$(row 21)" "─$name─" ;;
        esac
        tmux -L "$pane" send-keys -t "$pane" Escape
        check "gloz4 $args: Esc ends test mode with 0" same "$(exitCode)" 0
    done
    ;;

choice)
    # Which program the launcher starts, with what, and where: stand-in programs
    # that write down how they were run.
    install
    for p in gloz4-pc gloz4-palm gloz4-pc-sdl gloz4-palm-sdl; do
        printf '#!/bin/sh\nprintf "%%s|%%s|%%s\\n" "${0##*/}" "$*" "$PWD"\n' >"$bin/$p"
        chmod +x "$bin/$p"
    done
    mkdir -p -- "$home" "$scratch/work"
    run() { # expected env... -- args...
        expected=$1
        shift
        got=$(cd "$scratch/work" && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME HOME="$home" "$@" 2>&1)
        check "gloz4 with $*" same "$got" "$expected"
    }
    g=$bin/gloz4
    run "gloz4-pc||$folder" "$g"
    run "gloz4-pc-sdl||$folder" env DISPLAY=:7 "$g"
    run "gloz4-pc-sdl||$folder" env WAYLAND_DISPLAY=wayland-0 "$g"
    run "gloz4-pc||$folder" env DISPLAY=:7 "$g" --terminal
    run "gloz4-pc-sdl||$folder" "$g" --window
    run "gloz4-palm||$folder" "$g" --palm
    run "gloz4-palm-sdl||$folder" env DISPLAY=:7 "$g" --palm
    run "gloz4-palm||$folder" env DISPLAY=:7 "$g" --palm --terminal
    # A level plays in its own folder, by its bare name: the name the panel shows.
    mkdir -p -- "$scratch/work/some"
    run "gloz4-pc|a b.glz|$scratch/work" "$g" "a b.glz"
    run "gloz4-pc|-x.glz|$scratch/work" "$g" -- -x.glz
    run "gloz4-pc|level.glz|/" "$g" /level.glz
    run "gloz4-pc|l.glz|$scratch/work/some" "$g" some/./l.glz
    run "gloz4-palm-sdl|l.glz|$scratch/work" "$g" --window --palm ./l.glz
    run "gloz4: cannot enter the level's folder $scratch/work/none" "$g" none/l.glz
    run "gloz4-pc||$scratch/xdg/gloz4" env XDG_DATA_HOME="$scratch/xdg" "$g"
    run "gloz4-pc||$folder" env XDG_DATA_HOME=relative/xdg "$g"
    # Without the window program a display changes nothing, and --window says so.
    rm -f -- "$bin/gloz4-pc-sdl"
    run "gloz4-pc||$folder" env DISPLAY=:7 "$g"
    run "gloz4: the window build is not installed: $bin/gloz4-pc-sdl" "$g" --window
    ;;

errors)
    install
    : >"$scratch/a file"
    mkdir -p -- "$home"
    long=$(printf '%080d' 0 | tr 0 x).glz
    while IFS=@ read -r expected vars args; do
        got=$(cd "$scratch" && eval "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME $vars \"\$bin/gloz4\" $args" 2>&1)
        rc=$?
        check "gloz4 $vars $args: one line" same "$got" "$expected"
        check "gloz4 $vars $args: exit code 1" same "$rc" 1
    done <<EOF
gloz4: no home folder: HOME is not set@-u HOME@
gloz4: no home folder: HOME is not set@HOME=@
gloz4: cannot make the game folder $scratch/a file/gloz4@XDG_DATA_HOME="\$scratch/a file"@
gloz4: cannot make the game folder $scratch/a file/.local/share/gloz4@HOME="\$scratch/a file"@
gloz4: unknown option --fast (usage: gloz4 [--terminal | --window] [--palm] [FILE.glz])@HOME="\$home"@--fast
gloz4: one level file at most (usage: gloz4 [--terminal | --window] [--palm] [FILE.glz])@HOME="\$home"@a.glz b.glz
gloz4: the level file name is empty@HOME="\$home"@""
gloz4: the level's file name is longer than the game takes (81 bytes): $long@HOME="\$home"@/$long
gloz4: not a level file: $scratch/some/@HOME="\$home"@some/
EOF
    check "a failed start makes no game folder" [ ! -e "$folder" ]
    ;;

planted-link)
    # A level pack may plant links in the player's folder: at the names the first
    # start once copied to, links to a file of the player's. The copy follows none.
    install
    for p in gloz4-pc gloz4-pc-sdl; do
        printf '#!/bin/sh\nexit 0\n' >"$bin/$p"
        chmod +x "$bin/$p"
    done
    mkdir -p -- "$folder"
    printf 'the player\047s own file\n' >"$scratch/victim"
    cp -- "$scratch/victim" "$scratch/victim.before"
    names=$(shippedNames | tr '\n' ' ')
    # exec keeps the process: the launcher's $$ is this shell's.
    (cd "$scratch" && umask 022 && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME HOME="$home" \
        sh -c 'for n in $1; do ln -s "$2" "$3/.$n.part$$"; done; exec "$4"' - \
        "$names" "$scratch/victim" "$folder" "$bin/gloz4")
    check "the launcher ends with 0" same "$?" 0
    check "the linked file is unchanged byte for byte" cmp -s "$scratch/victim" "$scratch/victim.before"
    for name in $(shippedNames); do
        check "$name copied into the game folder" cmp -s "$source/levels/$name" "$folder/$name"
        check "$name is a file of its own" [ ! -L "$folder/$name" ]
        check "$name has a plain copy's mode" same "$(stat -c %a "$folder/$name")" 644
    done
    check "only the levels and the planted links are there" \
        same "$(ls -A "$folder" | grep -c '^\.')" "$(shippedNames | wc -l | tr -d ' ')"
    ;;

escapes)
    # Names with escape sequences in them reach the terminal as the game shows
    # them: control codes as glyphs, never as the bytes that would steer it.
    install
    mkdir -p -- "$home"
    esc=$(printf '\033]2;PWNED\007\033[?1000h')
    shown='←]2;PWNED•←[?1000h'
    : >"$scratch/file$esc"
    c1=$(printf '\302\233')
    : >"$scratch/file$c1"
    long=$(printf '%080d' 0 | tr 0 x)
    usage="(usage: gloz4 [--terminal | --window] [--palm] [FILE.glz])"
    while IFS=@ read -r expected vars args; do
        got=$(cd "$scratch" && eval "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME $vars \"\$bin/gloz4\" $args" 2>&1)
        check "gloz4 $vars $args: the name as the game shows it" same "$got" "$expected"
        check "gloz4 $vars $args: no escape byte" sh -c '! printf "%s" "$1" | LC_ALL=C grep -q "$(printf "[\033\007]")"' - "$got"
    done <<EOF
gloz4: unknown option --x$shown $usage@HOME="\$home"@"--x\$esc"
gloz4: the level's file name is longer than the game takes (81 bytes): $long$shown@HOME="\$home"@"/\$long\$esc"
gloz4: cannot make the game folder $scratch/file$shown/gloz4@XDG_DATA_HOME="\$scratch/file\$esc"@
gloz4: cannot make the game folder $scratch/file$shown/.local/share/gloz4@HOME="\$scratch/file\$esc"@
gloz4: cannot make the game folder $scratch/file┬¢/.local/share/gloz4@HOME="\$scratch/file\$c1"@
EOF
    ;;

make-play)
    # The source tree's own way to play: the games run in a copy of the levels
    # in the build folder, so their options never land in the tree.
    need tmux
    git -C "$source" rev-parse --git-dir >/dev/null 2>&1 || skip "the source is no git checkout"
    before=$(git -C "$source" status --porcelain)
    check "levels/gloz.cfg is not tracked" same "$(git -C "$source" ls-files levels/gloz.cfg)" ""
    for pair in "play:$desktopVersion" "play-palm:$palmVersion"; do
        target=${pair%%:*}
        rm -f -- "$build/play/gloz.cfg"
        startPane "$source" env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS -u DISPLAY -u WAYLAND_DISPLAY \
            make -s -o build "$target" BUILD="$build"
        waitFor "make $target shows the menu" menuShown "${pair#*:}"
        tmux -L "$pane" send-keys -t "$pane" Escape
        check "make $target ends with 0" same "$(exitCode)" 0
        check "make $target keeps its options in the build folder" \
            same "$(wc -c <"$build/play/gloz.cfg" 2>/dev/null | tr -d ' ')" 7
        check "git status is as before make $target" same "$(git -C "$source" status --porcelain)" "$before"
    done
    for name in $(shippedNames); do
        check "make play played the shipped $name" cmp -s "$source/levels/$name" "$build/play/$name"
    done
    ;;

pages)
    need man
    install
    for page in "$share/man/man6/gloz4.6.gz" "$share/man/man1/gloz4-level.1.gz"; do
        MANWIDTH=80 man -l --warnings "$page" >"$scratch/page" 2>"$scratch/warnings"
        check "${page##*/} renders" [ -s "$scratch/page" ]
        check "${page##*/} renders without warnings" same "$(cat "$scratch/warnings")" ""
    done
    # Each program's own name finds its page.
    for pair in "gloz4-pc GLOZ4(6)" "gloz4-palm-demo GLOZ4(6)" "gloz4-solve GLOZ4-LEVEL(1)"; do
        name=${pair%% *}
        got=$(MANWIDTH=80 man -M "$share/man" "$name" 2>&1 | head -n 1 | awk '{print $1}')
        check "man $name shows its page" same "$got" "${pair#* }"
    done
    if [ "$window" = window ]; then
        got=$(MANWIDTH=80 man -M "$share/man" gloz4-edit-sdl 2>&1 | head -n 1 | awk '{print $1}')
        check "man gloz4-edit-sdl shows its page" same "$got" "GLOZ4-LEVEL(1)"
    fi
    ;;

desktop)
    need desktop-file-validate
    check "desktop-file-validate passes" same "$(desktop-file-validate "$source/builds/install/gloz4.desktop" 2>&1)" ""
    check "the entry starts the window" grep -qx 'Exec=gloz4 --window' "$source/builds/install/gloz4.desktop"
    ;;

package)
    need dpkg-deb
    need dpkg-shlibdeps
    need file
    (cd "$build" && cpack -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1) ||
        { cat "$scratch/cpack.log"; exit 1; }
    deb=$(ls "$scratch/package"/gloz4_*.deb 2>/dev/null | head -n 1)
    check "make package gives gloz4_*.deb" [ -n "$deb" ]
    [ -n "$deb" ] || exit 1
    dpkg-deb -c "$deb" | awk '{print $6}' >"$scratch/contents"
    for path in ./usr/games/gloz4 ./usr/games/gloz4-pc ./usr/games/gloz4-palm ./usr/games/gloz4-level ./usr/games/gloz4-edit \
        ./usr/share/gloz4/levels/gloz.dat ./usr/share/man/man6/gloz4.6.gz \
        ./usr/share/man/man1/gloz4-level.1.gz ./usr/share/doc/gloz4/copyright; do
        check "the package holds $path" grep -qx "$path" "$scratch/contents"
    done
    for name in $(shippedNames); do
        check "the package holds level $name" grep -qx "./usr/share/gloz4/levels/$name" "$scratch/contents"
    done
    if [ "$window" = window ]; then
        check "the package holds the window program" grep -qx ./usr/games/gloz4-pc-sdl "$scratch/contents"
        check "the package holds the desktop entry" grep -qx ./usr/share/applications/gloz4.desktop "$scratch/contents"
    fi
    check "package name" same "$(dpkg-deb -f "$deb" Package)" gloz4
    depends=$(dpkg-deb -f "$deb" Depends)
    printf 'Depends: %s\n' "$depends"
    libs="libc6 libstdc++6"
    [ "$window" = window ] && libs="$libs libsdl2-2.0-0"
    for lib in $libs; do
        check "Depends names $lib" sh -c 'printf "%s\n" "$1" | tr "," "\n" | grep -q "^ *$2 "' - "$depends" "$lib"
    done
    if command -v lintian >/dev/null 2>&1; then
        lintian --tag-display-limit 0 "$deb" >"$scratch/lintian" 2>&1
        cat "$scratch/lintian"
        check "lintian reports no error" sh -c '! grep -q "^E: " "$1"' - "$scratch/lintian"
    else
        printf 'lintian is not installed: not run\n'
    fi
    ;;

*)
    printf 'unknown case %s\n' "$case"
    exit 2
    ;;
esac
exit $failed
