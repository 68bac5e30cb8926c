import QtQuick
import Launcher

// One image at a time, chosen by name from source_map.
Item {
    id: statusImage

    property StatusImageController controller: StatusImageController {}
    property var source_map: ({})
    // Milliseconds between the frames of an animated image; 0 keeps the file's own.
    property int anim_delay: 0
    readonly property bool image_shown: controller.image_shown

    onSource_mapChanged: controller.source_map = source_map
    implicitWidth: 32
    implicitHeight: 32

    Accessible.role: Accessible.Graphic
    Accessible.name: controller.image_name

    Loader {
        objectName: "image"
        anchors.fill: parent
        active: statusImage.controller.image_shown
        sourceComponent: AnimatedImage {
            source: statusImage.controller.source
            fillMode: Image.PreserveAspectFit
            playing: frameCount > 1
            speed: statusImage.anim_delay > 0 ? 100 / statusImage.anim_delay : 1
        }
    }
}
