import QtQuick
import QtTest
import Launcher

Item {
    id: root
    width: 200
    height: 150

    MainWidgetController {
        id: controller
        default_background: testDir + "/red.png"
    }
    MainWidget {
        id: widget
        anchors.fill: parent
        controller: controller
    }

    TestCase {
        name: "CrossFade"
        when: windowShown

        function test_a_new_picture_fades_in_over_two_seconds() {
            const background = findChild(widget, "background")
            const above = findChild(widget, "background_new")
            controller.set_background_path(testDir + "/red.png", false)
            compare(background.source.toString(), "file://" + testDir + "/red.png")
            compare(above.opacity, 0)

            controller.set_background_path(testDir + "/blue.png")
            compare(above.source.toString(), "file://" + testDir + "/blue.png")
            compare(background.source.toString(), "file://" + testDir + "/red.png")
            verify(controller.fading)
            // Half-way the new picture is partly see-through.
            tryVerify(() => above.opacity > 0.2 && above.opacity < 0.8, 2000)
            tryCompare(controller, "fading", false, 4000)
            compare(background.source.toString(), "file://" + testDir + "/blue.png")
            compare(above.opacity, 0)
            compare(background.status, Image.Ready)
        }
    }
}
