pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vidlark

Label {
    font.pixelSize: Theme.sectionSize
    font.bold: true
    color: Theme.text
    wrapMode: Text.Wrap
    maximumLineCount: 2
    elide: Text.ElideRight
}
