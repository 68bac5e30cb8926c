/*
 * Tests the popup handler. An exception thrown by an event handler inside the running loop becomes
 * one error_reported signal whose text starts with "Build: " and holds the message, and the loop
 * goes on. Errors reported while nothing listens are queued until taken. The default error text
 * has a fixed markup layout.
 */
#include "gui/popups/popup_handler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QSignalSpy>
#include <QTimer>
#include <stdexcept>

#include "gui/popups/ui_services.h"
#include "support/qt_app.h"

namespace veltmark {

namespace {

// Throws only on a User event; any other event goes to QObject as usual.
class Thrower : public QObject {
  public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("boom in a callback");
        return QObject::event(e);
    }
};

}  // namespace

TEST(PopupHandler, AnErrorInAUiCallbackIsReportedAndTheLoopGoesOn) {
    auto& app = test::qt_app();
    UiServices services(UiServices::Hooks{}, nullptr);
    install_popup_handler(app, services);
    QSignalSpy reported(&services, &UiServices::error_reported);
    Thrower thrower;
    bool later = false;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    // The zero timer fires after the posted event, so reaching it shows the loop survived the
    // throw.
    QTimer::singleShot(0, [&] {
        later = true;
        QCoreApplication::quit();
    });
    EXPECT_EQ(app.run_loop(), 0);
    // The handler is cleared before services, which it was installed with, goes out of scope.
    app.set_error_handler({});

    EXPECT_TRUE(later);
    ASSERT_EQ(reported.count(), 1);
    const std::string details = reported.at(0).at(0).toString().toStdString();
    EXPECT_EQ(details.rfind("Build: ", 0), 0u) << details;
    EXPECT_NE(details.find("boom in a callback"), std::string::npos) << details;
}

TEST(PopupHandler, AnErrorBeforeTheWindowListensWaitsForIt) {
    UiServices services(UiServices::Hooks{}, nullptr);
    services.report_error("early");
    // Taking the queued errors empties the queue, so a second take returns nothing.
    EXPECT_EQ(services.take_pending_errors(), QStringList{"early"});
    EXPECT_TRUE(services.take_pending_errors().isEmpty());
    QSignalSpy reported(&services, &UiServices::error_reported);
    // Once the signal is connected, a report goes straight out as a signal and nothing is queued.
    services.report_error("later");
    EXPECT_EQ(reported.count(), 1);
    EXPECT_TRUE(services.take_pending_errors().isEmpty());
}

TEST(PopupHandler, TheDefaultErrorTextLinksTheTroubleshootingPageAndTheBugtracker) {
    EXPECT_EQ(default_error_text("https://t.example/help", "https://b.example/bugs").toStdString(),
              "Critical Error.\n"
              "If you can't find an answer to your problem [color=3572b0][ref=https://t.example/"
              "help]on the troubleshooting page[/ref][/color]\n"
              "copy the text below and post it on the bugtracker:\n"
              "\n"
              "[color=3572b0][ref=https://b.example/bugs]https://b.example/bugs[/ref][/color]\n"
              "The error message has been copied to your clipboard. Press Ctrl+V to paste it.");
}

}  // namespace veltmark
