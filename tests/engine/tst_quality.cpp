/*
 * Tests how a JSON list of stream formats becomes the ordered quality choices a user picks from,
 * and how selector strings are derived from them. Two helpers parse JSON text into objects, and a
 * shared fixture list feeds buildQualityOptions so its labels, selectors and sizes are checked
 * together. Other slots cover codec naming, the chain of fallback selectors tried in turn, and
 * cutting a selector down to alternatives that give a single file. They also check that
 * out-of-range numbers are clamped and that text in a numeric field raises Failure. Each slot
 * builds its own input, so the slots do not depend on each other's order.
 */
#include "engine/QualityOptions.h"

#include "TestSupport.h"
#include "base/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

// Parses a JSON array into its elements. An element that is not an object becomes an empty object,
// and text that does not parse as an array gives an empty list.
QList<QJsonObject> formats(const QByteArray &json) {
    QList<QJsonObject> list;
    for (const QJsonValue &value : QJsonDocument::fromJson(json).array())
        list.append(value.toObject());
    return list;
}

// Parses a single object; text that is not a JSON object gives an empty object.
QJsonObject format(const QByteArray &json) {
    return QJsonDocument::fromJson(json).object();
}

// A small formats list: a storyboard, a muxed 360p, a video-only 1080p and its duplicate (only
// the url differs), a 1080p at another bitrate, two audio streams (webm with a higher bitrate,
// m4a preferred for merging), and a 720p60.
const QByteArray kFormats = R"([
 {"format_id":"sb0","ext":"mhtml","protocol":"mhtml","vcodec":"none","acodec":"none"},
 {"format_id":"18","ext":"mp4","vcodec":"avc1.42001E","acodec":"mp4a.40.2","width":640,"height":360,"fps":30,"tbr":500.4,"filesize":1000000,"url":"u18"},
 {"format_id":"137","ext":"mp4","vcodec":"avc1.640028","acodec":"none","width":1920,"height":1080,"fps":29.97,"tbr":4400,"filesize":50000000,"url":"a"},
 {"format_id":"137","ext":"mp4","vcodec":"avc1.640028","acodec":"none","width":1920,"height":1080,"fps":29.97,"tbr":4400,"filesize":50000000,"url":"b"},
 {"format_id":"248","ext":"webm","vcodec":"vp9","acodec":"none","width":1920,"height":1080,"fps":29.97,"tbr":2500,"filesize_approx":30000000},
 {"format_id":"251","ext":"webm","vcodec":"none","acodec":"opus","abr":160.5,"filesize":4000000},
 {"format_id":"140","ext":"m4a","vcodec":"none","acodec":"mp4a.40.2","tbr":129.5,"filesize":3000000},
 {"format_id":"298","ext":"mp4","vcodec":"avc1.4d4020","acodec":"none","width":1280,"height":720,"fps":60,"tbr":3000}
])";

} // namespace

class TestQuality : public QObject {
    Q_OBJECT
private slots:
    void optionListFromFormats() {
        // The expected order is: the combined best choice first, then video by height from high to
        // low, the muxed 360p, the audio streams by bitrate, and "Audio only" last. The storyboard
        // yields no row, and the two 137 entries that differ only in url collapse into one.
        const QList<QualityOption> options = buildQualityOptions(formats(kFormats));
        QStringList labels, selectors;
        QList<qint64> sizes;
        for (const QualityOption &option : options) {
            labels << option.label;
            selectors << option.selector;
            // Worked sizes: 137 is 50000000 + 4000000 = 54000000, and 248 takes its
            // filesize_approx, 30000000 + 4000000. 298 has no size of its own, so it shows only
            // the 4000000 of the audio.
            sizes << option.sizeBytes;
        }
        // Rates are rounded in labels: fps 29.97 shows as 30fps, tbr 500.4 as 500k, abr 160.5 as
        // 161k and tbr 129.5 as 130k.
        QCOMPARE(labels, (QStringList{
                             "Best video + audio",
                             "1920x1080 MP4 30fps H264 + audio 4400k",
                             "1920x1080 WEBM 30fps VP9 + audio 2500k",
                             "1280x720 MP4 60fps H264 + audio 3000k",
                             "640x360 MP4 30fps H264 500k",
                             "Audio WEBM OPUS 161k",
                             "Audio M4A AAC 130k",
                             "Audio only",
                         }));
        // Video-only streams merge with 140, the m4a stream, even though 251 has the higher
        // bitrate.
        QCOMPARE(selectors, (QStringList{bestVideoAudioSelector, "137+140", "248+140", "298+140",
                                         "18", "251", "140", "bestaudio/best"}));
        // Video-only streams carry the size of the highest-bitrate audio (251) on top.
        QCOMPARE(sizes,
                 (QList<qint64>{0, 54000000, 34000000, 4000000, 1000000, 4000000, 3000000, 0}));
        QCOMPARE(options.at(1).height, 1080);
        // The closing "Audio only" row carries a zero height.
        QVERIFY(!options.last().height);
    }

    // Audio-only choices say so (their rows show a sound icon, not a film).
    void audioChoicesAreMarked() {
        const QList<QualityOption> options = buildQualityOptions(formats(kFormats));
        // Whether a row counts as audio-only must agree with its selector or its label.
        for (const QualityOption &option : options)
            QCOMPARE(option.audioOnly, option.selector == QStringLiteral("bestaudio/best") ||
                                           option.label.startsWith(QStringLiteral("Audio")));
        // The individual audio stream 251 is marked as well, not only the generic audio choice.
        QVERIFY(std::any_of(options.begin(), options.end(), [](const QualityOption &o) {
            return o.audioOnly && o.selector == u"251";
        }));
        QVERIFY(audioOnlyOption().audioOnly);
        QVERIFY(!bestVideoAudioOption().audioOnly);
    }

    void emptyAndAudiolessLists() {
        // An empty list still offers the combined best choice, but no "Audio only" row.
        QCOMPARE(buildQualityOptions({}), QList<QualityOption>{bestVideoAudioOption()});
        // With a video-only stream and no audio stream, the merge selector falls back to the video
        // alone. The label starts with "480p" because there is no width, and the count of two
        // shows no "Audio only" row is added.
        const auto options = buildQualityOptions(formats(
            R"([{"format_id":"1","vcodec":"avc1","acodec":"none","height":480,"tbr":800,"filesize":100}])"));
        QCOMPARE(options.size(), 2);
        QCOMPARE(options.at(1).selector, QStringLiteral("1+bestaudio/1"));
        QCOMPARE(options.at(1).label, QStringLiteral("480p H264 + audio 800k"));
    }

    void differentTbrMeansAnotherOption() {
        const auto options = buildQualityOptions(formats(
            R"([{"format_id":"1","vcodec":"avc1","acodec":"aac","height":480,"tbr":800},
                {"format_id":"1","vcodec":"avc1","acodec":"aac","height":480,"tbr":801}])"));
        // Two rows that differ only in tbr (800 against 801) stay separate options, so the best
        // choice plus two makes three.
        QCOMPARE(options.size(), 3);
    }

    // Numbers beyond what the sizes and labels can hold are limited, never wrapped around.
    void outOfRangeNumbers_data() {
        // Each row holds the formats JSON, then the expected label and size of the option at index
        // 1.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("size");
        // 9e18 + 9e18 passes the qint64 maximum of about 9.22e18, so the merged size stops at that
        // maximum. The label has no rate because no tbr is given.
        QTest::addRow("sizes that add up past 64 bits")
            << QByteArray(
                   R"([{"format_id":"1","vcodec":"avc1","acodec":"none","height":480,"filesize":9e18},
                 {"format_id":"2","vcodec":"none","acodec":"aac","abr":128,"filesize":9e18}])")
            << QStringLiteral("480p H264 + audio") << std::numeric_limits<qint64>::max();
        // A filesize of 1e20 cannot fit in 64 bits, so the filesize_approx of 5 is used instead.
        // The audio codec makes this a muxed row, so its label has no "+ audio".
        QTest::addRow("size beyond 64 bits")
            << QByteArray(
                   R"([{"format_id":"1","vcodec":"avc1","acodec":"aac","height":480,"filesize":1e20,"filesize_approx":5}])")
            << QStringLiteral("480p H264") << qint64(5);
        // The fps of 1e20 is printed in full digits, while the negative tbr leaves the rate out of
        // the label.
        QTest::addRow("huge rates")
            << QByteArray(
                   R"([{"format_id":"1","vcodec":"avc1","acodec":"aac","height":480,"fps":1e20,"tbr":-1e30,"filesize":7}])")
            << QStringLiteral("480p 100000000000000000000fps H264") << qint64(7);
    }
    void outOfRangeNumbers() {
        QFETCH(QByteArray, json);
        QFETCH(QString, label);
        QFETCH(qint64, size);
        const auto options = buildQualityOptions(formats(json));
        // Checking the count first keeps the at(1) lookups within range.
        QVERIFY(options.size() >= 2);
        QCOMPARE(options.at(1).label, label);
        QCOMPARE(options.at(1).sizeBytes, size);
    }

    // The size audio is looked for only when a video option needs it: a stray value in a
    // stream that no option reads ends nothing.
    void unneededFieldsAreNotRead() {
        // Only the combined choice and the muxed 360p come out, and the size is the muxed stream's
        // 5.
        const auto options = buildQualityOptions(formats(
            R"([{"format_id":"18","vcodec":"avc1","acodec":"mp4a","height":360,"filesize":5},
                {"vcodec":"none","acodec":"opus","abr":"stray","filesize":7}])"));
        QCOMPARE(options.size(), 2);
        QCOMPARE(options.at(1).sizeBytes, 5);
        // Once a video-only stream needs it, the stray value is an error again.
        QVERIFY_THROWS_EXCEPTION(
            Failure,
            buildQualityOptions(formats(
                R"([{"format_id":"137","vcodec":"avc1","acodec":"none","height":1080,"filesize":5},
                    {"vcodec":"none","acodec":"opus","abr":"stray","filesize":7}])")));
    }

    void nonNumericFieldIsATypeError() {
        // Success here means a Failure of kind Type; returning without any exception fails the
        // slot.
        try {
            buildQualityOptions(formats(R"([{"format_id":"1","vcodec":"avc1","height":"tall"}])"));
            QFAIL("a text height was accepted");
        } catch (const Failure &failure) {
            QCOMPARE(failure.kind(), FailureKind::Type);
        }
    }

    void codecLabel_data() {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("label");
        QTest::addRow("av1") << "av01.0.08M.08"
                             << "AV1";
        QTest::addRow("vp9") << "vp9"
                             << "VP9";
        QTest::addRow("vp09 falls to the name") << "vp09.00.40.08"
                                                << "VP09";
        QTest::addRow("avc upper case") << "AVC1.4d401f"
                                        << "H264";
        QTest::addRow("hevc") << "hev1.1.6.L93"
                              << "H265";
        QTest::addRow("aac") << "mp4a.40.2"
                             << "AAC";
        QTest::addRow("opus") << "opus"
                              << "OPUS";
        QTest::addRow("mp3") << "mp3"
                             << "MP3";
        QTest::addRow("none") << "none"
                              << "";
        QTest::addRow("None is a codec") << "None"
                                         << "";
        QTest::addRow("empty") << ""
                               << "";
    }
    void codecLabel() {
        QFETCH(QString, codec);
        QFETCH(QString, label);
        QCOMPARE(::codecLabel(codec), label);
    }

    void fallbackSelectors_data() {
        // A chain is expected to go from the given selector through ever broader alternatives down
        // to plain "best". The selector is left out when it is blank, and it is not repeated when
        // it already equals the combined best selector.
        QTest::addColumn<QString>("selector");
        QTest::addColumn<bool>("audioOnly");
        QTest::addColumn<QStringList>("expected");
        // Only this height-limited default gains an extra step that keeps the height cap but
        // prefers a stream with audio; the 137+140 row does not.
        QTest::addRow("default 360")
            << "best[height<=360]/best" << false
            << QStringList{"best[height<=360]/best",
                           "best[height<=360][acodec!=none]/best[height<=360]/best",
                           bestVideoAudioSelector, "best[acodec!=none]/best", "best"};
        QTest::addRow("option") << "137+140" << false
                                << QStringList{"137+140", bestVideoAudioSelector,
                                               "best[acodec!=none]/best", "best"};
        QTest::addRow("best video + audio")
            << bestVideoAudioSelector << false
            << QStringList{bestVideoAudioSelector, "best[acodec!=none]/best", "best"};
        // When audio-only is asked for, the given selector is not used at all.
        QTest::addRow("audio only ignores the selector")
            << "137+140" << true << QStringList{"bestaudio/best", "best"};
        QTest::addRow("blank selector dropped")
            << "  " << false
            << QStringList{bestVideoAudioSelector, "best[acodec!=none]/best", "best"};
    }
    void fallbackSelectors() {
        QFETCH(QString, selector);
        QFETCH(bool, audioOnly);
        QFETCH(QStringList, expected);
        QCOMPARE(::fallbackSelectors(selector, audioOnly), expected);
    }

    // Without ffmpeg only the alternatives that give one file are left.
    void singleFileSelector_data() {
        // Alternatives are split at slashes outside brackets and spaces are trimmed. Any
        // alternative that merges with a plus outside a filter is dropped, and a group is dropped
        // whole if one of its alternatives merges. When nothing is left, the result is empty.
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("expected");
        QTest::addRow("best video + audio")
            << bestVideoAudioSelector << "best[vcodec!=none][acodec!=none]/best";
        QTest::addRow("one option") << "137+140"
                                    << "";
        QTest::addRow("single files kept")
            << "best[height<=360][acodec!=none]/best[height<=360]/best"
            << "best[height<=360][acodec!=none]/best[height<=360]/best";
        QTest::addRow("plus inside a filter") << "best[format_note*=a+b]/137+140"
                                              << "best[format_note*=a+b]";
        QTest::addRow("slash inside a filter") << "bv[url*=/v/]+ba/b[url*=/a/]"
                                               << "b[url*=/a/]";
        QTest::addRow("group that merges") << "(bv+ba/b)[height<=720]/worst"
                                           << "worst";
        QTest::addRow("group of single files") << "(b/w)[height<=720]/bv+ba"
                                               << "(b/w)[height<=720]";
        QTest::addRow("spaces") << " bv+ba / best "
                                << "best";
        QTest::addRow("empty") << ""
                               << "";
    }
    void singleFileSelector() {
        QFETCH(QString, selector);
        QFETCH(QString, expected);
        QCOMPARE(::singleFileSelector(selector), expected);
    }

    void labels() {
        // The audio label is built from ext, codec and tbr rounded to 130k. The video label uses
        // the height alone as 720p and rounds 29.97 to 30fps; it adds no "+ audio" because the
        // stream already has audio.
        QCOMPARE(audioLabel(format(R"({"ext":"m4a","acodec":"mp4a.40.2","tbr":129.5})")),
                 QStringLiteral("Audio M4A AAC 130k"));
        QCOMPARE(videoLabel(format(
                     R"({"height":720,"ext":"mp4","vcodec":"avc1","acodec":"aac","fps":29.97})")),
                 QStringLiteral("720p MP4 30fps H264"));
    }
};

QTEST_GUILESS_MAIN(TestQuality)
#include "tst_quality.moc"
