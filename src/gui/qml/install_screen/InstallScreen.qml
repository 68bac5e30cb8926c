import QtQuick
import QtQuick.Controls
import Launcher

// The launcher's main screen: news, the mods and their state, the status
// lines with the progress, the server and the one action button.
FocusScope {
    id: screen

    property InstallScreenController controller: null
    property BaseApp app: null
    property WindowGameUi gameUi: null
    signal preferences_requested()

    Component.onCompleted: controller.start()
    // Escape folds the server list away.
    Keys.onEscapePressed: if (!controller.server_list.folded) controller.press_selected_server()

    // News from the community, top right.
    Rectangle {
        id: news
        objectName: "news_label"
        anchors { top: parent.top; right: parent.right; margins: 20 }
        width: newsText.text === "" ? 0 : 420
        height: Math.min(newsText.implicitHeight + 20, 360)
        visible: width > 0
        color: Theme.overlay
        clip: true
        Behavior on width { NumberAnimation { duration: 1000; easing.type: Easing.InOutCirc } }
        Label {
            id: newsText
            x: 10
            y: 10
            width: 400
            text: screen.controller.news.text
            textFormat: Text.MarkdownText
            wrapMode: Text.Wrap
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.smallFontSize
            opacity: news.width === 420 ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 1000 } }
            onLinkActivated: link => screen.controller.news.open_link(link)
            Accessible.role: Accessible.StaticText
            Accessible.name: "News"
        }
    }

    // The mods of the selected server and their state, top left.
    Rectangle {
        anchors { top: parent.top; left: parent.left; margins: 20 }
        width: 300
        height: Math.min(modsColumn.implicitHeight + 16, 380)
        visible: screen.controller.mods.count > 0
        color: Theme.overlay
        clip: true
        Column {
            id: modsColumn
            x: 8
            y: 8
            width: parent.width - 16
            spacing: 4
            Label {
                text: "Mods"
                color: Theme.accent
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSize
                font.bold: true
            }
            Repeater {
                model: screen.controller.mods
                delegate: Row {
                    required property string name
                    required property string mod_state
                    spacing: 8
                    Rectangle {
                        width: 10
                        height: 10
                        radius: 5
                        anchors.verticalCenter: parent.verticalCenter
                        color: mod_state === "complete" ? Theme.complete
                             : mod_state === "incomplete" ? Theme.incomplete : Theme.accent
                    }
                    Label {
                        text: name + "  " + ({ "complete": "up to date",
                                                "syncing": "downloading...",
                                                "downloaded": "downloaded, finishing..." }[mod_state]
                                              || "needs download")
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.smallFontSize
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
    }

    // The bottom bar: status, progress, server, options and the action button.
    Rectangle {
        id: bar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 150
        color: Theme.overlay

        Label {
            id: footer_label
            objectName: "footer_label"
            anchors { left: parent.left; bottom: parent.bottom; margins: 8 }
            text: screen.controller.footer_text
            color: Theme.textDim
            font.family: Theme.fontFamily
            font.pixelSize: 10
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        // The community's pages, opened in the desktop's browser.
        Row {
            objectName: "community_links"
            anchors { left: footer_label.right; leftMargin: 24; verticalCenter: footer_label.verticalCenter }
            spacing: 6
            Repeater {
                model: screen.controller.links
                delegate: HoverButton {
                    id: link
                    required property var modelData
                    label: modelData.name
                    implicitWidth: Math.max(72, linkContent.implicitWidth + 20)
                    implicitHeight: 26
                    font.pixelSize: Theme.smallFontSize
                    bubble_text: modelData.url
                    onReleased: UiServices.open_hyperlink(modelData.url)
                    contentItem: Item {
                        Row {
                            id: linkContent
                            anchors.centerIn: parent
                            spacing: 6
                            Image {
                                visible: link.modelData.icon !== ""
                                source: link.modelData.icon
                                width: 16
                                height: 16
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                text: link.text
                                font: link.font
                                color: link.controller.text_color
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                }
            }
        }
        StatusImage {
            id: status_image
            objectName: "status_image"
            x: 20
            y: 22
            width: 32
            height: 32
            controller: screen.controller.status.image
            source_map: ({
                "default": "file:" + screen.app.resource_path("images/loader/loader_00.png"),
                "attention": "file:" + screen.app.resource_path("images/status/attention.png")
            })
        }
        Label {
            id: status_label
            objectName: "status_label"
            anchors { left: status_image.right; leftMargin: 12; right: buttons.left; rightMargin: 20 }
            y: 14
            text: screen.controller.status.text
            textFormat: Text.PlainText
            // Two lines, then the whole text in a bubble.
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSize
            font.bold: true
            Accessible.role: Accessible.StaticText
            Accessible.name: "Status: " + text
            FullTextBubble { label: status_label }
        }
        Label {
            id: status_box
            objectName: "status_box"
            anchors { left: status_label.left; right: status_label.right; top: status_label.bottom; topMargin: 6 }
            text: screen.controller.status.secondary
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textDim
            font.family: Theme.fontFamily
            font.pixelSize: Theme.smallFontSize
            Accessible.role: Accessible.StaticText
            Accessible.name: "Details: " + text
            FullTextBubble { label: status_box }
        }
        ProgressBar {
            id: progress_bar
            objectName: "progress_bar"
            anchors { left: parent.left; leftMargin: 20; right: buttons.left; rightMargin: 20; top: status_box.bottom; topMargin: 14 }
            from: 0
            to: 100
            value: screen.controller.status.progress
            background: Rectangle {
                implicitHeight: 10
                color: Theme.progressTrack
                radius: 2
            }
            contentItem: Item {
                implicitHeight: 10
                Rectangle {
                    width: progress_bar.visualPosition * parent.width
                    height: parent.height
                    radius: 2
                    color: Theme.accent
                }
            }
            Accessible.role: Accessible.ProgressBar
            Accessible.name: "Progress"
        }
        // Says when the chosen server did not answer its query.
        Label {
            id: server_note
            objectName: "server_note"
            anchors { left: buttons.left; right: buttons.right; bottom: buttons.top; bottomMargin: 2 }
            visible: text !== ""
            text: screen.controller.server_list.selected_note
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            color: Theme.warning
            font.family: Theme.fontFamily
            font.pixelSize: Theme.smallFontSize
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            FullTextBubble { label: server_note }
        }
        Column {
            id: buttons
            anchors { right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
            spacing: 8
            width: 260
            HoverButton {
                id: selected_server
                objectName: "selected_server"
                width: parent.width
                label: screen.controller.selected_server_text
                enabled: screen.controller.server_button_enabled
                Accessible.name: "Server: " + label
                onReleased: screen.controller.press_selected_server()
            }
            DynamicButton {
                id: action_button
                objectName: "action_button"
                width: parent.width
                implicitHeight: 56
                font.pixelSize: Theme.titleFontSize
                states: screen.controller.action_button
            }
        }
        HoverButton {
            id: make_torrent
            objectName: "make_torrent"
            anchors { right: options_button.left; rightMargin: 12; bottom: parent.bottom; bottomMargin: 12 }
            visible: screen.controller.publishing.shown
            label: "CREATE"
            enabled: screen.controller.publishing.enabled
            bubble_text: "Make new torrents of the mods changed on disk and publish them."
            onReleased: screen.controller.publishing.make_torrent()
        }
        HoverButton {
            id: options_button
            objectName: "options_button"
            anchors { right: buttons.left; rightMargin: 20; bottom: parent.bottom; bottomMargin: 12 }
            label: "Options"
            enabled: screen.controller.options_enabled
            bubble_text: "The mods directory, speed limits, seeding and the game's options."
            onReleased: screen.preferences_requested()
        }
    }

    // The servers, unfolding upwards from the server button.
    ServerList {
        anchors { right: parent.right; rightMargin: 20; bottom: bar.top }
        width: 260
        controller: screen.controller.server_list
    }

    // The controller's and the game's boxes, chained.
    Component {
        id: messageBox
        MessageBox { destroy_when_closed: true }
    }
    Component {
        id: errorPopup
        ErrorPopup { destroy_when_closed: true }
    }
    Component {
        id: reuseBox
        ModReuseBox {}
    }
    Component {
        id: searchBox
        ModSearchBox {}
    }
    Component {
        id: yesNoBox
        YesNoBox {}
    }
    Component {
        id: plainPopup
        MessageBox { hide_button: true; auto_dismiss: false; destroy_when_closed: true }
    }
    property var openPopups: ({})

    Connections {
        target: screen.controller
        function onMessage_box(title, text, markup, token) {
            const box = messageBox.createObject(screen, { title: title === "" ? "Message" : title,
                                                          text: text, markup: markup })
            if (token !== 0)
                box.closed.connect(() => screen.controller.acknowledge(token))
            box.chain_open()
        }
        function onError_popup(message, details) {
            const props = { details: details }
            if (message !== "")
                props.message = message
            errorPopup.createObject(screen, props).chain_open()
        }
        function onQuestion(token, text, title) {
            yesNoBox.createObject(screen, { title: title, text: text,
                                            on_answer: yes => screen.controller.answer_question(token, yes) }).chain_open()
        }
    }
    // The preparation's questions.
    Connections {
        target: screen.controller.preparation
        function onMod_reuse_asked(mod_name, locations) {
            reuseBox.createObject(screen, {
                mod_name: mod_name, locations: locations,
                outside: location => screen.controller.preparation.outside_mods_directory(location),
                on_selection: (name, location, action) =>
                    screen.controller.preparation.answer_mod_reuse(name, location, action)
            }).chain_open()
        }
        function onMod_search_asked(list) {
            searchBox.createObject(screen, {
                list: list,
                on_selection: (action, location) => screen.controller.preparation.answer_mod_search(action, location),
                check_location: path => screen.controller.preparation.search_location_refusal(path),
                start_path: screen.controller.preparation.mods_directory()
            }).chain_open()
        }
    }
    Connections {
        target: screen.gameUi
        function onMessage_queued(text, title) {
            messageBox.createObject(screen, { title: title, text: text }).chain_open()
        }
        function onLasting_box_shown(text, title) {
            messageBox.createObject(screen, { title: title, text: text, markup: true, hide_button: true,
                                              auto_dismiss: false, on_dismiss: () => true }).open()
        }
        function onBox_shown(text, title) {
            messageBox.createObject(screen, { title: title, text: text, markup: true }).open()
        }
        function onPopup_opened(id, title, text, width, height) {
            const popup = plainPopup.createObject(screen, { title: title, text: text, markup: true,
                                                            width: width })
            screen.openPopups[id] = popup
            popup.open()
        }
        function onPopup_closed(id) {
            const popup = screen.openPopups[id]
            if (popup) {
                delete screen.openPopups[id]
                popup.close()
            }
        }
    }
}
