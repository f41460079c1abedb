import QtQuick
import QtQuick.Controls

// A filled button, drawn without the style's elevation shadow. The style draws that shadow
// through a layer reaching 100 px past each side of the button, composited at every frame of
// the window; with no graphics card that costs more than the rest of the button, and on the
// dark theme the shadow does not show.
Button {
    Component.onCompleted: {
        if (background)
            background.layer.enabled = false;
    }
}
