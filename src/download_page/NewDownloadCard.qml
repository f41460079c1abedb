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
    signal bridgeSettingsRequested()

    RowLayout {
        Layout.fillWidth: true
        SectionTitle { text: "New Download"; Layout.fillWidth: true }
        ToolButton {
            objectName: "bridgeButton"
            Accessible.name: "Bridge settings"
            ToolTip.visible: hovered
            ToolTip.text: "Bridge settings"
            contentItem: Icon { name: "tune" }
            onClicked: card.bridgeSettingsRequested()
        }
        ToolButton {
            objectName: "updateEngineButton"
            Accessible.name: "Update engine"
            ToolTip.visible: hovered
            ToolTip.text: "Update engine"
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
        radius: 10
        color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.18)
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

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: Math.max(4, Math.min(7, linkBox.lineCount)) * linkBox.font.pixelSize * 1.45 + 24
        radius: 10
        color: Theme.surfaceHigh
        border.color: linkBox.activeFocus ? Theme.accent : Theme.outline
        RowLayout {
            anchors.fill: parent
            anchors.margins: 10
            spacing: 8
            Icon { name: "link"; color: Theme.muted; Layout.alignment: Qt.AlignTop }
            ScrollView {
                id: linkScroller
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                TextArea {
                    id: linkBox
                    objectName: "linkBox"
                    text: card.form.linkText
                    placeholderText: "Paste one or more media links"
                    wrapMode: TextEdit.WrapAnywhere
                    background: null
                    Accessible.name: "Paste one or more media links"
                    onTextChanged: if (card.form.linkText !== text) card.form.linkText = text
                    Keys.onPressed: (event) => {
                        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                && (event.modifiers & Qt.ControlModifier)) {
                            if (card.form.analyzeEnabled)
                                card.form.analyse()
                            event.accepted = true
                        }
                    }
                }
            }
        }
    }

    Flow {
        Layout.fillWidth: true
        spacing: 10
        Button {
            objectName: "analyzeButton"
            text: "Analyze"
            font.capitalization: Font.MixedCase
            Accessible.name: text
            enabled: card.form.analyzeEnabled
            highlighted: true
            icon.width: 0
            contentItem: RowLayout {
                spacing: 8
                BusyIndicator { visible: card.form.analysing; running: visible; implicitWidth: 18; implicitHeight: 18; padding: 0 }
                Icon { visible: !card.form.analysing; name: "search"; size: 16; color: Theme.textOnAccent }
                Label { text: "Analyze"; color: Theme.textOnAccent; font.bold: true }
            }
            onClicked: card.form.analyse()
        }
        Button {
            objectName: "downloadSelectedButton"
            text: "Download selected"
            font.capitalization: Font.MixedCase
            Accessible.name: text
            enabled: card.form.downloadSelectedEnabled
            Material.background: Theme.warning
            contentItem: RowLayout {
                spacing: 8
                BusyIndicator { visible: card.form.queueing; running: visible; implicitWidth: 18; implicitHeight: 18; padding: 0 }
                Icon { visible: !card.form.queueing; name: "download"; size: 16; color: "#2B1A00" }
                Label { text: "Download selected"; color: "#2B1A00"; font.bold: true }
            }
            onClicked: card.form.downloadSelected()
        }
        Button {
            objectName: "audioOnlyChip"
            text: "Audio only"
            font.capitalization: Font.MixedCase
            Accessible.name: text
            checkable: true
            checked: card.form.audioOnly
            flat: !checked
            contentItem: RowLayout {
                spacing: 8
                Icon { name: "wave"; size: 16; color: card.form.audioOnly ? Theme.accent : Theme.text }
                Label { text: "Audio only"; color: card.form.audioOnly ? Theme.accent : Theme.text }
            }
            background: Rectangle {
                radius: 18
                implicitHeight: 40
                color: card.form.audioOnly ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18) : "transparent"
                border.color: card.form.audioOnly ? Theme.accent : Theme.outline
            }
            onToggled: card.form.audioOnly = checked
        }
    }

    StatusBox {
        text: card.page.statusText
        ready: card.page.engineReady
        Layout.fillWidth: true
    }
}
