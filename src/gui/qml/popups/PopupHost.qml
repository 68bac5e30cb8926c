import QtQuick
import Launcher

// Shows every error that the application reports in an error popup through the chain.
Item {
    id: host

    Component {
        id: errorPopup
        ErrorPopup {
            destroy_when_closed: true
        }
    }
    Connections {
        target: UiServices
        function onError_reported(details) {
            errorPopup.createObject(host, { details: details }).chain_open()
        }
    }
}
