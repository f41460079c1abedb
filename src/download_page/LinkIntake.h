#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class DownloadForm;
class QWindow;

// Text and links that come into the link box from outside the app: the clipboard, through the
// paste button or the suggestion offered when a window of the app becomes active, and text or
// links dropped on the window. The box is only ever filled on the user's act: the suggestion
// says how many links the clipboard holds and waits for a click. A text of more than 100,000
// characters (a long chat log) goes in as its links, one a line: the box would take seconds to
// lay it out.
class LinkIntake : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by HomePage")
    // How many links the clipboard suggestion offers; 0 while there is none.
    Q_PROPERTY(int suggestedCount READ suggestedCount NOTIFY suggestionChanged)
    Q_PROPERTY(QString suggestionText READ suggestionText NOTIFY suggestionChanged)
public:
    explicit LinkIntake(DownloadForm *form, QObject *parent = nullptr);

    int suggestedCount() const { return int(m_suggested.size()); }
    QString suggestionText() const;

    // Whether the clipboard suggestion is offered at all (a setting); turning it off takes back
    // the one shown.
    void setSuggestionsEnabled(bool enabled);

    // Adds the clipboard's text (or, without text, its web links) to the link box.
    Q_INVOKABLE void paste();
    // Whether the clipboard's text is too long to go into the box as it is; the box's own paste
    // then hands over to paste().
    Q_INVOKABLE bool clipboardTextIsLong() const;
    // Adds the suggested links to the link box, one a line.
    Q_INVOKABLE void acceptSuggestion();
    Q_INVOKABLE void dismissSuggestion();
    // Adds the dropped web links (text/uri-list) to the link box, or the dropped text when the
    // drop holds no URLs. Dropped files are not links and are left out.
    Q_INVOKABLE void drop(const QVariantList &urls, const QString &text);

signals:
    void suggestionChanged();
    // Text from outside the app went into the link box.
    void linksReceived();

private:
    void onFocusWindowChanged(QWindow *window);
    // Suggests the clipboard's links while the box is empty, once for each clipboard text.
    void offerClipboard();
    void add(const QString &incoming);
    void setSuggested(const QStringList &links);

    DownloadForm *m_form;
    QStringList m_suggested;
    // The clipboard text of the last suggestion: taken or dismissed, it is not offered again.
    QString m_offeredText;
    bool m_suggestionsEnabled = true;
};
