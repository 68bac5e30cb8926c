import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window

// The critical message box: the report in selectable text and one button.
// Ctrl+C copies the whole report.
Window {
    id: box
    property string text
    width: 640
    height: 400
    minimumWidth: 320
    minimumHeight: 160
    flags: Qt.Dialog
    modality: Qt.ApplicationModal
    visible: true

    Shortcut {
        sequences: [StandardKey.Copy]
        onActivated: {
            report.selectAll()
            report.copy()
            report.deselect()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            TextArea {
                id: report
                text: box.text
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                Accessible.name: box.title
                Accessible.role: Accessible.StaticText
            }
        }
        Button {
            Layout.alignment: Qt.AlignRight
            text: "OK"
            focus: true
            onClicked: box.close()
            Keys.onReturnPressed: box.close()
            Accessible.name: "OK"
            Accessible.role: Accessible.Button
        }
    }
}
