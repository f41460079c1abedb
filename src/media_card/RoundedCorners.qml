pragma ComponentBehavior: Bound
import QtQuick

// Paints the four corners outside a rounded rectangle in the colour behind it, so that square
// content (an image, a video) under it looks rounded.
Item {
    id: corners
    property real radius: Theme.rowRadius
    property color color: Theme.videoBackground

    Repeater {
        model: 4
        Canvas {
            id: corner
            required property int index
            width: corners.radius
            height: corners.radius
            x: index % 2 === 0 ? 0 : corners.width - width
            y: index < 2 ? 0 : corners.height - height
            rotation: [0, 90, 270, 180][index]
            onPaint: {
                const ctx = getContext("2d");
                ctx.reset();
                ctx.fillStyle = corners.color;
                ctx.beginPath();
                ctx.moveTo(0, 0);
                ctx.lineTo(width, 0);
                ctx.arc(width, height, width, 1.5 * Math.PI, Math.PI, true);
                ctx.closePath();
                ctx.fill();
            }
            Connections {
                target: corners
                function onColorChanged() { corner.requestPaint(); }
                function onRadiusChanged() { corner.requestPaint(); }
            }
        }
    }
}
