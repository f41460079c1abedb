/*
 * Checks how raw failure text becomes the words users see, through three free functions and the
 * status line. Each test is data driven: a `_data` slot fills rows and its partner slot fetches
 * one row and compares a single call's result. The status line test is different: it throws a
 * `Failure` from a coroutine and lets `StatusLine::runAction` catch it and show it. The rows show
 * the required order of rules, such as DRM before 403, and which inputs are passed through
 * unchanged.
 */
#include "TestSupport.h"
#include "base/Failure.h"
#include "messages/Messages.h"
#include "page_services/StatusLine.h"

#include <QTest>

namespace {
// Expected text for sign-in, cookie and age problems; the last row also shows that the region text
// maps to this one.
const QString kSiteAccess = QStringLiteral(
    "This link needs site access. Sign in with Chrome, Edge, Firefox, Brave, or Safari, "
    "open/play the video once, then try again. The desktop engine will reuse that browser "
    "session automatically.");
// Expected region message; any input containing "geo" yields it, even inside a file path.
const QString kRegion =
    QStringLiteral("This video is region restricted. Open the link in Site Login with the required "
                   "account/region, then try again.");
const QString kUnsupported = QStringLiteral(
    "This link is not directly supported. If it is a private/login page, use Menu > Site Login "
    "first; otherwise try the direct video/HLS link.");
// Expected message for blocked access (HTTP 403 and the like); the same text also appears in the
// thumbnail tests.
const QString kBlocked = QStringLiteral(
    "The site blocked access. Sign in with Chrome, Edge, Firefox, Brave, or Safari, open/play "
    "the video once, then try again. The desktop engine will reuse that browser session "
    "automatically.");
const QString kDrm = QStringLiteral(
    "This stream is DRM protected. The app cannot download DRM video; try another non-DRM link.");
} // namespace

class TestMessages : public QObject {
    Q_OBJECT
private slots:
    // Matching is by substring and ignores case: "403" inside "403.00MiB" and "geo" inside
    // "geology" still choose a message. So the order of rules matters: the DRM row contains "403"
    // but must give the DRM text. Blank input, including only tabs and newlines, gives an empty
    // string, not a fallback message.
    void friendlyMessage_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addRow("empty") << QString() << QString();
        QTest::addRow("white space only") << QStringLiteral("  \n\t ") << QString();
        QTest::addRow("age sign-in") << QStringLiteral("ERROR: [youtube] abc: Sign in to confirm "
                                                       "your age. This video may be inappropriate")
                                     << kSiteAccess;
        QTest::addRow("cookies") << QStringLiteral("ERROR: use --cookies for authentication")
                                 << kSiteAccess;
        QTest::addRow("unsupported any case")
            << QStringLiteral("ERROR: UnSupported URL: https://example.com") << kUnsupported;
        QTest::addRow("http 403") << QStringLiteral("ERROR: unable to download video data: HTTP "
                                                    "Error 403: Forbidden")
                                  << kBlocked;
        QTest::addRow("drm before forbidden")
            << QStringLiteral("ERROR: This video is DRM protected (HTTP Error 403)") << kDrm;
        QTest::addRow("403 inside a size")
            << QStringLiteral("[download]  12.0% of 403.00MiB at 2.00MiB/s ETA 03:00") << kBlocked;
        QTest::addRow("geo inside a path")
            << QStringLiteral("[download] Destination: /data/geology/rocks.mp4") << kRegion;
        // The engine's name is replaced in every spelling and case shown, while the rest of the
        // text is kept.
        QTest::addRow("engine name hidden")
            << QStringLiteral("Exception: YT-DLP crashed; ytdlp and Yt-Dlp too")
            << QStringLiteral("Exception: engine crashed; engine and engine too");
        // Everything from "; please report this issue" to the end of that line is removed,
        // together with the trailing spaces before the link.
        QTest::addRow("request to report a bug dropped")
            << QStringLiteral(
                   "Exception: ERROR: [generic] None: Unable to download webpage: timed out "
                   "(caused by TimeoutError('timed out')); please report this issue on  "
                   "https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate "
                   "issue template. Confirm you are on the latest version using  yt-dlp -U")
            << QStringLiteral("Exception: ERROR: [generic] None: Unable to download webpage: "
                              "timed out (caused by TimeoutError('timed out'))");
        // The cut stops at the line's end, so the following WARNING line survives after the
        // newline.
        QTest::addRow("bug request on one line of several")
            << QStringLiteral("ERROR: [generic] x: HTTP Error 404: Not Found; Please report this "
                              "issue on https://example.org\nWARNING: retrying")
            << QStringLiteral("ERROR: [generic] x: HTTP Error 404: Not Found\nWARNING: retrying");
        QTest::addRow("android code")
            << QStringLiteral("android_engine_missing failed") << QStringLiteral("Engine failed");
        // The prefix up to and including the first comma is dropped and the rest is kept as is,
        // closing parenthesis included.
        QTest::addRow("platform exception")
            << QStringLiteral("PlatformException(E42, Something broke, null, null)")
            << QStringLiteral("Something broke, null, null)");
        // A traceback is cut away with the comma and white space before it.
        QTest::addRow("traceback tail")
            << QStringLiteral("Exception: boom, Traceback (most recent call last):\n  File x")
            << QStringLiteral("Exception: boom");
        // The white space of the whole app: Unicode separators and the byte order mark count.
        QTest::addRow("traceback after a no-break space")
            << QStringLiteral("Exception: boom,\u00a0Traceback (most recent call last):\n"
                              "  File \"geo.py\"")
            << QStringLiteral("Exception: boom");
        // Each of these code points must count as white space before "Traceback"; the row name
        // shows it in hex, e.g. "U+3000".
        for (const char16_t space : {u'\u2028', u'\u3000', u'\u1680', u'\u2003'}) {
            QTest::addRow("traceback after U+%04X", unsigned(space))
                << QStringLiteral("Exception: boom,") + QChar(space) +
                       QStringLiteral("Traceback: region lock")
                << QStringLiteral("Exception: boom");
        }
        QTest::addRow("byte order marks trimmed")
            << QStringLiteral("\ufeffException: boom\ufeff") << QStringLiteral("Exception: boom");
        // A thumbnail 404 has no table entry and passes through unchanged, while the 403 row below
        // maps to the blocked message.
        QTest::addRow("thumbnail 404 unchanged")
            << QStringLiteral("Exception: Thumbnail download failed (404)")
            << QStringLiteral("Exception: Thumbnail download failed (404)");
        QTest::addRow("thumbnail 403")
            << QStringLiteral("Exception: Thumbnail download failed (403)") << kBlocked;
        // The function's output is not a fixed point: feeding the region message back in yields
        // the site-access message.
        QTest::addRow("region text maps again to access") << kRegion << kSiteAccess;
    }
    void friendlyMessage() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(::friendlyMessage(input), expected);
    }

    // A failed row's headline: the failure table's words, a short line for HTTP and network
    // failures, else the engine's first error line without its prefixes; never its warnings.
    void failureHeadline_data() {
        // Expected headlines come from the first ERROR line; the WARNING lines placed before it
        // must be skipped.
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("headline");
        const QString warnings = QStringLiteral(
            "WARNING: \"-f best\" selects the best pre-merged format which is often not the best "
            "option.\nWARNING: To let the engine download and merge the best available formats, "
            "use \"-f bv*+ba/b\"\n");
        // The 404 is recognised inside the long engine line, and the bug-report tail plays no part
        // in the headline.
        QTest::addRow("page not found")
            << warnings + "ERROR: [generic] Unable to download webpage: HTTP Error 404: Not "
                          "Found (caused by <HTTPError 404>); please report this issue on "
                          "https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the "
                          "appropriate issue template. Confirm you are on the latest version "
                          "using  yt-dlp -U"
            << "Page not found (404)";
        QTest::addRow("server error") << "ERROR: Unable to download webpage: HTTP Error 503"
                                      << "The site had a server error (503)";
        // A 403 gives the same text as `friendlyMessage`, not a short HTTP line.
        QTest::addRow("failure table row") << "ERROR: HTTP Error 403: Forbidden" << kBlocked;
        QTest::addRow("time-out") << warnings + "ERROR: Read timed out."
                                  << "The site did not answer in time";
        // Both the "ERROR:" prefix and the "[generic] abc123:" prefix are stripped, leaving only
        // the engine's own words.
        QTest::addRow("engine error line")
            << warnings + "ERROR: [generic] abc123: Unable to extract the video data"
            << "Unable to extract the video data";
        // Text with no known pattern, e.g. "Download failed" or "Cancelled", is returned
        // unchanged.
        QTest::addRow("plain text") << "Download failed"
                                    << "Download failed";
        QTest::addRow("cancelled") << "Cancelled"
                                   << "Cancelled";
    }
    void failureHeadline() {
        QFETCH(QString, error);
        QFETCH(QString, headline);
        QCOMPARE(::failureHeadline(error), headline);
    }

    // The engine installer's and the file system's own failures are shown in their own words;
    // other failures go through friendlyMessage.
    void statusLineShowsPlainFailuresAsTheyAre_data() {
        // With `plain` true the row calls `Failure::plain()` before throwing; `shown` is the
        // status line's final text.
        QTest::addColumn<QString>("message");
        QTest::addColumn<FailureKind>("kind");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<QString>("shown");
        // Even though it contains "403", a plain failure is not mapped to the blocked message;
        // only the kind prefix "Exception: " is added.
        QTest::addRow("installer 403")
            << QStringLiteral("Engine update failed (403)") << FailureKind::Exception << true
            << QStringLiteral("Exception: Engine update failed (403)");
        // A FileSystem failure keeps its words without `plain()`, under the "FileSystemException:
        // " prefix.
        QTest::addRow("file error in a home folder")
            << QStringLiteral("Permission denied, path = '/home/george/bin/yt-dlp'")
            << FailureKind::FileSystem << false
            << QStringLiteral(
                   "FileSystemException: Permission denied, path = '/home/george/bin/yt-dlp'");
        // A non-plain Exception goes through the friendly mapping, so the 403 becomes the blocked
        // message.
        QTest::addRow("site answer") << QStringLiteral("ERROR: HTTP Error 403: Forbidden")
                                     << FailureKind::Exception << false << kBlocked;
    }
    void statusLineShowsPlainFailuresAsTheyAre() {
        QFETCH(QString, message);
        QFETCH(FailureKind, kind);
        QFETCH(bool, plain);
        QFETCH(QString, shown);
        Failure failure(message, kind);
        if (plain)
            failure.plain();
        StatusLine status(QStringLiteral("Starting"));
        // The unreachable `co_return` makes the lambda a coroutine, so the throw happens inside
        // the task and reaches `runAction` only when it is awaited.
        auto flow = [](Failure toThrow) -> QCoro::Task<> {
            throw toThrow;
            co_return;
        };
        await(status.runAction(&status, flow(failure)));
        QCOMPARE(status.text(), shown);
    }

    // Expected values: a PlatformException gives its second field, while empty input or input
    // starting with a comma gives "Starting app...".
    void cleanStartupError_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addRow("platform exception")
            << QStringLiteral("PlatformException(channel-error, Unable to establish, null)")
            << QStringLiteral("Unable to establish");
        QTest::addRow("empty") << QString() << QStringLiteral("Starting app...");
        QTest::addRow("leading comma")
            << QStringLiteral(", anything") << QStringLiteral("Starting app...");
        // A byte order mark after the comma is trimmed like white space, so the result matches the
        // row without it.
        QTest::addRow("platform exception, byte order mark")
            << QStringLiteral("PlatformException(channel-error,\ufeffUnable to establish, null)")
            << QStringLiteral("Unable to establish");
        QTest::addRow("plain text trimmed") << QStringLiteral("  Exception: no media backend  ")
                                            << QStringLiteral("Exception: no media backend");
    }
    void cleanStartupError() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(::cleanStartupError(input), expected);
    }
};

QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
