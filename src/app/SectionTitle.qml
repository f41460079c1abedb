pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vidlark

Label {
    font.pixelSize: 18
    font.bold: true
    color: Theme.text
    wrapMode: Text.Wrap
    maximumLineCount: 2
    elide: Text.ElideRight
}
