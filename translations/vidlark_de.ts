<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutActions</name>
    <message>
        <source>Could not open Privacy and Policy.</source>
        <translation>Die Datenschutzerklärung konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Could not open Telegram contact link.</source>
        <translation>Der Telegram-Kontaktlink konnte nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>AboutPage</name>
    <message>
        <source>Fast, flexible media saving for everyday use</source>
        <translation>Medien schnell und flexibel speichern, für jeden Tag</translation>
    </message>
    <message>
        <source>App Name</source>
        <translation>App-Name</translation>
    </message>
    <message>
        <source>App Version</source>
        <translation>App-Version</translation>
    </message>
    <message>
        <source>Engine Version</source>
        <translation>Engine-Version</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>JavaScript Runtime Version</source>
        <translation>Version der JavaScript-Laufzeit</translation>
    </message>
    <message>
        <source>ffmpeg Version</source>
        <translation>ffmpeg-Version</translation>
    </message>
    <message>
        <source>App Developer</source>
        <translation>Entwickler</translation>
    </message>
    <message>
        <source>App Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Vidlark helps you analyze media links, choose available video qualities, download audio-only files, save thumbnails, and keep a simple history of completed downloads. It is designed for supported media sites and can use saved site login sessions when a platform requires account access before downloading.</source>
        <translation>Vidlark analysiert Medienlinks, lässt Sie unter den verfügbaren Videoqualitäten wählen, lädt reine Audiodateien herunter, speichert Vorschaubilder und führt einen einfachen Verlauf abgeschlossener Downloads. Es ist für unterstützte Medienseiten gedacht und kann gespeicherte Website-Anmeldungen nutzen, wenn eine Plattform vor dem Herunterladen ein Konto verlangt.</translation>
    </message>
    <message>
        <source>Contact to Developer</source>
        <translation>Entwickler kontaktieren</translation>
    </message>
    <message>
        <source>Privacy and Policy</source>
        <translation>Datenschutz</translation>
    </message>
    <message>
        <source>Read the app privacy policy</source>
        <translation>Datenschutzerklärung der App lesen</translation>
    </message>
</context>
<context>
    <name>AppHeader</name>
    <message>
        <source>Menu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <source>Download from supported media sites</source>
        <translation>Von unterstützten Medienseiten herunterladen</translation>
    </message>
</context>
<context>
    <name>AttemptOutput</name>
    <message>
        <source>Engine exited with code %1</source>
        <translation>Die Engine wurde mit Code %1 beendet</translation>
    </message>
</context>
<context>
    <name>BridgeSheet</name>
    <message>
        <source>Bridge URL</source>
        <translation>Bridge-URL</translation>
    </message>
    <message>
        <source>Save bridge</source>
        <translation>Bridge speichern</translation>
    </message>
</context>
<context>
    <name>DesktopNotifier</name>
    <message>
        <source>Download complete</source>
        <translation>Download abgeschlossen</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>Download fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>DownloadChoices</name>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
</context>
<context>
    <name>DownloadEngine</name>
    <message>
        <source>Local engine ready</source>
        <translation>Lokale Engine bereit</translation>
    </message>
    <message>
        <source>JavaScript runtime updated</source>
        <translation>JavaScript-Laufzeit aktualisiert</translation>
    </message>
    <message>
        <source>JavaScript runtime installed</source>
        <translation>JavaScript-Laufzeit installiert</translation>
    </message>
    <message>
        <source>Retry is not available for this job.</source>
        <translation>Für diesen Download ist kein neuer Versuch möglich.</translation>
    </message>
    <message>
        <source>Unable to get application support directory</source>
        <translation>Der Ordner für Anwendungsdaten ist nicht verfügbar</translation>
    </message>
</context>
<context>
    <name>DownloadFolder</name>
    <message>
        <source>No folder was given.</source>
        <translation>Es wurde kein Ordner angegeben.</translation>
    </message>
    <message>
        <source>The folder must be given by its full path.</source>
        <translation>Der Ordner muss mit vollständigem Pfad angegeben werden.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>Der Ordner existiert nicht.</translation>
    </message>
    <message>
        <source>This is a file, not a folder.</source>
        <translation>Das ist eine Datei, kein Ordner.</translation>
    </message>
    <message>
        <source>The folder cannot be written to (%1).</source>
        <extracomment>%1 is the system&apos;s reason.</extracomment>
        <translation>In den Ordner kann nicht geschrieben werden (%1).</translation>
    </message>
    <message>
        <source>The download folder %1 no longer exists. Create it again or choose another folder in Settings, then retry.</source>
        <translation>Der Download-Ordner %1 existiert nicht mehr. Legen Sie ihn neu an oder wählen Sie in den Einstellungen einen anderen Ordner und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>The download folder %1 cannot be used: %2 Choose another folder in Settings, then retry.</source>
        <extracomment>%1 is the folder, %2 why it cannot be used.</extracomment>
        <translation>Der Download-Ordner %1 kann nicht verwendet werden: %2 Wählen Sie in den Einstellungen einen anderen Ordner und versuchen Sie es dann erneut.</translation>
    </message>
</context>
<context>
    <name>DownloadForm</name>
    <message>
        <source>Only web links (http:// or https://) can be analyzed</source>
        <translation>Nur Weblinks (http:// oder https://) können analysiert werden</translation>
    </message>
    <message>
        <source>Paste a link first</source>
        <translation>Fügen Sie zuerst einen Link ein</translation>
    </message>
    <message>
        <source>Detecting link and checking available quality...</source>
        <translation>Link wird erkannt und verfügbare Qualität geprüft...</translation>
    </message>
    <message>
        <source>Reading the whole list...</source>
        <translation>Die ganze Liste wird gelesen...</translation>
    </message>
    <message>
        <source>Short link expanded. Checking quality...</source>
        <translation>Kurzlink aufgelöst. Qualität wird geprüft...</translation>
    </message>
    <message numerus="yes">
        <source>%n entries listed</source>
        <translation>
            <numerusform>%n Eintrag aufgelistet</numerusform>
            <numerusform>%n Einträge aufgelistet</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n quality choices ready</source>
        <translation>
            <numerusform>%n Qualitätsstufe bereit</numerusform>
            <numerusform>%n Qualitätsstufen bereit</numerusform>
        </translation>
    </message>
    <message>
        <source>Please wait for analysis to finish</source>
        <translation>Bitte warten Sie, bis die Analyse fertig ist</translation>
    </message>
    <message>
        <source>Paste one or more links first</source>
        <translation>Fügen Sie zuerst einen oder mehrere Links ein</translation>
    </message>
    <message>
        <source>Preparing download queue...</source>
        <translation>Download-Warteschlange wird vorbereitet...</translation>
    </message>
    <message numerus="yes">
        <source>Queued %n download(s)</source>
        <translation>
            <numerusform>%n Download eingereiht</numerusform>
            <numerusform>%n Downloads eingereiht</numerusform>
        </translation>
    </message>
    <message>
        <source>Choose at least one entry of the list</source>
        <translation>Wählen Sie mindestens einen Eintrag der Liste</translation>
    </message>
    <message>
        <source>No thumbnail available</source>
        <translation>Kein Vorschaubild verfügbar</translation>
    </message>
    <message>
        <source>Thumbnail saved: %1</source>
        <extracomment>%1 is the saved image&apos;s path.</extracomment>
        <translation>Vorschaubild gespeichert: %1</translation>
    </message>
    <message>
        <source>Google-related downloads are currently disabled by admin.</source>
        <translation>Downloads von Google-Diensten sind derzeit vom Administrator gesperrt.</translation>
    </message>
</context>
<context>
    <name>DownloadJob</name>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Resuming download...</source>
        <translation>Download wird fortgesetzt...</translation>
    </message>
    <message>
        <source>Starting engine...</source>
        <translation>Engine wird gestartet...</translation>
    </message>
    <message>
        <source>Retrying download...</source>
        <translation>Download wird erneut versucht...</translation>
    </message>
    <message>
        <source>The video and its audio come separately and could not be merged, because ffmpeg is not installed. Install it (%1) and try again.</source>
        <extracomment>%1 is the command that installs ffmpeg.</extracomment>
        <translation>Video und Ton kommen getrennt und konnten nicht zusammengeführt werden, weil ffmpeg nicht installiert ist. Installieren Sie es (%1) und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Downloaded, but the history could not be saved (%1). It is saved as soon as there is room.</source>
        <extracomment>%1 is the system&apos;s reason, such as &quot;No space left on device&quot;.</extracomment>
        <translation>Heruntergeladen, aber der Verlauf konnte nicht gespeichert werden (%1). Er wird gespeichert, sobald wieder Platz ist.</translation>
    </message>
    <message>
        <source>Auto retry %1/%2...</source>
        <extracomment>%1 is the pass under way, %2 how many passes there are.</extracomment>
        <translation>Automatischer neuer Versuch %1/%2...</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>Download fehlgeschlagen</translation>
    </message>
    <message>
        <source>Retrying with %1 session...</source>
        <extracomment>%1 is a web browser&apos;s name, such as FIREFOX.</extracomment>
        <translation>Neuer Versuch mit %1-Sitzung...</translation>
    </message>
    <message>
        <source>Retrying with universal format...</source>
        <translation>Neuer Versuch mit universellem Format...</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>Abgeschlossen</translation>
    </message>
    <message>
        <source>Completed (not embedded: %1)</source>
        <extracomment>%1 is the engine&apos;s own words for what could not be embedded.</extracomment>
        <translation>Abgeschlossen (nicht eingebettet: %1)</translation>
    </message>
    <message>
        <source>Engine had no output for 8 minutes. Retrying with another format...</source>
        <translation>Die Engine hat 8 Minuten lang nichts ausgegeben. Neuer Versuch mit einem anderen Format...</translation>
    </message>
    <message>
        <source>The engine finished without leaving a downloaded file.</source>
        <translation>Die Engine wurde beendet, ohne eine heruntergeladene Datei zu hinterlassen.</translation>
    </message>
    <message>
        <source>Waiting... (%1 in line)</source>
        <extracomment>%1 is the job&apos;s place in the line of waiting downloads.</extracomment>
        <translation>Wartet... (Platz %1)</translation>
    </message>
    <message>
        <source>Preparing...</source>
        <translation>Wird vorbereitet...</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>Wird abgebrochen...</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Angehalten</translation>
    </message>
</context>
<context>
    <name>EditMenu</name>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
</context>
<context>
    <name>EngineChip</name>
    <message>
        <source>Ready</source>
        <extracomment>The engine&apos;s state on a small chip: ready, or in need of setting up.</extracomment>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>Einrichten</translation>
    </message>
    <message>
        <source>Engine %1</source>
        <extracomment>%1 is the engine&apos;s version.</extracomment>
        <translation>Engine %1</translation>
    </message>
</context>
<context>
    <name>EngineInstaller</name>
    <message>
        <source>The engine download could not be verified (%1)</source>
        <extracomment>%1 tells what did not match.</extracomment>
        <translation>Der Engine-Download konnte nicht überprüft werden (%1)</translation>
    </message>
    <message>
        <source>The engine release offered (%1) is older than the installed one (%2); the installed engine was kept.</source>
        <extracomment>%1 and %2 are version numbers.</extracomment>
        <translation>Die angebotene Engine-Version (%1) ist älter als die installierte (%2); die installierte Engine wurde behalten.</translation>
    </message>
    <message>
        <source>Engine update failed</source>
        <translation>Engine-Update fehlgeschlagen</translation>
    </message>
    <message>
        <source>the engine download</source>
        <translation>der Engine-Download</translation>
    </message>
    <message>
        <source>Updating engine...</source>
        <translation>Engine wird aktualisiert...</translation>
    </message>
    <message>
        <source>Engine updated</source>
        <translation>Engine aktualisiert</translation>
    </message>
    <message>
        <source>Cannot keep the installed engine</source>
        <translation>Die installierte Engine kann nicht behalten werden</translation>
    </message>
    <message>
        <source>the signing key cannot be read from %1</source>
        <translation>der Signaturschlüssel kann nicht aus %1 gelesen werden</translation>
    </message>
    <message>
        <source>the signature checker cannot start</source>
        <translation>die Signaturprüfung kann nicht starten</translation>
    </message>
    <message>
        <source>the signing key in %1 is not valid</source>
        <translation>der Signaturschlüssel in %1 ist ungültig</translation>
    </message>
    <message>
        <source>the signing key in %1 holds no public key</source>
        <translation>der Signaturschlüssel in %1 enthält keinen öffentlichen Schlüssel</translation>
    </message>
    <message>
        <source>the signature cannot be checked</source>
        <translation>die Signatur kann nicht geprüft werden</translation>
    </message>
    <message>
        <source>the signature file holds no valid signature</source>
        <translation>die Signaturdatei enthält keine gültige Signatur</translation>
    </message>
    <message>
        <source>the checksum list was signed by an unknown key, not the engine&apos;s release key</source>
        <translation>die Prüfsummenliste wurde mit einem unbekannten Schlüssel signiert, nicht mit dem Release-Schlüssel der Engine</translation>
    </message>
    <message>
        <source>the signature does not match the checksum list</source>
        <translation>die Signatur passt nicht zur Prüfsummenliste</translation>
    </message>
    <message>
        <source>the release has no checksum list, status %1</source>
        <extracomment>%1 is the HTTP status.</extracomment>
        <translation>das Release hat keine Prüfsummenliste, Status %1</translation>
    </message>
    <message>
        <source>the release&apos;s checksum list is not signed, status %1</source>
        <translation>die Prüfsummenliste des Releases ist nicht signiert, Status %1</translation>
    </message>
    <message>
        <source>no checksum listed for %1</source>
        <translation>keine Prüfsumme für %1 aufgeführt</translation>
    </message>
    <message>
        <source>checksum mismatch</source>
        <translation>Prüfsumme stimmt nicht</translation>
    </message>
    <message>
        <source>the downloaded engine does not run; the installed one was kept</source>
        <translation>die heruntergeladene Engine läuft nicht; die installierte wurde behalten</translation>
    </message>
    <message>
        <source>no answer from %1 for %2</source>
        <extracomment>%1 is an address, %2 a time such as &quot;30 seconds&quot;.</extracomment>
        <translation>keine Antwort von %1 seit %2</translation>
    </message>
</context>
<context>
    <name>FfmpegLocator</name>
    <message>
        <source>ffmpeg was not found, so videos whose sound comes separately (such as &quot;Best video + audio&quot;) cannot be downloaded until it is installed. Install it with: %1</source>
        <extracomment>%1 is the command that installs ffmpeg.</extracomment>
        <translation>ffmpeg wurde nicht gefunden. Videos, deren Ton getrennt kommt (etwa „Bestes Video + Audio“), lassen sich erst nach der Installation herunterladen. Installieren mit: %1</translation>
    </message>
</context>
<context>
    <name>FileRevealer</name>
    <message>
        <source>Could not %1: %2.</source>
        <extracomment>%1 is what was asked, such as &quot;open the folder ~/Videos&quot;; %2 why it did not happen.</extracomment>
        <translation>%1 fehlgeschlagen: %2.</translation>
    </message>
    <message>
        <source>the desktop&apos;s opener (%1) is not installed</source>
        <translation>das Öffnen-Programm des Desktops (%1) ist nicht installiert</translation>
    </message>
    <message>
        <source>it is no longer there</source>
        <translation>nicht mehr vorhanden</translation>
    </message>
    <message>
        <source>the desktop has no program for it (%1 ended with code %2)</source>
        <extracomment>%1 is the opener program, %2 its exit code.</extracomment>
        <translation>der Desktop hat kein Programm dafür (%1 endete mit Code %2)</translation>
    </message>
    <message>
        <source>open %1</source>
        <extracomment>%1 is a file name.</extracomment>
        <translation>Öffnen von %1</translation>
    </message>
    <message>
        <source>the file is no longer there</source>
        <translation>die Datei ist nicht mehr vorhanden</translation>
    </message>
    <message>
        <source>open the folder %1</source>
        <translation>Öffnen des Ordners %1</translation>
    </message>
    <message>
        <source>the folder is no longer there</source>
        <translation>der Ordner ist nicht mehr vorhanden</translation>
    </message>
    <message>
        <source>show %1 in its folder</source>
        <translation>Anzeigen von %1 im Ordner</translation>
    </message>
</context>
<context>
    <name>FolderSheet</name>
    <message>
        <source>Download Folder</source>
        <translation>Download-Ordner</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>Aktuell</translation>
    </message>
    <message>
        <source>Choose folder</source>
        <translation>Ordner wählen</translation>
    </message>
    <message>
        <source>Use %1</source>
        <extracomment>%1 is the default download folder.</extracomment>
        <translation>%1 verwenden</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>Ordner öffnen</translation>
    </message>
</context>
<context>
    <name>ForegroundPlayback</name>
    <message>
        <source>Playing a video preview</source>
        <translation>Eine Videovorschau wird abgespielt</translation>
    </message>
</context>
<context>
    <name>FormatSize</name>
    <message>
        <source>N/A</source>
        <extracomment>No size known.</extracomment>
        <translation>k. A.</translation>
    </message>
</context>
<context>
    <name>HistoryPanel</name>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message numerus="yes">
        <source>%n item(s)</source>
        <translation>
            <numerusform>%n Eintrag</numerusform>
            <numerusform>%n Einträge</numerusform>
        </translation>
    </message>
    <message>
        <source>Search by title</source>
        <translation>Nach Titel suchen</translation>
    </message>
    <message>
        <source>Nothing found</source>
        <translation>Nichts gefunden</translation>
    </message>
    <message>
        <source>No download&apos;s title holds that text.</source>
        <translation>Kein Download-Titel enthält diesen Text.</translation>
    </message>
    <message>
        <source>No downloads yet</source>
        <translation>Noch keine Downloads</translation>
    </message>
    <message>
        <source>Completed files stay here until you remove them.</source>
        <translation>Fertige Dateien bleiben hier, bis Sie sie entfernen.</translation>
    </message>
    <message>
        <source>Delete this download?</source>
        <translation>Diesen Download löschen?</translation>
    </message>
    <message>
        <source>&quot;%1&quot; and its file will be deleted from the disk.</source>
        <extracomment>%1 is the download&apos;s title.</extracomment>
        <translation>„%1“ und die zugehörige Datei werden von der Festplatte gelöscht.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>HistoryRow</name>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Show in folder</source>
        <translation>Im Ordner zeigen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>HistoryScreen</name>
    <message>
        <source>Opening with system player</source>
        <translation>Wird mit dem Systemplayer geöffnet</translation>
    </message>
    <message>
        <source>Showing in folder</source>
        <translation>Wird im Ordner gezeigt</translation>
    </message>
    <message>
        <source>Removed from history</source>
        <translation>Aus dem Verlauf entfernt</translation>
    </message>
</context>
<context>
    <name>HistoryStore</name>
    <message>
        <source>The history has not been loaded</source>
        <translation>Der Verlauf wurde nicht geladen</translation>
    </message>
</context>
<context>
    <name>HomePage</name>
    <message>
        <source>Activating engine...</source>
        <translation>Engine wird aktiviert...</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Nicht gefunden</translation>
    </message>
    <message>
        <source>Engine activated: the installed engine did not start, so the previous version was put back</source>
        <translation>Engine aktiviert: Die installierte Engine startete nicht, daher wurde die vorige Version wiederhergestellt</translation>
    </message>
    <message>
        <source>Engine activated</source>
        <translation>Engine aktiviert</translation>
    </message>
    <message>
        <source>Engine updated</source>
        <translation>Engine aktualisiert</translation>
    </message>
    <message>
        <source>The sign-in browser could not be started: %1</source>
        <extracomment>%1 is the technical reason, as the system gives it.</extracomment>
        <translation>Der Anmelde-Browser konnte nicht gestartet werden: %1</translation>
    </message>
</context>
<context>
    <name>HomeView</name>
    <message>
        <source>Drop links here</source>
        <translation>Links hier ablegen</translation>
    </message>
</context>
<context>
    <name>JobListModel</name>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>JobRow</name>
    <message>
        <source>Pause</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Erneut versuchen</translation>
    </message>
</context>
<context>
    <name>LinkIntake</name>
    <message>
        <source>Paste 1 link from the clipboard</source>
        <translation>1 Link aus der Zwischenablage einfügen</translation>
    </message>
    <message>
        <source>Paste %1 links from the clipboard</source>
        <translation>%1 Links aus der Zwischenablage einfügen</translation>
    </message>
</context>
<context>
    <name>MediaAnalyser</name>
    <message>
        <source>The engine&apos;s answer for this link is larger than %1 and was not read</source>
        <extracomment>%1 is a size.</extracomment>
        <translation>Die Antwort der Engine für diesen Link ist größer als %1 und wurde nicht gelesen</translation>
    </message>
</context>
<context>
    <name>MediaCard</name>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>No media selected</source>
        <translation>Keine Medien ausgewählt</translation>
    </message>
    <message>
        <source>Analyze a link to show thumbnail, title, quality, and size.</source>
        <translation>Analysieren Sie einen Link, um Vorschaubild, Titel, Qualität und Größe zu sehen.</translation>
    </message>
    <message>
        <source>Show the whole list</source>
        <translation>Ganze Liste zeigen</translation>
    </message>
    <message>
        <source>%1 entries, %2 chosen</source>
        <extracomment>How many entries the list has and how many of them will be downloaded.</extracomment>
        <translation>%1 Einträge, %2 ausgewählt</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Choose all entries</source>
        <translation>Alle Einträge wählen</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Choose no entry</source>
        <translation>Keinen Eintrag wählen</translation>
    </message>
    <message>
        <source>Download thumbnail</source>
        <translation>Vorschaubild herunterladen</translation>
    </message>
    <message>
        <source>Subtitles</source>
        <translation>Untertitel</translation>
    </message>
    <message>
        <source>Embed in the file</source>
        <translation>In die Datei einbetten</translation>
    </message>
</context>
<context>
    <name>MediaInfo</name>
    <message>
        <source>The engine&apos;s answer is not a JSON object</source>
        <translation>Die Antwort der Engine ist kein JSON-Objekt</translation>
    </message>
    <message>
        <source>Entry %1</source>
        <extracomment>A list entry without a title; %1 is its number in the list.</extracomment>
        <translation>Eintrag %1</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Ohne Titel</translation>
    </message>
    <message>
        <source>The engine&apos;s answer is not valid JSON: %1</source>
        <translation>Die Antwort der Engine ist kein gültiges JSON: %1</translation>
    </message>
</context>
<context>
    <name>MenuDrawer</name>
    <message>
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Download Folder</source>
        <translation>Download-Ordner</translation>
    </message>
    <message>
        <source>Site Login</source>
        <translation>Website-Anmeldung</translation>
    </message>
    <message>
        <source>Open a site once to save session cookies</source>
        <translation>Seite einmal öffnen, Sitzung speichern</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Folder, speed limit and defaults</source>
        <translation>Ordner, Tempolimit und Standardwerte</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>App information and support</source>
        <translation>App-Informationen und Support</translation>
    </message>
    <message>
        <source>Engine activated</source>
        <translation>Engine aktiviert</translation>
    </message>
    <message>
        <source>Engine setup needed</source>
        <translation>Engine muss eingerichtet werden</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>This link needs site access. Sign in with Chrome, Edge, Firefox, Brave, or Safari, open/play the video once, then try again. The desktop engine will reuse that browser session automatically.</source>
        <translation>Dieser Link braucht Zugang zur Seite. Melden Sie sich mit Chrome, Edge, Firefox, Brave oder Safari an, öffnen bzw. spielen Sie das Video einmal ab und versuchen Sie es dann erneut. Die Desktop-Engine verwendet diese Browsersitzung automatisch.</translation>
    </message>
    <message>
        <source>The site blocked access. Sign in with Chrome, Edge, Firefox, Brave, or Safari, open/play the video once, then try again. The desktop engine will reuse that browser session automatically.</source>
        <translation>Die Seite hat den Zugriff gesperrt. Melden Sie sich mit Chrome, Edge, Firefox, Brave oder Safari an, öffnen bzw. spielen Sie das Video einmal ab und versuchen Sie es dann erneut. Die Desktop-Engine verwendet diese Browsersitzung automatisch.</translation>
    </message>
    <message>
        <source>This stream is DRM protected. The app cannot download DRM video; try another non-DRM link.</source>
        <translation>Dieser Stream ist DRM-geschützt. Die App kann keine DRM-Videos herunterladen; versuchen Sie einen anderen Link ohne DRM.</translation>
    </message>
    <message>
        <source>This video is region restricted. Open the link in Site Login with the required account/region, then try again.</source>
        <translation>Dieses Video ist regional gesperrt. Öffnen Sie den Link in der Website-Anmeldung mit dem nötigen Konto bzw. der nötigen Region und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>This link is not directly supported. If it is a private/login page, use Menu &gt; Site Login first; otherwise try the direct video/HLS link.</source>
        <translation>Dieser Link wird nicht direkt unterstützt. Ist es eine private Seite oder eine Anmeldeseite, nutzen Sie zuerst Menü &gt; Website-Anmeldung; sonst versuchen Sie den direkten Video- bzw. HLS-Link.</translation>
    </message>
    <message>
        <source>Page not found (%1)</source>
        <extracomment>%1 is the HTTP status code.</extracomment>
        <translation>Seite nicht gefunden (%1)</translation>
    </message>
    <message>
        <source>The site is refusing too many requests (429); try again later</source>
        <translation>Die Seite lehnt zu viele Anfragen ab (429); versuchen Sie es später erneut</translation>
    </message>
    <message>
        <source>The site had a server error (%1)</source>
        <translation>Die Seite hatte einen Serverfehler (%1)</translation>
    </message>
    <message>
        <source>The site refused the download (%1)</source>
        <translation>Die Seite hat den Download abgelehnt (%1)</translation>
    </message>
    <message>
        <source>The site did not answer in time</source>
        <translation>Die Seite hat nicht rechtzeitig geantwortet</translation>
    </message>
    <message>
        <source>The site&apos;s address could not be found</source>
        <translation>Die Adresse der Seite wurde nicht gefunden</translation>
    </message>
    <message>
        <source>The site could not be reached</source>
        <translation>Die Seite war nicht erreichbar</translation>
    </message>
    <message>
        <source>No space left on the disk</source>
        <translation>Kein Platz mehr auf der Festplatte</translation>
    </message>
    <message>
        <source>Starting app...</source>
        <translation>App wird gestartet...</translation>
    </message>
</context>
<context>
    <name>NewDownloadCard</name>
    <message>
        <source>New Download</source>
        <translation>Neuer Download</translation>
    </message>
    <message>
        <source>Bridge settings</source>
        <translation>Bridge-Einstellungen</translation>
    </message>
    <message>
        <source>Update engine</source>
        <translation>Engine aktualisieren</translation>
    </message>
    <message>
        <source>Paste one or more media links</source>
        <translation>Einen oder mehrere Medienlinks einfügen</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Ausblenden</translation>
    </message>
    <message>
        <source>Analyze</source>
        <translation>Analysieren</translation>
    </message>
    <message>
        <source>Download selected</source>
        <translation>Auswahl laden</translation>
    </message>
    <message>
        <source>Audio only</source>
        <translation>Nur Audio</translation>
    </message>
    <message>
        <source>Audio format</source>
        <translation>Audioformat</translation>
    </message>
    <message>
        <source>Audio quality</source>
        <translation>Audioqualität</translation>
    </message>
    <message>
        <source>Embed title, artist, date</source>
        <translation>Titel, Interpret, Datum einbetten</translation>
    </message>
    <message>
        <source>Embed cover</source>
        <translation>Cover einbetten</translation>
    </message>
    <message>
        <source>Embed chapters</source>
        <translation>Kapitel einbetten</translation>
    </message>
    <message>
        <source>Sign in with Site Login</source>
        <translation>Über Website-Anmeldung anmelden</translation>
    </message>
</context>
<context>
    <name>PlayerControlBar</name>
    <message>
        <source>Back to the start</source>
        <translation>Zurück zum Anfang</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Unmute</source>
        <translation>Ton an</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Ton aus</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Leave full screen</source>
        <translation>Vollbild beenden</translation>
    </message>
    <message>
        <source>Full screen</source>
        <translation>Vollbild</translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>The setting could not be stored</source>
        <translation>Die Einstellung konnte nicht gespeichert werden</translation>
    </message>
</context>
<context>
    <name>PreviewArea</name>
    <message>
        <source>Play preview</source>
        <translation>Vorschau abspielen</translation>
    </message>
</context>
<context>
    <name>PreviewPlayer</name>
    <message>
        <source>Preview failed</source>
        <translation>Vorschau fehlgeschlagen</translation>
    </message>
    <message>
        <source>There is no stream to preview</source>
        <translation>Es gibt keinen Stream für die Vorschau</translation>
    </message>
    <message>
        <source>The stream cannot be played</source>
        <translation>Der Stream kann nicht abgespielt werden</translation>
    </message>
    <message>
        <source>The stream did not start in time</source>
        <translation>Der Stream startete nicht rechtzeitig</translation>
    </message>
</context>
<context>
    <name>QualityOptions</name>
    <message>
        <source>Best video + audio</source>
        <translation>Bestes Video + Audio</translation>
    </message>
    <message>
        <source>Audio only</source>
        <translation>Nur Audio</translation>
    </message>
    <message>
        <source>+ audio</source>
        <extracomment>Ends a video format&apos;s label when the format carries sound too.</extracomment>
        <translation>+ Audio</translation>
    </message>
    <message>
        <source>Audio</source>
        <extracomment>The start of an audio format&apos;s label, as in &quot;Audio M4A mp4a 128k&quot;.</extracomment>
        <translation>Audio</translation>
    </message>
</context>
<context>
    <name>QualityRow</name>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
</context>
<context>
    <name>QueueFile</name>
    <message>
        <source>The download queue could not be read; it starts empty. The unreadable file was kept as %1.</source>
        <extracomment>%1 is the name the unreadable file was kept under.</extracomment>
        <translation>Die Download-Warteschlange konnte nicht gelesen werden; sie beginnt leer. Die unlesbare Datei wurde als %1 aufbewahrt.</translation>
    </message>
</context>
<context>
    <name>QueuePanel</name>
    <message>
        <source>Active Downloads</source>
        <translation>Aktive Downloads</translation>
    </message>
    <message>
        <source>Pause all</source>
        <translation>Alle anhalten</translation>
    </message>
    <message>
        <source>Resume all</source>
        <translation>Alle fortsetzen</translation>
    </message>
    <message>
        <source>No jobs yet</source>
        <translation>Noch keine Downloads</translation>
    </message>
</context>
<context>
    <name>QueueScreen</name>
    <message>
        <source>Retrying download...</source>
        <translation>Download wird erneut versucht...</translation>
    </message>
    <message>
        <source>Removed from the queue</source>
        <translation>Aus der Warteschlange entfernt</translation>
    </message>
    <message>
        <source>Downloads paused</source>
        <translation>Downloads angehalten</translation>
    </message>
    <message>
        <source>Downloads resumed</source>
        <translation>Downloads fortgesetzt</translation>
    </message>
</context>
<context>
    <name>QuitDialog</name>
    <message>
        <source>Downloads are running</source>
        <translation>Downloads laufen</translation>
    </message>
    <message>
        <source>Quit now? They continue the next time Vidlark starts.</source>
        <translation>Jetzt beenden? Sie werden beim nächsten Start von Vidlark fortgesetzt.</translation>
    </message>
    <message>
        <source>Keep open</source>
        <translation>Geöffnet lassen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>ReleaseFetcher</name>
    <message>
        <source>%1 (%2)</source>
        <extracomment>%1 names the failed update, such as &quot;Engine update failed&quot;; %2 is the reason.</extracomment>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1 second</source>
        <extracomment>A time: %1 is a number of seconds, such as 1 or 2.5.</extracomment>
        <translation>%1 Sekunde</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 Sekunden</translation>
    </message>
    <message>
        <source>%1 sent less than %2 a second</source>
        <extracomment>%1 is an address, %2 a size such as &quot;10.0 KB&quot;.</extracomment>
        <translation>%1 lieferte weniger als %2 pro Sekunde</translation>
    </message>
    <message>
        <source>no data from %1 for %2</source>
        <extracomment>%1 is an address, %2 a time such as &quot;30 seconds&quot;.</extracomment>
        <translation>keine Daten von %1 seit %2</translation>
    </message>
    <message>
        <source>%1 redirected to an insecure address, which was refused</source>
        <translation>%1 leitete auf eine unsichere Adresse um, was abgelehnt wurde</translation>
    </message>
    <message>
        <source>%1 redirected too many times</source>
        <translation>%1 leitete zu oft um</translation>
    </message>
    <message>
        <source>%1 is larger than %2</source>
        <extracomment>%1 is an address or what is downloaded, %2 a size.</extracomment>
        <translation>%1 ist größer als %2</translation>
    </message>
</context>
<context>
    <name>RuntimeInstaller</name>
    <message>
        <source>The JavaScript runtime download could not be verified (%1)</source>
        <extracomment>%1 tells what did not match.</extracomment>
        <translation>Der Download der JavaScript-Laufzeit konnte nicht überprüft werden (%1)</translation>
    </message>
    <message>
        <source>the download is not a readable zip archive: %1</source>
        <translation>der Download ist kein lesbares ZIP-Archiv: %1</translation>
    </message>
    <message>
        <source>the archive holds no program named %1</source>
        <translation>das Archiv enthält kein Programm namens %1</translation>
    </message>
    <message>
        <source>the program in the archive cannot be read: %1</source>
        <translation>das Programm im Archiv kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>the program in the archive is damaged: %1</source>
        <translation>das Programm im Archiv ist beschädigt: %1</translation>
    </message>
    <message>
        <source>the program in the archive is larger than %1</source>
        <translation>das Programm im Archiv ist größer als %1</translation>
    </message>
    <message>
        <source>JavaScript runtime update failed</source>
        <translation>Update der JavaScript-Laufzeit fehlgeschlagen</translation>
    </message>
    <message>
        <source>the JavaScript runtime download</source>
        <translation>der Download der JavaScript-Laufzeit</translation>
    </message>
    <message>
        <source>the release has no checksum for %1, status %2</source>
        <extracomment>%1 is the release file, %2 the HTTP status.</extracomment>
        <translation>das Release hat keine Prüfsumme für %1, Status %2</translation>
    </message>
    <message>
        <source>the checksum file of %1 cannot be read</source>
        <translation>die Prüfsummendatei von %1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>checksum mismatch</source>
        <translation>Prüfsumme stimmt nicht</translation>
    </message>
    <message>
        <source>the downloaded runtime does not run</source>
        <translation>die heruntergeladene Laufzeit läuft nicht</translation>
    </message>
    <message>
        <source>the downloaded runtime does not run; the installed one was kept</source>
        <translation>die heruntergeladene Laufzeit läuft nicht; die installierte wurde behalten</translation>
    </message>
</context>
<context>
    <name>SettingsPage</name>
    <message>
        <source>Set by %1</source>
        <extracomment>%1 names what fixes the setting, such as an environment variable.</extracomment>
        <translation>Festgelegt durch %1</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Download folder</source>
        <translation>Download-Ordner</translation>
    </message>
    <message>
        <source>(default)</source>
        <translation>(Standard)</translation>
    </message>
    <message>
        <source>Choose folder...</source>
        <translation>Ordner wählen...</translation>
    </message>
    <message>
        <source>Reset to default</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Parallel downloads</source>
        <translation>Gleichzeitige Downloads</translation>
    </message>
    <message>
        <source>How many downloads run at once; the others wait their turn</source>
        <translation>Wie viele Downloads gleichzeitig laufen; die übrigen warten</translation>
    </message>
    <message>
        <source>Speed limit per download</source>
        <translation>Tempolimit je Download</translation>
    </message>
    <message>
        <source>KiB per second for each download</source>
        <translation>KiB pro Sekunde für jeden Download</translation>
    </message>
    <message>
        <source>Off: downloads take the speed they get</source>
        <translation>Aus: Downloads laufen so schnell wie möglich</translation>
    </message>
    <message>
        <source>Limit download speed</source>
        <translation>Download-Tempo begrenzen</translation>
    </message>
    <message>
        <source>Speed limit in KiB per second</source>
        <translation>Tempolimit in KiB pro Sekunde</translation>
    </message>
    <message>
        <source>Default quality</source>
        <translation>Standardqualität</translation>
    </message>
    <message>
        <source>What &quot;Download selected&quot; takes when no quality is chosen</source>
        <translation>Was „Auswahl laden“ nimmt, wenn keine Qualität gewählt ist</translation>
    </message>
    <message>
        <source>Clipboard suggestion</source>
        <translation>Vorschlag aus der Zwischenablage</translation>
    </message>
    <message>
        <source>Offer the links on the clipboard when the window becomes active</source>
        <translation>Links aus der Zwischenablage anbieten, wenn das Fenster aktiv wird</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Benachrichtigungen</translation>
    </message>
    <message>
        <source>Tell when a download ends while the window is in the background</source>
        <translation>Melden, wenn ein Download endet, während das Fenster im Hintergrund ist</translation>
    </message>
    <message>
        <source>Choose the download folder</source>
        <translation>Download-Ordner wählen</translation>
    </message>
</context>
<context>
    <name>SettingsScreen</name>
    <message>
        <source>The folder is set by %1.</source>
        <extracomment>%1 is the name of the environment variable that sets the folder.</extracomment>
        <translation>Der Ordner ist durch %1 festgelegt.</translation>
    </message>
    <message>
        <source>Only a folder on this computer can be chosen.</source>
        <translation>Nur ein Ordner auf diesem Computer kann gewählt werden.</translation>
    </message>
    <message>
        <source>This folder holds unfinished downloads.</source>
        <translation>Dieser Ordner enthält unfertige Downloads.</translation>
    </message>
    <message>
        <source>Folder not changed: %1</source>
        <extracomment>%1 tells why the folder cannot be used.</extracomment>
        <translation>Ordner nicht geändert: %1</translation>
    </message>
    <message>
        <source>New downloads go into %1</source>
        <translation>Neue Downloads landen in %1</translation>
    </message>
    <message>
        <source>Best available</source>
        <translation>Beste verfügbare</translation>
    </message>
    <message>
        <source>Up to %1p</source>
        <extracomment>%1 is a video height in pixels, such as 1080.</extracomment>
        <translation>Bis %1p</translation>
    </message>
    <message>
        <source>Audio only</source>
        <translation>Nur Audio</translation>
    </message>
</context>
<context>
    <name>SettingsSheets</name>
    <message>
        <source>The preferences store is not available</source>
        <translation>Der Einstellungsspeicher ist nicht verfügbar</translation>
    </message>
    <message>
        <source>The bridge URL could not be stored</source>
        <translation>Die Bridge-URL konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Bridge URL saved</source>
        <translation>Bridge-URL gespeichert</translation>
    </message>
    <message>
        <source>Download folder picker is Android only</source>
        <translation>Die Ordnerauswahl gibt es nur unter Android</translation>
    </message>
    <message>
        <source>Opening the download folder</source>
        <translation>Download-Ordner wird geöffnet</translation>
    </message>
</context>
<context>
    <name>SiteLogin</name>
    <message>
        <source>If a link needs login or says private, sign in here, play/open the video once, then tap Done.</source>
        <translation>Braucht ein Link eine Anmeldung oder ist er privat, melden Sie sich hier an, öffnen bzw. spielen Sie das Video einmal ab und tippen Sie dann auf Fertig.</translation>
    </message>
    <message>
        <source>Loading %1</source>
        <extracomment>%1 is the address of the page that is loading.</extracomment>
        <translation>%1 wird geladen</translation>
    </message>
    <message>
        <source>Loaded. Sign in if needed, open the video once, then tap Done.</source>
        <translation>Geladen. Melden Sie sich bei Bedarf an, öffnen Sie das Video einmal und tippen Sie dann auf Fertig.</translation>
    </message>
    <message>
        <source>The site&apos;s address could not be found</source>
        <translation>Die Adresse der Seite wurde nicht gefunden</translation>
    </message>
    <message>
        <source>There is no internet connection</source>
        <translation>Es besteht keine Internetverbindung</translation>
    </message>
    <message>
        <source>The site refused the connection</source>
        <translation>Die Seite hat die Verbindung abgelehnt</translation>
    </message>
    <message>
        <source>The site did not answer in time</source>
        <translation>Die Seite hat nicht rechtzeitig geantwortet</translation>
    </message>
    <message>
        <source>The site could not be reached</source>
        <translation>Die Seite war nicht erreichbar</translation>
    </message>
    <message>
        <source>The site&apos;s security certificate is not valid</source>
        <translation>Das Sicherheitszertifikat der Seite ist ungültig</translation>
    </message>
    <message>
        <source>The page could not be loaded</source>
        <translation>Die Seite konnte nicht geladen werden</translation>
    </message>
    <message>
        <source>%1 (WebView error %2: %3)</source>
        <extracomment>%1 says in plain words why the page did not load; %2 and %3 are the browser&apos;s own error code and text.</extracomment>
        <translation>%1 (WebView-Fehler %2: %3)</translation>
    </message>
    <message>
        <source>Site session saved for %1. Analyze or download again.</source>
        <extracomment>%1 is the site&apos;s address.</extracomment>
        <translation>Sitzung für %1 gespeichert. Jetzt erneut analysieren oder herunterladen.</translation>
    </message>
    <message>
        <source>Site sessions cleared</source>
        <translation>Website-Sitzungen gelöscht</translation>
    </message>
</context>
<context>
    <name>SiteLoginSheet</name>
    <message>
        <source>Site Login</source>
        <translation>Website-Anmeldung</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Forget sign-ins</source>
        <translation>Anmeldungen vergessen</translation>
    </message>
    <message>
        <source>Forget sign-ins?</source>
        <translation>Anmeldungen vergessen?</translation>
    </message>
    <message>
        <source>Signs you out of every site opened here and clears their saved data.</source>
        <translation>Meldet Sie von jeder hier geöffneten Seite ab und löscht deren gespeicherte Daten.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Forget</source>
        <translation>Vergessen</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>The video player has no usable media backend</source>
        <translation>Der Videoplayer hat kein nutzbares Medien-Backend</translation>
    </message>
</context>
<context>
    <name>SubtitleListModel</name>
    <message>
        <source>, automatic</source>
        <extracomment>Follows a subtitle&apos;s language when the site made the subtitles automatically.</extracomment>
        <translation>, automatisch</translation>
    </message>
</context>
<context>
    <name>ThumbnailSaver</name>
    <message>
        <source>Thumbnail download failed (the image is larger than %1)</source>
        <translation>Download des Vorschaubilds fehlgeschlagen (das Bild ist größer als %1)</translation>
    </message>
    <message>
        <source>Thumbnail download failed (%1)</source>
        <extracomment>%1 is the HTTP status code.</extracomment>
        <translation>Download des Vorschaubilds fehlgeschlagen (%1)</translation>
    </message>
    <message>
        <source>Unable to get the documents directory</source>
        <translation>Der Dokumente-Ordner ist nicht verfügbar</translation>
    </message>
</context>
<context>
    <name>TitleBlock</name>
    <message>
        <source>Download from supported media sites</source>
        <translation>Von unterstützten Medienseiten herunterladen</translation>
    </message>
</context>
</TS>
