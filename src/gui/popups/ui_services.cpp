/*
 * Holds the hooks the application supplies, and falls back to Qt's clipboard and the system link
 * opener where a hook is empty. The one instance given to use() is handed to every QML engine
 * through create(). Errors reported before any window connects to error_reported wait in pending_
 * until that window collects them.
 */
#include "gui/popups/ui_services.h"

#include <spdlog/spdlog.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QQmlEngine>

#include "utils/browser.h"

namespace veltmark {

namespace {
// Guarded, so an instance that has been destroyed reads as null and create() makes a new one
// instead.
QPointer<UiServices>& shared_instance() {
    static QPointer<UiServices> instance;
    return instance;
}
}  // namespace

QString default_error_text(const QString& troubleshooting_url, const QString& bugtracker_url) {
    // %2 appears twice, and both places are replaced by the bugtracker address.
    return QStringLiteral(
               "Critical Error.\n"
               "If you can't find an answer to your problem "
               "[color=3572b0][ref=%1]on the troubleshooting page[/ref][/color]\n"
               "copy the text below and post it on the bugtracker:\n"
               "\n"
               "[color=3572b0][ref=%2]%2[/ref][/color]\n"
               "The error message has been copied to your clipboard. Press Ctrl+V to paste it.")
        .arg(troubleshooting_url, bugtracker_url);
}

UiServices::UiServices(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {}

UiServices* UiServices::create(QQmlEngine*, QJSEngine*) {
    if (UiServices* shared = shared_instance()) {
        // C++ ownership keeps the QML engine from deleting the application's instance.
        QQmlEngine::setObjectOwnership(shared, QQmlEngine::CppOwnership);
        return shared;
    }
    return new UiServices(Hooks{}, nullptr);
}

void UiServices::use(UiServices* services) {
    shared_instance() = services;
}

QString UiServices::default_error_text() const {
    return veltmark::default_error_text(hooks_.troubleshooting_url, hooks_.bugtracker_url);
}

void UiServices::play_sound(const QString& name) {
    if (hooks_.play_sound) hooks_.play_sound(name);
}

void UiServices::open_hyperlink(const QString& target) {
    if (target.isEmpty()) return;
    if (hooks_.open_hyperlink) {
        hooks_.open_hyperlink(target);
        return;
    }
    // A link that cannot be opened is only logged, so the view carries on.
    try {
        veltmark::open_hyperlink(target.toStdString());
    } catch (const std::exception& e) {
        spdlog::error("open_hyperlink: {}", e.what());
    }
}

void UiServices::copy_to_clipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

QString UiServices::clipboard_text() const {
    return QGuiApplication::clipboard()->text();
}

void UiServices::report_error(const QString& details) {
    // Checks whether anything receives error_reported; with no receiver, the text waits in
    // pending_ rather than being emitted to no one.
    if (!isSignalConnected(QMetaMethod::fromSignal(&UiServices::error_reported))) {
        pending_.append(details);
        return;
    }
    emit error_reported(details);
}

QStringList UiServices::take_pending_errors() {
    return std::exchange(pending_, {});
}

}  // namespace veltmark
