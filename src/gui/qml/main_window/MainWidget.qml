import QtQuick
import Launcher

// The window's root: two full-size pictures, background_new above background,
// cross-fading when the picture changes.
Item {
    id: root

    property MainWidgetController controller: null
    default property alias content: screens.data

    Image {
        id: background
        objectName: "background"
        anchors.fill: parent
        source: root.controller ? root.controller.background_url : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: false
        cache: false
    }
    Image {
        id: background_new
        objectName: "background_new"
        anchors.fill: parent
        source: root.controller ? root.controller.background_new_url : ""
        opacity: root.controller ? root.controller.new_opacity : 0
        fillMode: Image.PreserveAspectCrop
        cache: false
    }
    Item {
        id: screens
        anchors.fill: parent
    }
}
