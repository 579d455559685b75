#!/usr/bin/env bash
# Takes the README's pictures of the real program on a private X server (Xvfb with openbox),
# driven by a synthetic pointer (xdotool), each cut to its window with ImageMagick's import:
#   intro-sweep.png    the intro while its rays sweep the picture in
#   guide-pressed.png  the guide window with a topic button held down
#   guide-topic.png    the guide window showing that topic
#   guide-find.png     the find bar in that topic's pane (Ctrl+F, a word typed, Enter)
#   player.png         the music player on a folder of MP3 files, one of them playing
#   dark-desktop.png   the program on a desktop with a dark colour scheme (KDE's kdeglobals,
#                      which Qt follows) and a dark window-manager theme: its own light look
# The player's lists start at the program's current folder, so the program runs in a
# temporary folder of short MP3 files made with sox and lame.
#   take.sh <program> <output folder>
set -euo pipefail
program=$(realpath "$1")
out=$(realpath -m "$2")
mkdir -p "$out"

work=$(mktemp -d)
pids=()
# Ends what this script started, newest first: SIGTERM, then SIGKILL if it lingers.
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || continue
        for _ in $(seq 50); do kill -0 "${pids[i]}" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work" "${music:-}"
}
trap cleanup EXIT

# 1. A private display and a window manager.
for ((n = 140; n < 400; n++)); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
done
Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
export DISPLAY=":$n"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
openbox > "$work/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5

# 2. A folder of short MP3 files (plucked chords, three seconds each).
# A short, plain folder name, since the player shows the path.
music=/tmp/江湖曲
mkdir "$music" 2>/dev/null || music=$(mktemp -d /tmp/江湖曲.XXXX)
i=0
for title in 墨剑出鞘 沧澜夜雨 竹林听风 江湖远行; do
    i=$((i + 1))
    base=$((196 + 37 * i))
    sox -q -n -r 44100 -c 2 "$work/tone.wav" synth 3 pluck "$base" pluck "$((base * 3 / 2))" \
        fade 0 3 1 gain -n -6
    lame --quiet -b 96 --tt "$title" "$work/tone.wav" "$music/0$i $title.mp3"
done

# 3. The program, started in that folder.
(cd "$music" && exec "$program") > "$work/program.log" 2>&1 &
pids+=($!)
pid=$!

# The program's mapped window of the given size, waiting for it.
window_of_size() {
    local want=$1 id geometry
    for _ in $(seq 200); do
        for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            geometry=$(xdotool getwindowgeometry "$id" | sed -n 's/^ *Geometry: //p')
            [ "$geometry" = "$want" ] && { echo "$id"; return 0; }
        done
        sleep 0.05
    done
    echo "no $want window of the program appeared" >&2
    return 1
}
shot() { import -window "$1" "png:$2"; }
# Opens the player from the guide window and picks its first MP3; sets $player.
open_player_on_first_track() {
    xdotool mousemove --window "$guide" 124 307 click 1
    player=$(window_of_size 501x398)
    sleep 0.6
    xdotool mousemove --window "$player" 262 207 click 1
    sleep 0.3
}

# 4. The intro: frames as fast as import takes them until the window goes; of the frames
#    that show about half of the picture, keep the one with the most of the rays.
intro=$(window_of_size 151x103)
for f in $(seq -w 1 150); do
    shot "$intro" "$work/intro-$f.png" 2>/dev/null || break
done
/usr/bin/python3 - "$work" "$out/intro-sweep.png" <<'PY'
import glob, shutil, sys
from PIL import Image, ImageChops
frames = sorted(glob.glob(sys.argv[1] + "/intro-*.png"))
if len(frames) < 3:
    sys.exit("caught only %d frames of the intro" % len(frames))
# How much of the picture's lit parts (the title, the seal) the frame already shows, and how
# many ray pixels it holds.
final = Image.open(frames[-1]).convert("RGB")
lit = [i for i, v in enumerate(final.convert("L").getdata()) if v > 80]
def measure(path):
    img = Image.open(path).convert("RGB")
    diff = list(ImageChops.difference(img, final).convert("L").getdata())
    revealed = sum(1 for i in lit if diff[i] < 24) / len(lit)
    rays = sum(1 for r, g, b in img.getdata() if max(r, g, b) > 200)
    return revealed, rays
measured = [(measure(p), p) for p in frames[:-1]]
middle = [(rays, p) for (revealed, rays), p in measured if 0.4 <= revealed <= 0.75]
if not middle:
    sys.exit("no frame caught the sweep half way: %s" % [round(r, 2) for (r, _), _ in measured])
shutil.copy(max(middle)[1], sys.argv[2])
PY

# 5. The guide: hold down 结局分析, then let go to show the endings.
guide=$(window_of_size 570x378)
sleep 0.5
xdotool mousemove --window "$guide" 68 148
sleep 0.2
xdotool mousedown 1
sleep 0.4
shot "$guide" "$out/guide-pressed.png"
xdotool mouseup 1
sleep 0.2
xdotool mousemove --window "$guide" 300 360
sleep 0.4
shot "$guide" "$out/guide-topic.png"
xdotool mousemove --window "$guide" 400 200 click 1
sleep 0.2
xdotool key ctrl+f
sleep 0.2
xdotool type --delay 60 "结局"
xdotool key Return
xdotool mousemove --window "$guide" 300 360
sleep 0.4
shot "$guide" "$out/guide-find.png"
xdotool key Escape

# 6. The player: open it, pick the first MP3 and press 播放.
open_player_on_first_track
xdotool mousemove --window "$player" 316 56 click 1
sleep 0.3
xdotool mousemove --window "$player" 470 380
sleep 0.8
shot "$player" "$out/player.png"

# 7. The same on a dark desktop: a dark scheme for Qt programs, a dark theme for openbox; the
#    player and the guide's warning box over the guide window.
kill "$pid"
wait "$pid" 2>/dev/null || true
mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
cp "$(dirname "$(realpath "$0")")/../../tests/app/dark-scheme.kdeglobals" "$work/config/kdeglobals"
sed 's|<name>Clearlooks</name>|<name>Onyx</name>|' /etc/xdg/openbox/rc.xml > "$work/rc.xml"
openbox --replace --config-file "$work/rc.xml" > "$work/openbox-dark.log" 2>&1 &
pids+=($!)
sleep 0.5
(cd "$music" && exec env XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 XDG_CONFIG_HOME="$work/config" \
    XDG_RUNTIME_DIR="$work/runtime" "$program") > "$work/program-dark.log" 2>&1 &
pids+=($!)
pid=$!
guide=$(window_of_size 570x378)
sleep 0.5
xdotool windowmove "$guide" 400 300
open_player_on_first_track
xdotool mousemove --window "$guide" 532 16 click 1
sleep 0.8
import -window root "png:$work/dark.png"
convert "$work/dark.png" -crop 940x640+30+60 +repage "$out/dark-desktop.png"

echo "wrote $(cd "$out" && ls intro-sweep.png guide-pressed.png guide-topic.png guide-find.png player.png dark-desktop.png | tr '\n' ' ')into $out"
