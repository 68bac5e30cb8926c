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
    function show_error(details) {
        errorPopup.createObject(host, { details: details }).chain_open()
    }
    Connections {
        target: UiServices
        function onError_reported(details) { host.show_error(details) }
    }
    // Errors from before the window could show them.
    Component.onCompleted: UiServices.take_pending_errors().forEach(host.show_error)
}
