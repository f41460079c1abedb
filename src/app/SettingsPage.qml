pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Dialogs
import QtQuick.Layouts
import Vidlark

// The Settings page: where downloads go and how they run. Every change is stored at once.
Card {
    id: page
    objectName: "settingsPage"
    required property SettingsScreen settings
    // Side by side from this width on; stacked below it.
    readonly property bool wide: width >= 620

    // One setting: its title and explanation, and its control beside them (under them when
    // narrow). A setting fixed by the environment says so and cannot be changed.
    component SettingRow: GridLayout {
        id: row
        property string title: ""
        property string subtitle: ""
        property string fixedBy: ""
        default property alias control: holder.data
        columns: page.wide ? 2 : 1
        columnSpacing: 16
        rowSpacing: 6
        Layout.fillWidth: true
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                text: row.title
                font.bold: true
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                visible: text.length > 0
                //: %1 names what fixes the setting, such as an environment variable.
                text: row.fixedBy.length > 0 ? qsTr("Set by %1").arg(row.fixedBy) : row.subtitle
                color: Theme.muted
                font.pixelSize: Theme.captionSize
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        RowLayout {
            id: holder
            enabled: row.fixedBy.length === 0
            spacing: 8
            Layout.alignment: page.wide ? Qt.AlignRight | Qt.AlignVCenter : Qt.AlignLeft
        }
    }

    // A number field whose text field carries the box's name too: screen readers reach it on
    // its own.
    component NumberBox: SpinBox {
        id: box
        editable: true
        contentItem: TextInput {
            text: box.displayText
            font: box.font
            color: box.enabled ? box.Material.foreground : box.Material.hintTextColor
            selectionColor: box.Material.textSelectionColor
            selectedTextColor: box.Material.foreground
            horizontalAlignment: Qt.AlignHCenter
            verticalAlignment: Qt.AlignVCenter
            cursorDelegate: CursorDelegate { }
            readOnly: !box.editable
            validator: box.validator
            inputMethodHints: box.inputMethodHints
            clip: width < implicitWidth
            Accessible.name: box.Accessible.name
        }
    }

    SectionTitle { text: qsTr("Settings"); Layout.fillWidth: true }

    // Download folder.
    ColumnLayout {
        spacing: 8
        Layout.fillWidth: true
        Label { text: qsTr("Download folder"); font.bold: true; Layout.fillWidth: true }
        Label {
            objectName: "settingsFolderLabel"
            text: page.settings.folderLabel + (page.settings.folderChosen ? "" : "  " + qsTr("(default)"))
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 3
            elide: Text.ElideMiddle
            Layout.fillWidth: true
        }
        Label {
            objectName: "settingsFolderProblem"
            visible: text.length > 0
            text: page.settings.folderProblem
            color: Theme.danger
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            visible: page.settings.fixedBy.folder !== undefined
            text: qsTr("Set by %1").arg(page.settings.fixedBy.folder)
            color: Theme.muted
            font.pixelSize: Theme.captionSize
            Layout.fillWidth: true
        }
        Flow {
            spacing: 8
            Layout.fillWidth: true
            RaisedButton {
                id: chooseButton
                objectName: "settingsChooseFolder"
                text: qsTr("Choose folder...")
                enabled: page.settings.fixedBy.folder === undefined
                highlighted: true
                font.capitalization: Font.MixedCase
                Accessible.name: text
                contentItem: IconText { icon: "folderOpen"; text: chooseButton.text; color: Theme.textOnAccent }
                Material.background: Theme.accent
                onClicked: folderDialog.open()
            }
            Button {
                id: resetButton
                objectName: "settingsResetFolder"
                text: qsTr("Reset to default")
                enabled: page.settings.folderChosen && page.settings.fixedBy.folder === undefined
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: text
                contentItem: IconText { icon: "restore"; text: resetButton.text; color: resetButton.enabled ? Theme.accent : Theme.muted }
                onClicked: page.settings.resetFolder()
            }
            Button {
                id: openButton
                objectName: "settingsOpenFolder"
                text: qsTr("Open folder")
                enabled: page.settings.folderLabel.length > 0
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: text
                contentItem: IconText { icon: "openInNew"; text: openButton.text; color: openButton.enabled ? Theme.accent : Theme.muted }
                onClicked: page.settings.openFolder()
            }
        }
    }

    MenuSeparator { Layout.fillWidth: true }

    SettingRow {
        title: qsTr("Parallel downloads")
        subtitle: qsTr("How many downloads run at once; the others wait their turn")
        fixedBy: page.settings.fixedBy.parallel ?? ""
        NumberBox {
            objectName: "settingsParallel"
            from: 1
            to: 16
            value: page.settings.parallelDownloads
            Accessible.name: qsTr("Parallel downloads")
            onValueModified: page.settings.parallelDownloads = value
        }
    }

    SettingRow {
        title: qsTr("Speed limit per download")
        subtitle: speedSwitch.checked ? qsTr("KiB per second for each download") : qsTr("Off: downloads take the speed they get")
        fixedBy: page.settings.fixedBy.speed ?? ""
        ToggleSwitch {
            id: speedSwitch
            objectName: "settingsSpeedSwitch"
            checked: page.settings.speedLimitKiB > 0
            Accessible.name: qsTr("Limit download speed")
            onToggled: page.settings.speedLimitKiB = checked ? speedBox.value : 0
        }
        NumberBox {
            id: speedBox
            objectName: "settingsSpeedLimit"
            enabled: speedSwitch.checked
            from: 16
            to: 1048576
            stepSize: 128
            value: page.settings.speedLimitKiB > 0 ? page.settings.speedLimitKiB : 1024
            Accessible.name: qsTr("Speed limit in KiB per second")
            onValueModified: page.settings.speedLimitKiB = value
        }
    }

    SettingRow {
        title: qsTr("Default quality")
        subtitle: qsTr("What \"Download selected\" takes when no quality is chosen")
        fixedBy: page.settings.fixedBy.quality ?? ""
        ChoiceBox {
            objectName: "settingsQuality"
            model: page.settings.qualityChoices
            textRole: "text"
            valueRole: "value"
            implicitContentWidthPolicy: ComboBox.WidestText
            Accessible.name: qsTr("Default quality")
            Component.onCompleted: currentIndex = indexOfValue(page.settings.defaultQuality)
            onActivated: page.settings.defaultQuality = currentValue
        }
    }

    SettingRow {
        title: qsTr("Clipboard suggestion")
        subtitle: qsTr("Offer the links on the clipboard when the window becomes active")
        fixedBy: page.settings.fixedBy.clipboard ?? ""
        ToggleSwitch {
            objectName: "settingsClipboard"
            checked: page.settings.clipboardSuggestion
            Accessible.name: qsTr("Clipboard suggestion")
            onToggled: page.settings.clipboardSuggestion = checked
        }
    }

    SettingRow {
        title: qsTr("Notifications")
        subtitle: qsTr("Tell when a download ends while the window is in the background")
        fixedBy: page.settings.fixedBy.notifications ?? ""
        ToggleSwitch {
            objectName: "settingsNotifications"
            checked: page.settings.notifications
            Accessible.name: qsTr("Notifications")
            onToggled: page.settings.notifications = checked
        }
    }

    FolderDialog {
        id: folderDialog
        title: qsTr("Choose the download folder")
        currentFolder: page.settings.folderUrl
        onAccepted: page.settings.chooseFolder(selectedFolder)
    }
}
