pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vidlark

// Full-width rounded box with an outline; every panel and page sits in one.
Rectangle {
    id: card
    default property alias content: column.data
    property int padding: 18
    property alias spacing: column.spacing

    implicitHeight: column.implicitHeight + padding * 2
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.outline
    border.width: 1

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: card.padding
        spacing: Theme.gap
    }
}
