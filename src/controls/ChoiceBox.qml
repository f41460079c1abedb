import QtQuick
import QtQuick.Controls

// A combo box whose box is drawn without the style's elevation shadow, for the reason given in
// RaisedButton.qml. Its open list keeps its shadow: it floats over the page.
ComboBox {
    Component.onCompleted: {
        if (background)
            background.layer.enabled = false;
    }
}
