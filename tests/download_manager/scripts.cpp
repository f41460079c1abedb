// Fake engine bodies for the download tests (bash, run by the fake engine script).
#include <QByteArray>

// Writes a finished file into the folder given with --paths and prints its path, title and
// thumbnail as the engine's print lines do.
extern const QByteArray kSucceed = R"(
dir=''; prev=''
for a in "$@"; do [ "$prev" = --paths ] && dir="$a"; prev="$a"; done
echo "[download]  50.0% of 1.00KiB"
printf 'x%.0s' {1..2048} > "$dir/clip.mp4"
echo "VIDLARK_FILE:$dir/clip.mp4"
echo "VIDLARK_TITLE:A fine title"
echo "VIDLARK_THUMBNAIL:https://img.example/t.jpg"
exit 0)";

// The first call notes its process id and that of the program it starts, prints a line and
// falls silent until it is stopped.
extern const QByteArray kStallOnce =
    R"(if [ "$calls" -eq 1 ]; then echo $$ >> "$here/pids"; sleep 600 & echo $! >> "$here/pids"; echo working; wait; fi
)";

// Writes a finished file and an unfinished one into the folder given with --paths, and prints a
// path that does not exist.
extern const QByteArray kFreshFileOnly = R"(
dir=''; prev=''
for a in "$@"; do [ "$prev" = --paths ] && dir="$a"; prev="$a"; done
head -c 5000000 /dev/zero > "$dir/fresh.mp4"
head -c 100 /dev/zero > "$dir/unfinished.mp4.part"
echo "VIDLARK_FILE:$dir/missing.mp4"
exit 0)";

// Notes its process id, writes half a file into the folder given with --paths, reports 40% and
// waits; SIGTERM is noted and ends it.
extern const QByteArray kStopOnTerm = R"(
dir=''; prev=''
for a in "$@"; do [ "$prev" = --paths ] && dir="$a"; prev="$a"; done
trap 'echo TERM >> "$here/signals.log"; exit 143' TERM
echo $$ >> "$here/pids"
printf 'first half,' > "$dir/clip.mp4.part"
echo "[download]  40.0% of 1.00KiB"
sleep 600 & echo $! >> "$here/pids"; wait
exit 1)";

// As kStopOnTerm, but SIGTERM is only noted: the engine goes on waiting until it is killed.
extern const QByteArray kIgnoreTerm = R"(
dir=''; prev=''
for a in "$@"; do [ "$prev" = --paths ] && dir="$a"; prev="$a"; done
trap 'echo TERM >> "$here/signals.log"' TERM
echo $$ >> "$here/pids"
printf 'first half,' > "$dir/clip.mp4.part"
echo "[download]  40.0% of 1.00KiB"
while :; do sleep 600 & echo $! >> "$here/pids"; wait; done)";

// As kStopOnTerm, but the program it starts ignores SIGTERM: the engine ends on SIGTERM and
// leaves that program running unless it is killed.
extern const QByteArray kChildIgnoresTerm = R"(
dir=''; prev=''
for a in "$@"; do [ "$prev" = --paths ] && dir="$a"; prev="$a"; done
trap 'echo TERM >> "$here/signals.log"; exit 143' TERM
echo $$ >> "$here/pids"
printf 'first half,' > "$dir/clip.mp4.part"
(trap '' TERM; exec sleep 600) & echo $! >> "$here/pids"
echo "[download]  40.0% of 1.00KiB"
wait
exit 1)";

// Fails at once, noting each end.
extern const QByteArray kFailAtOnce = R"(
echo 'ERROR: Unable to extract the video data' >&2
echo end >> "$here/ends.log"
exit 1)";

// The first run writes half a file, reports 50% and waits to be stopped; a later run that finds
// the half in its working folder adds the rest and finishes it.
extern const QByteArray kResumable = R"(
dir=''; prev=''
for a in "$@"; do [ "$prev" = --paths ] && dir="$a"; prev="$a"; done
if [ ! -f "$dir/clip.mp4.part" ]; then
  trap 'exit 143' TERM
  printf 'first half,' > "$dir/clip.mp4.part"
  echo "[download]  50.0% of 1.00KiB"
  sleep 600 & wait
  exit 1
fi
printf 'second half' >> "$dir/clip.mp4.part"
mv "$dir/clip.mp4.part" "$dir/clip.mp4"
echo "VIDLARK_FILE:$dir/clip.mp4"
echo "VIDLARK_TITLE:A fine title"
exit 0)";

// Notes its process id and the cookie copy it was given, reports 10% and waits until the file
// "go" (every engine) or "go.<pid>" (this one) appears beside it; then finishes its file.
extern const QByteArray kWaitForGo = R"(
dir=''; cookies=''; prev=''
for a in "$@"; do
  [ "$prev" = --paths ] && dir="$a"
  [ "$prev" = --cookies ] && cookies="$a"
  prev="$a"
done
mkdir -p "$here/running"
trap 'rm -f "$here/running/$$"; exit 143' TERM
touch "$here/running/$$"
ls "$here/running" | wc -l >> "$here/concurrency"
echo "$$ $cookies" >> "$here/started"
echo "$$ $dir" >> "$here/folders"
printf 'part' > "$dir/clip.mp4.part"
echo "[download]  10.0% of 1.00KiB"
while [ ! -e "$here/go" ] && [ ! -e "$here/go.$$" ]; do sleep 0.05 & wait; done
printf 'x%.0s' {1..1024} > "$dir/clip.mp4"
rm -f "$dir/clip.mp4.part" "$here/running/$$"
echo "VIDLARK_FILE:$dir/clip.mp4"
echo "VIDLARK_TITLE:Clip $$"
exit 0)";
