// Saving the analysed media's still image into Documents/thumbnails, against a loopback server.
#include "download_page/DownloadForm.h"
#include "media_card/Thumbnails.h"

#include "LoopbackServer.h"
#include "TestSupport.h"
#include "page_services/StatusLine.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {

// Image body: 8 signature bytes followed by 2048 filler bytes; every successful save must write
// exactly these bytes.
const QByteArray kImage = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(2048, 'x');
// Status text expected when the image server answers 401 or 403; the same text is used in the
// messages tests.
const QString kBlocked =
    QStringLiteral("The site blocked access. Sign in with Chrome, Edge, Firefox, Brave, or Safari, "
                   "open/play the video once, then try again. The desktop engine will reuse that "
                   "browser session automatically.");

// A documents folder of its own, and a form with an analysed media whose image the loopback
// server answers as the test says.
struct SaveSetup {
    // Temporary home folder, removed with the setup, so every test starts with no Documents
    // folder.
    QTemporaryDir home;
    // HOME and the config folder point inside the temporary folder, so the form's Documents folder
    // is `documents()` and no real files are touched.
    ScopedEnv homeEnv{"HOME", home.path().toUtf8()};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8()};
    // Reply the server gives to every request; tests set it after construction, because the lambda
    // reads it at request time.
    HttpReply reply;
    // Declared after `reply` so that the captured member exists before the server can answer.
    LoopbackServer server{[this](const HttpRequest &) { return reply; }};
    StatusLine status{QString()};
    // Declared after `status`, which it is given a pointer to, so the status line is built first
    // and destroyed last.
    DownloadForm form{nullptr, &status};

    QString documents() const { return home.path() + QStringLiteral("/Documents"); }
    QString thumbnails() const { return documents() + QStringLiteral("/thumbnails"); }
    // The page address is fixed; only the image address, on the loopback server, varies with
    // `imagePath`.
    void analysed(const QString &title, const QString &imagePath = QStringLiteral("/img/hq.jpg")) {
        MediaInfo info;
        info.url = QStringLiteral("https://media.example.com/watch/1");
        info.title = title;
        info.thumbnail = server.url(imagePath);
        form.showMedia(info);
    }
    // Both success and failure are reported only through the status line, so its text after the
    // await is the result.
    QString save() {
        await(form.downloadThumbnail());
        return status.text();
    }
    QStringList files() const {
        // Hidden and system files are listed too, so stray or temporary files would break the
        // count checks.
        return QDir(thumbnails()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
};

// An empty `contentType` sends no Content-Type header, which makes the extension come from the
// image path.
HttpReply image(const QByteArray &contentType, const QByteArray &body = kImage) {
    HttpReply reply;
    reply.body = body;
    if (!contentType.isEmpty())
        reply.headers.emplaceBack("Content-Type", contentType);
    return reply;
}

} // namespace

class TestThumbnails : public QObject {
    Q_OBJECT
private slots:
    // Each forbidden or control character becomes "_" and runs of them merge into one; spaces
    // stay. A title that is empty or blank after trimming gives "thumbnail", but one made only of
    // forbidden characters gives "_". The stem is cut to 80 UTF-16 units and then trimmed: 79 "a",
    // a space, then 20 "b" is cut to 79 "a" and a space, and the space is dropped.
    void fileStem_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("stem");
        QTest::addRow("slash colon question, spaces kept") << "AC/DC: live? take 2"
                                                           << "AC_DC_ live_ take 2";
        QTest::addRow("neighbours become one underscore") << "a<>b"
                                                          << "a_b";
        QTest::addRow("every forbidden character")
            << QStringLiteral("x<>:\"/\\|?*y") << QStringLiteral("x_y");
        QTest::addRow("control characters") << QStringLiteral("a\tb\nc\x01") << "a_b_c_";
        QTest::addRow("only forbidden characters") << "?:*"
                                                   << "_";
        QTest::addRow("spaces only") << "   "
                                     << "thumbnail";
        QTest::addRow("empty") << ""
                               << "thumbnail";
        QTest::addRow("trimmed") << "  clip  "
                                 << "clip";
        QTest::addRow("100 characters, space at the cut removed")
            << QString(79, u'a') + u' ' + QString(20, u'b') << QString(79, u'a');
        QTest::addRow("exactly 80 kept") << QString(80, u'c') << QString(80, u'c');
        // The emoji is a surrogate pair at units 80–81; the cut drops the whole pair rather than
        // keep half of it, leaving 79 "d".
        QTest::addRow("cut never splits a character")
            << QString(79, u'd') + QStringLiteral("\U0001F600 tail") << QString(79, u'd');
    }
    void fileStem() {
        QFETCH(QString, title);
        QFETCH(QString, stem);
        QCOMPARE(safeFileStem(title), stem);
    }

    // A webp, png or gif content type wins over the path, case-insensitively. "image/jpeg" and
    // unknown types fall back to the path's suffix, so a png path gives png. Only the path's
    // suffix counts, also case-insensitively; the query and fragment are ignored. Anything else,
    // including an address that does not parse, gives "jpg".
    void extension_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("contentType"); // "-" for none
        QTest::addColumn<QString>("extension");
        QTest::addRow("webp type wins over the path") << "https://i.example.com/a.png"
                                                      << "image/webp"
                                                      << "webp";
        QTest::addRow("jpeg type, png path") << "https://i.example.com/a.png"
                                             << "image/jpeg"
                                             << "png";
        QTest::addRow("png type, upper case") << "https://i.example.com/a"
                                              << "IMAGE/PNG"
                                              << "png";
        QTest::addRow("gif type") << "https://i.example.com/a.jpg"
                                  << "image/gif"
                                  << "gif";
        QTest::addRow("no type, capital suffix before a query")
            << "https://i.example.com/pic.PNG?size=large"
            << "-"
            << "png";
        QTest::addRow("no type, webp path") << "https://i.example.com/x/y.webp"
                                            << "-"
                                            << "webp";
        QTest::addRow("no type, gif path") << "https://i.example.com/y.gif#frag"
                                           << "-"
                                           << "gif";
        QTest::addRow("query is never looked at") << "https://i.example.com/img?format=.png"
                                                  << "-"
                                                  << "jpg";
        QTest::addRow("jpeg") << "https://i.example.com/a.jpg"
                              << "image/jpeg"
                              << "jpg";
        QTest::addRow("other type") << "https://i.example.com/a"
                                    << "application/octet-stream"
                                    << "jpg";
        QTest::addRow("path shorter than the suffix") << "https://i.example.com/a"
                                                      << "-"
                                                      << "jpg";
        QTest::addRow("empty path") << "https://i.example.com"
                                    << "-"
                                    << "jpg";
        QTest::addRow("address that does not parse") << "http://[::1"
                                                     << "-"
                                                     << "jpg";
    }
    void extension() {
        QFETCH(QString, address);
        QFETCH(QString, contentType);
        QFETCH(QString, extension);
        // "-" becomes nullopt, so "no header" stays apart from any header value.
        const std::optional<QString> type =
            contentType == u"-" ? std::nullopt : std::optional<QString>(contentType);
        QCOMPARE(thumbnailExtension(address, type), extension);
    }

    // The file name is the safe stem plus "-thumbnail." plus the extension; an empty title gives
    // "thumbnail-thumbnail.gif".
    void savedFileIsNamedByTitleAndAnswer_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("imagePath");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("fileName");
        QTest::addRow("png by content type")
            << "Sunrise"
            << "/img/hq.jpg" << QByteArray("image/png") << "Sunrise-thumbnail.png";
        // No content type, so "webp" comes from the path, even with "?v=2" after it.
        QTest::addRow("webp by path")
            << "Sunrise"
            << "/vi/1/maxres.webp?v=2" << QByteArray() << "Sunrise-thumbnail.webp";
        QTest::addRow("jpeg") << "Sunrise"
                              << "/img/hq.jpg" << QByteArray("image/jpeg")
                              << "Sunrise-thumbnail.jpg";
        QTest::addRow("forbidden characters in the title")
            << "What? A/B: test *now*"
            << "/a.jpg" << QByteArray("image/jpeg") << "What_ A_B_ test _now_-thumbnail.jpg";
        QTest::addRow("100-character title")
            << QString(79, u'n') + u' ' + QString(20, u'm') << "/a.jpg" << QByteArray("image/jpeg")
            << QString(79, u'n') + QStringLiteral("-thumbnail.jpg");
        QTest::addRow("no title") << ""
                                  << "/a.gif" << QByteArray() << "thumbnail-thumbnail.gif";
    }
    void savedFileIsNamedByTitleAndAnswer() {
        QFETCH(QString, title);
        QFETCH(QString, imagePath);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, fileName);
        SaveSetup setup;
        setup.reply = image(contentType);
        setup.analysed(title, imagePath);
        const QString path = setup.thumbnails() + u'/' + fileName;
        QCOMPARE(setup.save(), QStringLiteral("Thumbnail saved: ") + path);
        QCOMPARE(setup.files(), QStringList{fileName});
        QCOMPARE(readFile(path), kImage);
        // Exactly one GET for the image path: no probe request and no retry.
        QCOMPARE(setup.server.requests().size(), 1);
        QCOMPARE(setup.server.requests().first().method, QByteArray("GET"));
        QCOMPARE(setup.server.requests().first().path, imagePath.toUtf8());
    }

    // 401 and 403 give the blocked text; other statuses give "Thumbnail download failed (code)". A
    // 200 with an empty body is also a failure. The size row is 20 × 1024 × 1024 + 1 = 20971521
    // bytes, one byte over the limit, and the limit is shown with one decimal.
    void badAnswersAreReported_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::addRow("not found")
            << 404 << QByteArray("no such image") << "Exception: Thumbnail download failed (404)";
        QTest::addRow("server error")
            << 500 << QByteArray("oops") << "Exception: Thumbnail download failed (500)";
        QTest::addRow("forbidden") << 403 << QByteArray("go away") << kBlocked;
        QTest::addRow("unauthorized") << 401 << QByteArray("who are you") << kBlocked;
        QTest::addRow("empty body")
            << 200 << QByteArray() << "Exception: Thumbnail download failed (200)";
        QTest::addRow("larger than 20 MB")
            << 200 << QByteArray(20 * 1024 * 1024 + 1, 'x')
            << "Exception: Thumbnail download failed (the image is larger than 20.0 MB)";
    }
    void badAnswersAreReported() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        SaveSetup setup;
        setup.reply = image("image/jpeg", body);
        setup.reply.status = status;
        setup.analysed(QStringLiteral("Clip"));
        QCOMPARE(setup.save(), shown);
        // No thumbnails folder may exist after a bad answer, so the folder is created only once a
        // good image has arrived.
        QVERIFY(!QFileInfo::exists(setup.thumbnails()));
    }

    // Port 9 on loopback is expected to refuse connections; the failure is reported as a
    // ClientException whose text includes "refused".
    void unreachableHostIsReported() {
        SaveSetup setup;
        MediaInfo info;
        info.title = QStringLiteral("Clip");
        info.thumbnail = QStringLiteral("http://127.0.0.1:9/a.jpg");
        setup.form.showMedia(info);
        const QString shown = setup.save();
        QVERIFY2(shown.startsWith(QStringLiteral("ClientException: ")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("refused")), qPrintable(shown));
    }

    // The first save happens before any media is shown, the second with media that has no image;
    // both give the same message and send no request.
    void nothingToSave() {
        SaveSetup setup;
        QCOMPARE(setup.save(), QStringLiteral("No thumbnail available"));
        MediaInfo info;
        info.title = QStringLiteral("No image");
        setup.form.showMedia(info);
        QCOMPARE(setup.save(), QStringLiteral("No thumbnail available"));
        QVERIFY(setup.server.requests().isEmpty());
    }

    void remoteSwitchRefusesPageOrImage_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("thumbnail");
        QTest::addRow("image on the family's host") << "https://media.example.com/watch/1"
                                                    << "https://i.ytimg.com/vi/1/hq.jpg";
        QTest::addRow("page of the family") << "https://www.youtube.com/watch?v=1"
                                            << "https://i.example.com/hq.jpg";
    }
    // With `setDownloadControls(false, true)`, a save is refused when either the page or the image
    // is on the family's host, before any folder is created.
    void remoteSwitchRefusesPageOrImage() {
        QFETCH(QString, page);
        QFETCH(QString, thumbnail);
        SaveSetup setup;
        MediaInfo info;
        info.url = page;
        info.title = QStringLiteral("Clip");
        info.thumbnail = thumbnail;
        setup.form.showMedia(info);
        setup.form.setDownloadControls(false, true);
        QCOMPARE(setup.save(),
                 QStringLiteral("Google-related downloads are currently disabled by admin."));
        QVERIFY(!QFileInfo::exists(setup.thumbnails()));
    }

    // Two media whose titles give one name (the same title, or the same first 80 characters)
    // each keep their image: a later one gets the first free name, as downloads do.
    void sameNameGetsAFreeName() {
        // The titles are chosen so that their stems clash: three identical ones, and two
        // 81-character ones that share their first 80 characters.
        SaveSetup setup;
        const QString longTitle = QString(80, u'a');
        const QList<std::pair<QString, QByteArray>> saves{{QStringLiteral("Same"), "first"},
                                                          {QStringLiteral("Same"), "second"},
                                                          {QStringLiteral("Same"), "third"},
                                                          {longTitle + u'1', "long one"},
                                                          {longTitle + u'2', "long two"}};
        QStringList shown;
        for (const auto &[title, content] : saves) {
            setup.reply = image("image/png", content);
            setup.analysed(title);
            shown << setup.save();
        }
        const QString folder = setup.thumbnails() + u'/';
        const QString longName = longTitle + QStringLiteral("-thumbnail");
        // A clash inserts " (n)" before the extension, starting at 2; the earlier files are never
        // overwritten.
        const QStringList names{QStringLiteral("Same-thumbnail.png"),
                                QStringLiteral("Same-thumbnail (2).png"),
                                QStringLiteral("Same-thumbnail (3).png"), longName + u".png",
                                longName + QStringLiteral(" (2).png")};
        for (qsizetype i = 0; i < saves.size(); ++i) {
            QCOMPARE(shown.at(i), QStringLiteral("Thumbnail saved: ") + folder + names.at(i));
            // Each file holds the body of its own save, which shows that a later save did not
            // overwrite an earlier file.
            QCOMPARE(readFile(folder + names.at(i)), saves.at(i).second);
        }
        // Exactly five files exist, so no half-written or temporary files are left behind.
        QCOMPARE(setup.files().size(), names.size());
    }

    // A plain file is put where Documents or its thumbnails folder must be created, so creating
    // the folder fails.
    void unwritableFolderIsReported_data() {
        QTest::addColumn<QString>("blocker"); // a plain file where a folder must go
        QTest::addColumn<QString>("shownStart");
        QTest::addRow("documents is a file") << "Documents"
                                             << "FileSystemException: Creation failed, path = '";
        QTest::addRow("thumbnails is a file") << "Documents/thumbnails"
                                              << "FileSystemException: Creation failed, path = '";
    }
    void unwritableFolderIsReported() {
        QFETCH(QString, blocker);
        QFETCH(QString, shownStart);
        SaveSetup setup;
        const QString blocked = setup.home.path() + u'/' + blocker;
        // The blocker's parent is created first; for "Documents/thumbnails" this is the real
        // Documents folder.
        QVERIFY(QDir().mkpath(QFileInfo(blocked).path()));
        writeFile(blocked, "in the way");
        setup.reply = image("image/jpeg");
        setup.analysed(QStringLiteral("Clip"));
        const QString shown = setup.save();
        QVERIFY2(shown.startsWith(shownStart), qPrintable(shown));
        QVERIFY(!shown.startsWith(QStringLiteral("Thumbnail saved")));
    }
};

QTEST_GUILESS_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
