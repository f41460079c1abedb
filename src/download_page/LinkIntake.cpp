#include "download_page/LinkIntake.h"

#include "download_page/DownloadForm.h"
#include "links/LinkExtractor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QWindow>

namespace {

// Laying out a text this long takes the link box a second or more, during which the window
// does not answer; such a text goes in as the links it holds.
constexpr qsizetype kLongText = 100'000;

// The web links among the URLs, one a line; other schemes (dropped files) are left out.
QString webLinks(const QList<QUrl> &urls) {
    QStringList links;
    for (const QUrl &url : urls) {
        if (url.scheme() == u"http" || url.scheme() == u"https")
            links << url.toString();
    }
    return links.join(u'\n');
}

QString clipboardText() {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return QString();
    if (data->hasText() && !data->text().trimmed().isEmpty())
        return data->text();
    return data->hasUrls() ? webLinks(data->urls()) : QString();
}

} // namespace

LinkIntake::LinkIntake(DownloadForm *form, QObject *parent)
    : QObject(parent)
    , m_form(form) {
    // Without a GUI application (a console tool or test) there is no clipboard or window to follow.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (app)
        connect(app, &QGuiApplication::focusWindowChanged, this, &LinkIntake::onFocusWindowChanged);
    connect(m_form, &DownloadForm::linkTextChanged, this, [this] {
        if (!m_form->linkText().trimmed().isEmpty())
            setSuggested({});
    });
    // The window may be active already when the page is built.
    if (app && QGuiApplication::focusWindow())
        offerClipboard();
}

QString LinkIntake::suggestionText() const {
    if (m_suggested.isEmpty())
        return QString();
    if (m_suggested.size() == 1)
        return tr("Paste 1 link from the clipboard");
    return tr("Paste %1 links from the clipboard").arg(m_suggested.size());
}

void LinkIntake::paste() {
    add(clipboardText());
}

bool LinkIntake::clipboardTextIsLong() const {
    return clipboardText().size() > kLongText;
}

void LinkIntake::acceptSuggestion() {
    const QStringList links = m_suggested;
    setSuggested({});
    add(links.join(u'\n'));
}

void LinkIntake::dismissSuggestion() {
    setSuggested({});
}

void LinkIntake::drop(const QVariantList &urls, const QString &text) {
    if (urls.isEmpty()) {
        add(text);
        return;
    }
    QList<QUrl> dropped;
    for (const QVariant &url : urls)
        dropped << url.toUrl();
    add(webLinks(dropped));
}

void LinkIntake::onFocusWindowChanged(QWindow *window) {
    if (window)
        offerClipboard();
}

void LinkIntake::setSuggestionsEnabled(bool enabled) {
    m_suggestionsEnabled = enabled;
    if (!enabled)
        setSuggested({});
}

void LinkIntake::offerClipboard() {
    if (!m_suggestionsEnabled || !m_form->linkText().trimmed().isEmpty())
        return;
    const QString text = clipboardText();
    if (text == m_offeredText)
        return;
    const QStringList links = extractLinks(text);
    if (links.isEmpty()) {
        setSuggested({});
        return;
    }
    m_offeredText = text;
    setSuggested(links);
}

void LinkIntake::add(const QString &incoming) {
    const QString text =
        incoming.size() > kLongText ? extractLinks(incoming).join(u'\n') : incoming;
    if (text.trimmed().isEmpty())
        return;
    QString box = m_form->linkText();
    if (box.trimmed().isEmpty())
        box.clear();
    else if (!box.endsWith(u'\n'))
        box += u'\n';
    m_form->setLinkText(box + text);
    emit linksReceived();
}

void LinkIntake::setSuggested(const QStringList &links) {
    if (m_suggested == links)
        return;
    m_suggested = links;
    emit suggestionChanged();
}
