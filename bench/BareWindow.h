#pragma once

// The floor the window benchmarks compare the app against: a Qt Quick Controls window in the
// Material style holding a line of text and a text field, and nothing else. Its root has a
// property `focusedField`; when true the field takes the focus and its cursor blinks.
inline constexpr char kBareWindowQml[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    property bool focusedField: false
    width: 1280
    height: 800
    visible: true
    title: "Bare window"
    Material.theme: Material.Dark

    Column {
        anchors.centerIn: parent
        spacing: 16
        Label {
            text: "A bare Qt Quick window"
        }
        TextField {
            id: field
            objectName: "bareField"
            width: 320
            placeholderText: "Paste a link"
        }
    }
    Component.onCompleted: if (focusedField) field.forceActiveFocus()
}
)";
