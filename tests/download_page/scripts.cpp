// Fake engine body for the Download page tests (bash, run by the fake engine script).
#include <QByteArray>

// Analysis answers with a small page (or the error in VIDLARK_TEST_ANALYSIS_ERROR, after
// VIDLARK_TEST_ANALYSIS_DELAY seconds); downloads write a small file and print its path.
extern const QByteArray kPageEngine = R"(
case " $* " in
  *" --dump-single-json "*)
    sleep "${VIDLARK_TEST_ANALYSIS_DELAY:-0}"
    if [ -n "$VIDLARK_TEST_ANALYSIS_ERROR" ]; then echo "$VIDLARK_TEST_ANALYSIS_ERROR" >&2; exit 1; fi
    echo '{"title":"Clip","uploader":"Ann","webpage_url":"https:\/\/page.example.com\/watch","formats":[{"format_id":"18","ext":"mp4","vcodec":"avc1","acodec":"mp4a","height":360,"width":640,"filesize":1536}],"subtitles":{"en":[{"ext":"vtt"}],"de":[{"ext":"vtt","name":"Deutsch"}]}}'
    exit 0 ;;
esac
sleep 0.1
dir=''; prev=''
for a in "$@"; do [ "$prev" = --paths ] && dir="$a"; prev="$a"; done
echo media > "$dir/clip.mp4"
echo "VIDLARK_FILE:$dir/clip.mp4"
exit 0)";
