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

// The first call prints a line and falls silent until it is terminated.
extern const QByteArray kStallOnce =
    R"(if [ "$calls" -eq 1 ]; then trap 'echo killed >> "$here/stall.log"; exit 143' TERM; echo working; sleep 30 & wait; fi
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
