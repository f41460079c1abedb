// The app in the user's language: the German catalogue on the real window and in the C++ texts,
// engine output left as the engine wrote it, numbers and dates the German way, English for a
// language without a catalogue; and the sources keep every text they show marked for
// translation, each with its German text.
#include "app/Application.h"
#include "app/Translations.h"
#include "base/FormatSize.h"
#include "download_manager/Records.h"
#include "history/HistoryListModel.h"
#include "messages/Messages.h"
#include "queue/JobListModel.h"

#include "Fixtures.h"
#include "LoadedApp.h"
#include "QuickFind.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VidlarkPlugin)

namespace {

const QString kSources = QStringLiteral(VIDLARK_SOURCE_DIR "/src");
const QString kGerman = QStringLiteral(VIDLARK_SOURCE_DIR "/translations/vidlark_de.ts");

QString readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The files under the sources whose names end as given.
QStringList sourceFiles(const QStringList &patterns) {
    QStringList files;
    QDirIterator it(kSources, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// A catalogue's messages that have no finished translation, and those whose translation lost or
// added a placeholder, as "context: source" lines.
QStringList catalogueFaults(const QString &path) {
    QStringList faults;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + path};
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    static const QRegularExpression placeholder(QStringLiteral("%(?:n|\\d)"));
    const auto placeholders = [](const QString &text) {
        QStringList found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();)
            found << it.next().captured();
        found.removeDuplicates();
        found.sort();
        return found;
    };
    while (!xml.atEnd()) {
        if (!xml.readNextStartElement())
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"source") {
            source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            const QString type = xml.attributes().value(QStringLiteral("type")).toString();
            QStringList forms;
            if (xml.readNext() == QXmlStreamReader::Characters)
                forms << xml.text().toString().trimmed();
            while (!(xml.isEndElement() && xml.name() == u"translation") && !xml.atEnd()) {
                if (xml.isStartElement() && xml.name() == u"numerusform")
                    forms << xml.readElementText();
                xml.readNext();
            }
            forms.removeAll(QString());
            const QString where = context + u": " + source;
            if (type == u"unfinished" || type == u"vanished" || type == u"obsolete" ||
                forms.isEmpty())
                faults << where + QStringLiteral(" (not translated)");
            for (const QString &form : std::as_const(forms)) {
                if (placeholders(form) != placeholders(source))
                    faults << where + QStringLiteral(" (placeholders differ)");
            }
        }
    }
    return faults;
}

// The texts in double quotes of a QML binding that starts at `from`, up to its end (a ";" or
// "}" outside quotes), that are not the argument of qsTr().
QStringList bareLiterals(const QString &line, qsizetype from) {
    const QChar quote(0x22);
    QStringList bare;
    for (qsizetype i = from; i < line.size(); ++i) {
        if (line.at(i) == u';' || line.at(i) == u'}')
            break;
        if (line.at(i) != quote)
            continue;
        qsizetype end = i + 1;
        while (end < line.size() && line.at(end) != quote)
            end += line.at(end) == u'\\' ? 2 : 1;
        if (!line.left(i).endsWith(u"qsTr("))
            bare << line.mid(i + 1, end - i - 1);
        i = end;
    }
    return bare;
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT
    std::unique_ptr<InstalledHome> home;

private slots:
    void initTestCase() {
        Translations::install(QLocale(QStringLiteral("de")));
        setUpApplication();
        home = std::make_unique<InstalledHome>();
    }

    void cleanupTestCase() { Translations::install(QLocale::c()); }

    // Started in German, the window speaks German: the menu, the page titles, the buttons.
    void windowShowsGerman() {
        LoadedApp loaded;
        HomePage *page = loaded.start();
        QVERIFY(page);
        QQuickItem *root = loaded.window->contentItem();
        const auto textOf = [root](const char *name) {
            QQuickItem *item = findNamed(root, name);
            return item ? item->property("text").toString() : QString();
        };
        QCOMPARE(textOf("pauseAllButton"), QStringLiteral("Alle anhalten"));
        QCOMPARE(textOf("noJobs"), QStringLiteral("Noch keine Downloads"));
    }

    // The failure table speaks German; what the engine wrote itself stays as it wrote it.
    void failureTextsGermanEngineTextRaw_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("headline");
        QTest::addRow("table row") << "ERROR: [site] abc: This video is DRM protected"
                                   << "Dieser Stream ist DRM-geschützt. Die App kann keine "
                                      "DRM-Videos herunterladen; versuchen Sie einen anderen "
                                      "Link ohne DRM.";
        QTest::addRow("http status") << "ERROR: unable to download: HTTP Error 404: Not Found"
                                     << "Seite nicht gefunden (404)";
        QTest::addRow("engine's own words")
            << "ERROR: [site] abc: The uploader has not made this clip public"
            << "The uploader has not made this clip public";
    }
    void failureTextsGermanEngineTextRaw() {
        QFETCH(QString, error);
        QFETCH(QString, headline);
        QCOMPARE(failureHeadline(error), headline);
    }

    // A job's row shows its fixed texts (kept in English in the job) in German, and the
    // engine's lines as they are.
    void jobRowsShowGerman_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("message");
        const int running = int(JobState::Running);
        const int failed = int(JobState::Failed);
        QTest::addRow("waiting for its title") << running << "Starting engine..."
                                               << ""
                                               << "Wird vorbereitet..."
                                               << ""
                                               << "Engine wird gestartet...";
        QTest::addRow("engine line") << running << "[download]  42.0% of 10.00MiB"
                                     << ""
                                     << "Wird vorbereitet..."
                                     << ""
                                     << "[download]  42.0% of 10.00MiB";
        QTest::addRow("cancelled") << failed << "Failed"
                                   << "Cancelled"
                                   << "Wird vorbereitet..."
                                   << "Abgebrochen"
                                   << "Abgebrochen";
        QTest::addRow("engine error")
            << failed << "Failed"
            << "ERROR: [site] abc: Unable to download webpage: HTTP Error 404"
            << "Wird vorbereitet..."
            << "Seite nicht gefunden (404)"
            << "ERROR: [site] abc: Unable to download webpage: HTTP Error 404";
    }
    void jobRowsShowGerman() {
        QFETCH(int, state);
        QFETCH(QString, status);
        QFETCH(QString, error);
        QFETCH(QString, title);
        QFETCH(QString, headline);
        QFETCH(QString, message);
        DownloadJob job{.id = QStringLiteral("1"),
                        .state = JobState(state),
                        .url = QStringLiteral("https://example.com/v"),
                        .status = status};
        if (!error.isEmpty())
            job.error = error;
        JobListModel model;
        model.applySnapshot({job}, {});
        const QModelIndex row = model.index(0);
        QCOMPARE(row.data(JobListModel::TitleRole).toString(), title);
        QCOMPARE(row.data(JobListModel::HeadlineRole).toString(), headline);
        QCOMPARE(row.data(JobListModel::MessageRole).toString(), message);
    }

    // Sizes with a decimal comma, dates day first; no digit groups in sizes.
    void numbersAndDatesGerman() {
        QCOMPARE(formatSize(1536), QStringLiteral("1,5 KB"));
        QCOMPARE(formatSize(1023), QStringLiteral("1023 B"));
        QCOMPARE(formatSize(0), QStringLiteral("k. A."));
        HistoryListModel model;
        const QDateTime completed(QDate(2026, 3, 14), QTime(9, 5));
        model.applySnapshot({HistoryEntry{
            QStringLiteral("1"), QStringLiteral("Clip"), QString(), QStringLiteral("/f/clip.mp4"),
            3 * 1024 * 1024 / 2, Instant{completed.toMSecsSinceEpoch() * 1000, false}, QString()}});
        QCOMPARE(model.index(0).data(HistoryListModel::SizeTextRole).toString(),
                 QStringLiteral("1,5 MB"));
        QVERIFY2(model.index(0)
                     .data(HistoryListModel::CompletedTextRole)
                     .toString()
                     .startsWith(QStringLiteral("14.03.26")),
                 qPrintable(model.index(0).data(HistoryListModel::CompletedTextRole).toString()));
    }

    // A language without a catalogue, and English, show the source texts with English numbers.
    void otherLanguagesFallBackToEnglish_data() {
        QTest::addColumn<QString>("language");
        QTest::addRow("unknown") << "xx";
        QTest::addRow("without catalogue") << "ja";
        QTest::addRow("English") << "en_US";
    }
    void otherLanguagesFallBackToEnglish() {
        QFETCH(QString, language);
        qputenv("VIDLARK_LANGUAGE", language.toUtf8());
        Translations::install();
        QCOMPARE(QCoreApplication::translate("HomePage", "Engine activated"),
                 QStringLiteral("Engine activated"));
        QCOMPARE(failureHeadline(QStringLiteral("HTTP Error 404")),
                 QStringLiteral("Page not found (404)"));
        if (language != u"ja") {
            QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
            QCOMPARE(formatSize(1536), QStringLiteral("1.5 KB"));
        }
        qunsetenv("VIDLARK_LANGUAGE");
        Translations::install(QLocale(QStringLiteral("de")));
    }

    // Every text a view binds to a text property is marked for translation (qsTr); names of the
    // product, single letters and addresses are not texts.
    void qmlTextsAreMarked() {
        static const QRegularExpression textProperty(
            QStringLiteral(R"((?<![\w.])(?:text|title|subtitle|placeholderText|ToolTip\.text|)"
                           R"(Accessible\.name|Accessible\.description|label|tip)\s*:)"));
        static const QRegularExpression words(QStringLiteral("[A-Za-z]{2}"));
        QStringList unmarked;
        for (const QString &path : sourceFiles({QStringLiteral("*.qml")})) {
            const QStringList lines = readAll(path).split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QString &line = lines.at(i);
                if (line.trimmed().startsWith(u"//") || line.contains(u"property "))
                    continue;
                for (auto binding = textProperty.globalMatch(line); binding.hasNext();) {
                    for (const QString &text : bareLiterals(line, binding.next().capturedEnd())) {
                        if (text.size() > 1 && text != u"Vidlark" && !text.contains(u"://") &&
                            text.contains(words))
                            unmarked << QStringLiteral("%1:%2: %3")
                                            .arg(QFileInfo(path).fileName())
                                            .arg(i + 1)
                                            .arg(text);
                    }
                }
            }
        }
        QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(u'\n')));
    }

    // The C++ that reports to the status line, the Site Login sheet or the desktop's
    // notifications hands over marked texts, not bare literals.
    void statusTextsAreMarked() {
        static const QRegularExpression bareReport(QStringLiteral(
            "\\b(show|showNotice|showProblemNotice|postMessage|message|notify|setInfo|"
            "setPreviewError|runAction|runRequest)\\((?:[^;]*?,\\s*)?QStringLiteral\\(\"[A-Za-z]"));
        QStringList unmarked;
        for (const QString &path : sourceFiles({QStringLiteral("*.cpp")})) {
            const QString text = readAll(path);
            for (auto it = bareReport.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                unmarked << QStringLiteral("%1:%2: %3")
                                .arg(QFileInfo(path).fileName())
                                .arg(text.left(match.capturedStart()).count(u'\n') + 1)
                                .arg(match.captured().simplified());
            }
        }
        QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(u'\n')));
    }

    // The German catalogue holds every text the sources mark, each translated with the same
    // placeholders: lupdate run over the sources into a copy of it adds nothing unfinished.
    void germanCatalogueComplete() {
        QVERIFY2(catalogueFaults(kGerman).isEmpty(),
                 qPrintable(catalogueFaults(kGerman).join(u'\n')));
        const QString lupdate = QStringLiteral(VIDLARK_LUPDATE);
        if (!QFileInfo(lupdate).isExecutable())
            QSKIP("lupdate is not installed");
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("vidlark_de.ts"));
        QVERIFY(QFile::copy(kGerman, copy));
        QProcess run;
        run.start(lupdate, {QStringLiteral("-locations"), QStringLiteral("none"),
                            QStringLiteral("-no-obsolete"), QStringLiteral("-silent"), kSources,
                            QStringLiteral("-ts"), copy});
        QVERIFY(run.waitForFinished(120000));
        QCOMPARE(run.exitCode(), 0);
        const QStringList faults = catalogueFaults(copy);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
