/*
 * Composes the texts the install screen shows: titles and bodies of its message boxes and the
 * one-line status of a failed task. Most bodies are built by join_lines, which joins fixed UTF-8
 * lines with newlines, so an empty entry becomes a blank line. Texts rendered as markup carry
 * tagged or escaped pieces, while failure_line strips markup because the status line is plain
 * text.
 */
#include "gui/install_screen/install_screen_texts.h"

#include <QStringList>
#include <initializer_list>

#include "gui/qt_text.h"
#include "gui/theme/label_markup.h"
#include "utils/markup_escape.h"

namespace veltmark {

namespace {

// The last line of the text, trailing white space removed.
QString last_line(const std::string& text) {
    // Trailing white space goes first so a report ending in newlines still gives its last real
    // line: "a\nb\n\n" gives "b", text with no newline comes back whole, and empty text gives an
    // empty string.
    QString trimmed = qs(text);
    while (!trimmed.isEmpty() && trimmed.back().isSpace()) trimmed.chop(1);
    const qsizetype end = trimmed.lastIndexOf('\n');
    return end < 0 ? trimmed : trimmed.mid(end + 1);
}

QString join_lines(std::initializer_list<const char*> lines) {
    QStringList out;
    for (const char* line : lines) out << QString::fromUtf8(line);
    return out.join('\n');
}

}  // namespace

QString failure_line(const std::string& message, const std::string& details) {
    // Details win when present and are taken as they are; only the message has its markup removed.
    // For message "x\n[b]Failed[/b]" and no details the status reads "Failed".
    return details.empty() ? markup_to_plain_text(last_line(message)) : last_line(details);
}

QString out_of_date_title() {
    return QStringLiteral("Get the new version of the launcher!");
}

QString out_of_date_text(const QString& original_url) {
    // The URL fills %1 twice, as the link target and as the visible text; mid(1) drops the first
    // character of LINK_COLOR before it goes into the color tag.
    const QString link = QStringLiteral("[ref=%1][color=%2]%1[/color][/ref]")
                             .arg(original_url, QString(LINK_COLOR).mid(1));
    // The last empty entry leaves the joined text ending in a newline, and with the extra "\n"
    // there is one blank line between "Get it here:" and the link.
    return join_lines({"This launcher is out of date!",
                       "You won't be able to download mods until you update to the latest "
                       "version!",
                       "", "Get it here:", ""}) +
           "\n" + link;
}

QString cached_metadata_text() {
    return join_lines({"The launcher could not download mod requirements from the master server.",
                       "", "Using cached data from the last time the launcher has been used."});
}

QString with_download_advice(const QString& message, const QString& metadata_address,
                             bool retry_offered) {
    // Only messages with this prefix get advice; any other message, including the master's own
    // answers, is returned unchanged.
    if (!message.startsWith(QLatin1String("Downloading metadata: "))) return message;
    QString text = message;
    // The address is escaped because the text is shown as markup; an empty address adds no line.
    if (!metadata_address.isEmpty())
        text += QStringLiteral("\n\nMaster server: ") +
                qs(escape_markup(metadata_address.toStdString()));
    text += QStringLiteral(
        "\n\nCheck your internet connection. The master server may also be down for a "
        "moment, or a firewall may block the launcher.");
    // The retry hint appears only when the box offers a retry, so it never names a button that is
    // not there.
    if (retry_offered) text += QStringLiteral("\nPress RETRY to try again.");
    return text;
}

QString server_gone_text(const QString& name) {
    return QStringLiteral("The server you selected previously is not available anymore:\n") + name +
           "\n\n" +
           join_lines({"The first server from the servers list has been automatically",
                       "selected. To change that, click the server name."});
}

QString administrator_required_title() {
    return QStringLiteral("Administrator permissions required!");
}

QString administrator_required_text() {
    return join_lines(
        {"This launcher is out of date and needs to be updated but it does not have",
         "the required permissions to create new files!", "", "",
         "You need to perform one of the following actions:", "",
         "1) Run the launcher as administrator.",
         "2) Or move the launcher to another directory that does not require administrator",
         "privileges to create files and run it again."});
}

QString arma_launcher_instead_text() {
    return join_lines({"Uh, oh! Something went wrong!", "", "Arma 3 was supposed to be run...",
                       "...but Arma itself decided to run the Arma 3 launcher instead!", "",
                       "It's an Arma 3 bug. Close the Arma 3 launcher, restart this launcher",
                       "and try again."});
}

QString stall_question_title() {
    return QStringLiteral("The download stands still");
}

QString stall_question_text(const QString& reason) {
    // The reason comes first, then the question, with one blank line between them.
    return reason + QStringLiteral("\n\nTry again now? (No keeps waiting for the download.)");
}

}  // namespace veltmark
