pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Vidlark

Card {
    id: card
    objectName: "newDownloadCard"
    required property HomePage page
    required property DownloadForm form
    readonly property LinkIntake intake: card.page.linkIntake
    signal bridgeSettingsRequested()

    RowLayout {
        Layout.fillWidth: true
        SectionTitle { text: qsTr("New Download"); Layout.fillWidth: true }
        ToolButton {
            objectName: "bridgeButton"
            Accessible.name: qsTr("Bridge settings")
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Bridge settings")
            contentItem: Icon { name: "tune" }
            onClicked: card.bridgeSettingsRequested()
        }
        ToolButton {
            objectName: "updateEngineButton"
            Accessible.name: qsTr("Update engine")
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Update engine")
            enabled: card.page.updateEngineEnabled
            contentItem: Icon { name: "update"; opacity: parent.enabled ? 1 : 0.4 }
            onClicked: card.page.startUpdateEngine()
        }
    }

    Rectangle {
        objectName: "blockedBanner"
        visible: card.form.downloadsBlocked
        Layout.fillWidth: true
        implicitHeight: bannerRow.implicitHeight + 20
        radius: Theme.boxRadius
        color: Theme.tint(Theme.danger, 0.18)
        border.color: Theme.danger
        RowLayout {
            id: bannerRow
            anchors.fill: parent
            anchors.margins: 10
            Icon { name: "block"; color: Theme.danger }
            Label {
                text: card.form.refusalText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }

    FontMetrics { id: linkMetrics; font: linkBox.font }

    // Four to seven lines tall: every line of the text, paddings included, fits until the
    // seventh, after which the box scrolls.
    Rectangle {
        id: linkFrame
        Layout.fillWidth: true
        readonly property real lineHeight: linkBox.lineCount > 0
                                           ? linkBox.contentHeight / linkBox.lineCount
                                           : linkMetrics.lineSpacing
        implicitHeight: Math.max(4, Math.min(7, linkBox.lineCount)) * lineHeight
                        + linkBox.topPadding + linkBox.bottomPadding + 20
        radius: Theme.boxRadius
        color: Theme.surfaceHigh
        border.color: linkBox.activeFocus ? Theme.accent : Theme.outline
        RowLayout {
            anchors.fill: parent
            anchors.margins: 10
            spacing: 8
            Icon {
                name: "link"
                color: Theme.muted
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: linkBox.topPadding + (linkFrame.lineHeight - height) / 2
            }
            ScrollView {
                id: linkScroller
                objectName: "linkScroller"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                TextArea {
                    id: linkBox
                    objectName: "linkBox"
                    text: card.form.linkText
                    placeholderText: qsTr("Paste one or more media links")
                    wrapMode: TextEdit.WrapAnywhere
                    background: null
                    // Qt's own cursor, which blinks on the text edit's timer. The style's
                    // cursor blinks on a timer of its own, out of step with it: two redraws of
                    // the window per blink instead of one.
                    cursorDelegate: null
                    persistentSelection: true
                    Accessible.name: qsTr("Paste one or more media links")
                    onTextChanged: if (card.form.linkText !== text) card.form.linkText = text
                    // Ctrl+Enter (Cmd+Enter on macOS) analyses; the text stays as it is.
                    Keys.onPressed: (event) => {
                        if (event.matches(StandardKey.Paste) && card.intake.clipboardTextIsLong()) {
                            card.intake.paste()
                            event.accepted = true
                            return
                        }
                        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                && (event.modifiers & Qt.ControlModifier)) {
                            if (card.form.analyzeEnabled)
                                card.form.analyse()
                            event.accepted = true
                        }
                    }
                    // Links hold no tabs: Tab and Shift+Tab move on through the page.
                    Keys.onTabPressed: (event) => {
                        const forward = !(event.modifiers & Qt.ShiftModifier)
                        linkBox.nextItemInFocusChain(forward).forceActiveFocus(
                                    forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                        event.accepted = true
                    }
                    Keys.onBacktabPressed: (event) => {
                        linkBox.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                        event.accepted = true
                    }
                    EditMenu {
                        paste: () => {
                            if (card.intake.clipboardTextIsLong())
                                card.intake.paste()
                            else
                                linkBox.paste()
                        }
                    }
                }
            }
            ToolButton {
                objectName: "pasteButton"
                Accessible.name: qsTr("Paste")
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Paste")
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: -6
                Layout.rightMargin: -6
                contentItem: Icon { name: "paste" }
                onClicked: card.intake.paste()
            }
        }
    }

    // Offered when the window becomes active with an empty box and links on the clipboard.
    RowLayout {
        objectName: "clipboardSuggestion"
        visible: card.intake.suggestedCount > 0
        Layout.fillWidth: true
        spacing: 4
        Button {
            id: suggestionButton
            objectName: "clipboardSuggestionButton"
            text: card.intake.suggestionText
            font.capitalization: Font.MixedCase
            Accessible.name: text
            flat: true
            contentItem: IconText { icon: "paste"; text: suggestionButton.text; color: Theme.accent }
            background: Rectangle {
                implicitHeight: 36
                radius: Theme.pillRadius
                color: Theme.tint(Theme.accent, 0.12)
                border.color: Theme.accent
            }
            onClicked: card.intake.acceptSuggestion()
        }
        ToolButton {
            objectName: "dismissSuggestionButton"
            Accessible.name: qsTr("Dismiss")
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Dismiss")
            contentItem: Icon { name: "close"; size: 18; color: Theme.muted }
            onClicked: card.intake.dismissSuggestion()
        }
        Item { Layout.fillWidth: true }
    }

    Flow {
        Layout.fillWidth: true
        spacing: 10
        RaisedButton {
            objectName: "analyzeButton"
            text: qsTr("Analyze")
            font.capitalization: Font.MixedCase
            Accessible.name: text
            enabled: card.form.analyzeEnabled
            highlighted: true
            icon.width: 0
            contentItem: RowLayout {
                spacing: 8
                BusyIndicator { visible: card.form.analysing; running: visible; implicitWidth: 18; implicitHeight: 18; padding: 0 }
                Icon { visible: !card.form.analysing; name: "search"; size: 16; color: Theme.textOnAccent }
                Label { text: qsTr("Analyze"); color: Theme.textOnAccent; font.bold: true }
            }
            onClicked: card.form.analyse()
        }
        RaisedButton {
            objectName: "downloadSelectedButton"
            text: qsTr("Download selected")
            font.capitalization: Font.MixedCase
            Accessible.name: text
            enabled: card.form.downloadSelectedEnabled
            Material.background: Theme.warning
            contentItem: RowLayout {
                spacing: 8
                BusyIndicator { visible: card.form.queueing; running: visible; implicitWidth: 18; implicitHeight: 18; padding: 0 }
                Icon { visible: !card.form.queueing; name: "download"; size: 16; color: Theme.textOnWarning }
                Label { text: qsTr("Download selected"); color: Theme.textOnWarning; font.bold: true }
            }
            onClicked: card.form.downloadSelected()
        }
        RaisedButton {
            objectName: "audioOnlyChip"
            text: qsTr("Audio only")
            font.capitalization: Font.MixedCase
            Accessible.name: text
            checkable: true
            checked: card.form.audioOnly
            flat: !checked
            contentItem: RowLayout {
                spacing: 8
                Icon { name: "wave"; size: 16; color: card.form.audioOnly ? Theme.accent : Theme.text }
                Label { text: qsTr("Audio only"); color: card.form.audioOnly ? Theme.accent : Theme.text }
            }
            background: Rectangle {
                radius: Theme.pillRadius
                implicitHeight: 40
                color: card.form.audioOnly ? Theme.tint(Theme.accent, 0.18) : "transparent"
                border.color: card.form.audioOnly ? Theme.accent : Theme.outline
            }
            onToggled: card.form.audioOnly = checked
        }
    }

    // What goes into the file besides the chosen quality.
    Flow {
        objectName: "downloadChoices"
        Layout.fillWidth: true
        spacing: 8
        RowLayout {
            visible: card.form.audioOnly
            spacing: 8
            Label { text: qsTr("Audio format"); color: Theme.muted }
            ChoiceBox {
                objectName: "audioFormatBox"
                Accessible.name: qsTr("Audio format")
                model: card.form.choices.audioFormatChoices
                textRole: "label"
                valueRole: "value"
                implicitContentWidthPolicy: ComboBox.WidestText
                currentIndex: model.findIndex(choice => choice.value === card.form.choices.audioFormat)
                onActivated: card.form.choices.audioFormat = currentValue
            }
            ChoiceBox {
                objectName: "audioQualityBox"
                Accessible.name: qsTr("Audio quality")
                visible: card.form.choices.qualityApplies
                model: card.form.choices.audioQualityChoices
                textRole: "label"
                valueRole: "value"
                implicitContentWidthPolicy: ComboBox.WidestText
                currentIndex: model.findIndex(choice => choice.value === card.form.choices.audioQuality)
                onActivated: card.form.choices.audioQuality = currentValue
            }
        }
        ToggleSwitch {
            objectName: "embedMetadataSwitch"
            text: qsTr("Embed title, artist, date")
            Accessible.name: text
            checked: card.form.choices.embedMetadata
            onToggled: card.form.choices.embedMetadata = checked
        }
        ToggleSwitch {
            objectName: "embedThumbnailSwitch"
            text: qsTr("Embed cover")
            Accessible.name: text
            checked: card.form.choices.embedThumbnail
            onToggled: card.form.choices.embedThumbnail = checked
        }
        ToggleSwitch {
            objectName: "embedChaptersSwitch"
            text: qsTr("Embed chapters")
            Accessible.name: text
            checked: card.form.choices.embedChapters
            onToggled: card.form.choices.embedChapters = checked
        }
    }

    StatusBox {
        text: card.page.statusText
        kind: card.page.statusKind
        Layout.fillWidth: true
    }
    // The site wants a sign-in: the app's own browser opens at the link.
    Button {
        id: signInButton
        objectName: "openSiteLoginButton"
        visible: card.form.signInOffered
        text: qsTr("Sign in with Site Login")
        contentItem: IconText { icon: "login"; text: signInButton.text; color: Theme.accent }
        flat: true
        font.capitalization: Font.MixedCase
        Accessible.name: text
        Layout.alignment: Qt.AlignRight
        onClicked: card.page.openSiteLogin()
    }
}
