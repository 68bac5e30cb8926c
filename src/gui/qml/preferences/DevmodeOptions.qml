import QtQuick
import QtQuick.Controls
import Launcher

// The developer's buttons: the torrent addresses of a choice of mods, copied
// to the clipboard through an error popup.
Flow {
    id: grid

    property PrefScreenController controller: null

    objectName: "devmode_options"
    spacing: 8

    Repeater {
        model: [
            { option: "base_server", label: "Base + server", bubble: "The torrent addresses of the base mods and the selected server's mods." },
            { option: "server", label: "Server", bubble: "The torrent addresses of the selected server's mods." },
            { option: "base", label: "Base", bubble: "The torrent addresses of the base mods." },
            { option: "all", label: "All", bubble: "The torrent addresses of the base mods and of every server's mods." }
        ]
        HoverButton {
            required property var modelData
            label: modelData.label
            bubble_text: modelData.bubble
            Accessible.name: "Torrent addresses: " + modelData.label
            onReleased: grid.controller.show_torrents(modelData.option)
        }
    }
}
