/*
 * These are data-driven tests of three text helpers: `formatSize` turning byte counts into short
 * strings, `JsonText` turning JSON values into display text, and `JsonWriter` building compact
 * JSON in the order of its calls. Each `_data` slot supplies rows that the slot of the same name
 * fetches and checks one by one.
 */
#include "base/FormatSize.h"
#include "base/JsonText.h"
#include "base/JsonWriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestText : public QObject {
    Q_OBJECT
private slots:
    void formatSize_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // Zero and negative counts both give "N/A" rather than "0 B".
        QTest::addRow("zero") << qint64(0) << "N/A";
        QTest::addRow("negative") << qint64(-5) << "N/A";
        QTest::addRow("bytes") << qint64(500) << "500 B";
        QTest::addRow("1023") << qint64(1023) << "1023 B";
        // 1024 bytes is the first count that switches units, to 1024 / 1024 = 1.0 KB; 1536 / 1024
        // gives 1.5.
        QTest::addRow("1024") << qint64(1024) << "1.0 KB";
        QTest::addRow("1536") << qint64(1536) << "1.5 KB";
        QTest::addRow("10 MB") << qint64(10485760) << "10.0 MB";
        // 3 * 1024^4 bytes divided by 1024^3 is 3072, and GB is the largest unit, so the number
        // keeps growing instead of changing unit.
        QTest::addRow("no unit past GB") << qint64(3) * 1024 * 1024 * 1024 * 1024 << "3072.0 GB";
    }
    void formatSize() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(::formatSize(bytes), text);
    }

    void jsonValuesAsText_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::addRow("string") << QByteArray(R"({"v":"x y"})") << "x y";
        QTest::addRow("whole number") << QByteArray(R"({"v":30})") << "30";
        // The value parses as a double, and its text drops the ".0" of a whole value.
        QTest::addRow("whole number written as real") << QByteArray(R"({"v":1234.0})") << "1234";
        QTest::addRow("real") << QByteArray(R"({"v":29.97})") << "29.97";
        QTest::addRow("true") << QByteArray(R"({"v":true})") << "true";
        QTest::addRow("null") << QByteArray(R"({"v":null})") << "null";
        // A missing key yields an undefined QJsonValue, which prints "null" just as an explicit
        // null does.
        QTest::addRow("missing") << QByteArray("{}") << "null";
        // Arrays come out in compact form, without the space that was in the input.
        QTest::addRow("array") << QByteArray(R"({"v":[1, "a"]})") << R"([1,"a"])";
    }
    void jsonValuesAsText() {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        const QJsonValue value = QJsonDocument::fromJson(json).object().value(u"v");
        QCOMPARE(JsonText::text(value), text);
        // `optionalText` is empty exactly for null and undefined values, and present for
        // everything else, "false" included.
        QCOMPARE(JsonText::optionalText(value).has_value(),
                 !value.isNull() && !value.isUndefined());
    }

    void writerKeepsKeyOrderAndEscapesOnlyWhatJsonNeeds() {
        JsonWriter out;
        out.beginObject();
        // Only the quote, the backslash and control characters are escaped; é is written as its
        // raw UTF-8 bytes, C3 A9.
        out.key(u"z").string(u"quote \" back\\ tab\t \u0001 \u00e9");
        out.key(u"a").number(qint64(7));
        out.key(u"m").beginArray().number(0.5).null().endArray();
        out.endObject();
        const QByteArray json = out.take();
        QCOMPARE(json, QByteArray("{\"z\":\"quote \\\" back\\\\ tab\\t \\u0001 \xc3\xa9\","
                                  "\"a\":7,\"m\":[0.5,null]}"));
        // The exact bytes are also checked to parse back as a JSON document.
        QVERIFY(!QJsonDocument::fromJson(json).isNull());
    }
};

QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
