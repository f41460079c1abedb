pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vidlark

// The question asked when the window is closed while downloads run (QuitGuard decides).
Dialog {
    id: dialog
    objectName: "quitDialog"
    required property QuitGuard guard

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 420, 420)
    modal: true
    closePolicy: Popup.CloseOnEscape
    title: qsTr("Downloads are running")
    onAccepted: guard.quitNow()
    // Escape, or "Keep open".
    onClosed: if (guard.asking) guard.keepOpen()

    Connections {
        target: dialog.guard
        function onAskingChanged() {
            if (dialog.guard.asking)
                dialog.open()
            else
                dialog.close()
        }
    }

    Label {
        text: qsTr("Quit now? They continue the next time Vidlark starts.")
        wrapMode: Text.Wrap
        color: Theme.text
        width: parent ? parent.width : implicitWidth
    }

    footer: DialogButtonBox {
        Button {
            id: keepButton
            objectName: "keepOpenButton"
            text: qsTr("Keep open")
            flat: true
            font.capitalization: Font.MixedCase
            Accessible.name: text
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        RaisedButton {
            id: quitButton
            objectName: "quitButton"
            text: qsTr("Quit")
            highlighted: true
            font.capitalization: Font.MixedCase
            Accessible.name: text
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
