import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Launcher

// One run of the native file or folder chooser over an invisible modal view;
// a refused choice is explained in a box titled "Error" and the chooser opens
// again. The keyboard's focus goes back where it was when the chooser closes.
Item {
    id: chooser

    property FileChooserController controller: FileChooserController {}
    property bool open_at_once: true
    property Item focus_before: null

    function open() { controller.start() }
    function restore_focus() {
        if (focus_before)
            focus_before.forceActiveFocus()
        focus_before = null
    }
    Component.onCompleted: if (open_at_once) controller.start()

    Popup {
        id: blocker
        modal: true
        width: 0
        height: 0
        padding: 0
        closePolicy: Popup.NoAutoClose
        background: null
    }
    FileDialog {
        id: fileDialog
        title: chooser.controller.title
        nameFilters: chooser.controller.name_filters
        currentFolder: chooser.controller.start_folder
        onAccepted: chooser.controller.chosen(selectedFile.toString())
        onRejected: chooser.controller.chosen("")
    }
    FolderDialog {
        id: folderDialog
        title: chooser.controller.title
        currentFolder: chooser.controller.start_folder
        onAccepted: chooser.controller.chosen(selectedFolder.toString())
        onRejected: chooser.controller.chosen("")
    }
    MessageDialog {
        id: refusal
        title: "Error"
        buttons: MessageDialog.Ok
        onAccepted: chooser.controller.start()
        onRejected: chooser.controller.start()
    }
    Connections {
        target: chooser.controller
        function onOpen_dialog() {
            if (!blocker.opened)
                chooser.focus_before = chooser.Window.activeFocusItem
            blocker.open()
            if (chooser.controller.select_dir)
                folderDialog.open()
            else
                fileDialog.open()
        }
        function onRefused(message) {
            refusal.text = message
            refusal.open()
        }
        function onFinished() {
            blocker.close()
            // Later: the dialog hands the focus on as it closes.
            Qt.callLater(chooser.restore_focus)
        }
    }
}
