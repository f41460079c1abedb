pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtWebEngine
import Vidlark

// The Site Login sheet: a small browser on the app's own web profile. One sheet per opening;
// it draws its SiteLogin state and forwards the web view's navigation events to it.
BottomSheet {
    id: sheet
    objectName: "siteLoginSheet"
    required property SiteLogin login

    width: parent ? Math.min(parent.width, 1100) : 1100
    // The sheet's resting place follows its implicit height, so the size is set there.
    implicitHeight: parent ? parent.height * 0.94 : 700
    onClosed: sheet.login.sheetClosed()

    Connections {
        target: sheet.login
        function onLoadRequested(url) { webView.url = url }
        function onCloseRequested() { sheet.close() }
    }

    RowLayout {
        Layout.fillWidth: true
        SectionTitle { text: qsTr("Site Login"); Layout.fillWidth: true }
        ToolButton {
            objectName: "siteDoneButton"
            Accessible.name: qsTr("Done")
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Done")
            contentItem: Icon { name: "check" }
            onClicked: sheet.login.finish()
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        TextField {
            id: addressField
            objectName: "siteAddressField"
            text: sheet.login.addressText
            placeholderText: "https://example.com/watch"
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            leftPadding: 36
            selectByMouse: true
            persistentSelection: true
            Accessible.name: qsTr("Address")
            Layout.fillWidth: true
            onTextEdited: sheet.login.addressText = text
            onAccepted: sheet.login.openTypedAddress(text)
            EditMenu {}
            Icon {
                name: "link"
                color: Theme.muted
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        RoundButton {
            objectName: "siteOpenButton"
            Accessible.name: qsTr("Open")
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Open")
            highlighted: true
            Material.background: Theme.accent
            contentItem: Icon { name: "forward"; color: Theme.textOnAccent }
            onClicked: sheet.login.openTypedAddress(addressField.text)
        }
    }

    BusyNotice {
        objectName: "siteNotice"
        busy: sheet.login.pageLoading
        text: sheet.login.infoText
        Layout.fillWidth: true
    }

    Rectangle {
        color: Theme.videoBackground
        border.color: Theme.outline
        border.width: 1
        Layout.fillWidth: true
        Layout.fillHeight: true
        WebEngineView {
            id: webView
            objectName: "siteWebView"
            anchors.fill: parent
            anchors.margins: 1
            profile: sheet.login.profile.webProfile
            // Pages that set no background of their own are drawn on white, as browsers do.
            backgroundColor: Theme.webPageBackground
            settings.javascriptEnabled: true
            settings.javascriptCanOpenWindows: true
            url: sheet.login.startUrl
            onLoadingChanged: (loading) => {
                switch (loading.status) {
                case WebEngineView.LoadStartedStatus:
                    sheet.login.pageStarted(loading.url)
                    break
                case WebEngineView.LoadSucceededStatus:
                    sheet.login.pageFinished(loading.url)
                    break
                case WebEngineView.LoadFailedStatus:
                    sheet.login.pageFailed(loading.errorCode, loading.errorString)
                    break
                }
            }
            // Sign-in pages that open a window of their own get it in this view.
            onNewWindowRequested: (request) => webView.url = request.requestedUrl
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        Button {
            objectName: "siteForgetButton"
            text: qsTr("Forget sign-ins")
            flat: true
            font.capitalization: Font.MixedCase
            Accessible.name: text
            background: Rectangle {
                implicitHeight: 40
                radius: Theme.sheetRadius
                color: "transparent"
                border.color: Theme.outline
            }
            onClicked: forgetDialog.open()
        }
    }

    Dialog {
        id: forgetDialog
        objectName: "siteForgetDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: qsTr("Forget sign-ins?")
        Label {
            text: qsTr("Signs you out of every site opened here and clears their saved data.")
            wrapMode: Text.Wrap
            width: Math.min(360, sheet.width - 80)
        }
        footer: DialogButtonBox {
            Button {
                text: qsTr("Cancel")
                flat: true
                font.capitalization: Font.MixedCase
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "siteForgetConfirm"
                text: qsTr("Forget")
                flat: true
                font.capitalization: Font.MixedCase
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: sheet.login.forgetSignIns()
    }
}
