import QtQuick
import QtQuick.Controls

// A switch whose handle is drawn without the style's elevation shadow, for the reason given in
// RaisedButton.qml.
Switch {
    Component.onCompleted: {
        const handle = indicator ? indicator.handle : null;
        if (handle)
            handle.layer.enabled = false;
    }
}
