/*
 * Drives the task that finds missing mods and prepares their folders, with the test playing the
 * user interface over a test pipe. Each test starts a Preparer, reads the JSON progress and
 * question messages it sends, answers with command messages, then checks the messages, any thrown
 * failure, the log and the files left on disk. said, asked and found build the exact expected
 * messages, so every check compares whole messages. Session runs the Preparer on its own thread,
 * because the task waits for answers, and take polls with a one-minute limit so that a hang fails
 * instead of blocking. One test instead spawns the launcher as a child process to check that it
 * ends once its parent's pipe closes.
 */
#include "sync/preparer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "support/as_other_user.h"
#include "support/dev_tree.h"
#include "support/fakes/task_messages.h"
#include "support/log_capture.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "sync/admin_required_error.h"
#include "sync/symlink_mod.h"
#include "sync/yes_no_question.h"

namespace fs = std::filesystem;

namespace veltmark {
namespace {

using json = nlohmann::json;
using test::LogCapture;
using test::TempDir;
using test::write_file;

std::string str(const fs::path& p) {
    return p.string();
}

// A progress message with text, an empty log and percentage 0.0, the form of each status line the
// task sends.
json said(const std::string& text) {
    return {{"action", "prepare_all"},
            {"status", "progress"},
            {"data", {{"msg", text}, {"log", json::array()}}},
            {"percentage", 0.0}};
}

// A progress message carrying a special_message, the form in which the task asks the interface a
// question named by command.
json asked(const std::string& command, const json& params) {
    return {{"action", "prepare_all"},
            {"status", "progress"},
            {"data", {{"special_message", {{"command", command}, {"params", params}}}}},
            {"percentage", 0.0}};
}

// The mod_found_action question for one mod, with its locations as path strings in the order
// given.
json found(const std::string& mod, const std::vector<fs::path>& locations) {
    json paths = json::array();
    for (const auto& p : locations) paths.push_back(p.string());
    return asked("mod_found_action", {{"mod_name", mod}, {"locations", paths}});
}

// Sent at the start of each search, including each later search the interface asks for.
const json kSearching = said("Searching for missing mods on disk...");
// No test tree is anyone's home.
const std::string kNoHome = "/home of nobody";
// The last message of a task that completed; its data is null.
const json kResolved = {{"action", "prepare_all"}, {"status", "resolve"}, {"data", nullptr}};

// A Preparer on a thread of its own; the test plays the user interface on
// the other end of the pipe.
class Session {
  public:
    // all_mods defaults to mods; the Preparer gets kNoHome and a callback that returns
    // default_locations.
    Session(std::vector<Mod> mods, const fs::path& mods_directory,
            std::vector<std::string> default_locations, std::vector<Mod> all_mods = {})
        : pipe_("prepare_all") {
        if (all_mods.empty()) all_mods = mods;
        // The lists are captured by value because the constructor's parameters are gone once it
        // returns; this gives the thread pipe_, mutex_, failure_ and done_.
        thread_ = std::thread([this, mods, all_mods, directory = str(mods_directory),
                               default_locations] {
            try {
                // An exception escaping run is stored instead of being rethrown, so finish can
                // report its text; an empty string means none.
                Preparer(pipe_.connection, mods, all_mods, directory, kNoHome, [default_locations] {
                    return default_locations;
                }).run();
            } catch (const std::exception& e) {
                std::lock_guard lock(mutex_);
                failure_ = e.what();
            }
            // Set after failure_ is written and run has returned, so once done_ is seen, no
            // further message can be sent.
            done_ = true;
        });
    }
    // A task still running is ended with terminate and joined; after a failed hang_up the pipe end
    // is gone, so the thread can only be detached.
    ~Session() {
        if (!thread_.joinable()) return;
        if (!pipe_.ends.second) {
            thread_.detach();  // a task that missed the hang-up; the test has failed
            return;
        }
        send("terminate");
        thread_.join();
    }

    // The user interface goes away; true once the task has ended (within a minute).
    bool hang_up() {
        // Dropping the interface's end is what the task must notice; done_ is polled because the
        // thread may be joined only once it has ended.
        pipe_.ends.second.reset();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!done_) return false;
        thread_.join();
        return true;
    }

    void send(const std::string& command, const json& params = nullptr) {
        json message = {{"command", command}};
        if (!params.is_null()) message["params"] = params;
        pipe_.ends.second->send(message);
    }

    // The next n messages; fewer when the task ended or a minute passed (a hang).
    std::vector<json> take(std::size_t n) {
        std::vector<json> out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (out.size() < n && std::chrono::steady_clock::now() < deadline) {
            // done_ is read before the receive: if the task had already ended and nothing is
            // queued, nothing more can arrive, so the loop stops instead of waiting out the
            // minute.
            const bool ended = done_;
            Received r = pipe_.ends.second->try_receive();
            if (r.status == ReceiveStatus::message) {
                out.push_back(std::move(r.message));
                continue;
            }
            if (ended) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return out;
    }

    // Waits for the task's end: the text of the failure it threw, if any, and
    // whatever it sent that nobody took.
    std::pair<std::string, std::vector<json>> finish() {
        // Joining first makes sure every message the task sent is in the pipe before messages()
        // collects them.
        thread_.join();
        return {failure_, pipe_.messages()};
    }

  private:
    test::TaskPipe pipe_;
    std::thread thread_;
    // Atomic because the task thread writes it while take and hang_up read it without the mutex.
    std::atomic<bool> done_ = false;
    // Guards failure_ while the task thread writes it.
    std::mutex mutex_;
    std::string failure_;
};

// selected is set after construction, since the constructor used here takes only the folder,
// optional and parent.
Mod mod(const std::string& folder, const fs::path& parent, bool optional = false,
        bool selected = false) {
    Mod m(folder, optional, str(parent));
    m.selected = selected;
    return m;
}

TEST(Preparer, NothingMissingResolvesAtOnceWithoutAQuestion) {
    TempDir dir;
    const fs::path mods = dir / "Mods", other = dir / "other parent";
    fs::create_directories(mods / "@present");
    test::TaskPipe pipe("prepare_all");
    LogCapture log;
    // The unselected optional mod's folder is made ready (its parent is
    // created) but it is not missing.
    const std::vector<Mod> list = {mod("@present", mods), mod("@opt", other, true, false)};
    // Called directly rather than through Session: with nothing missing, it resolves and returns
    // without waiting for an answer.
    prepare_all(pipe.connection, list, list, str(mods), CoreContext{});
    // kResolved is the only message, so no search text is sent when no mod is missing.
    EXPECT_EQ(pipe.messages(), std::vector<json>{kResolved});
    EXPECT_TRUE(fs::is_directory(other));
    EXPECT_FALSE(fs::exists(other / "@opt"));
    EXPECT_TRUE(log.contains("Preparer: Checking for missing mods.")) << log.text();
    // The absence of any Finder log line shows the disk search never ran.
    EXPECT_FALSE(log.contains("Finder:")) << log.text();
}

TEST(Preparer, UseLinksTheCopyAndCopyCopiesContentAndTimes) {
    TempDir dir;
    const fs::path mods = dir / "Mods", arma = dir / "Arma 3 copy";
    const fs::path pack = arma / "Some Mod-Pack", zen = arma / "@Zeus Enhanced";
    write_file(pack / "addons/a.pbo", "pack");
    write_file(zen / "addons/z.pbo", "zen");
    write_file(dir / "keys elsewhere/zen.bikey", "key");
    write_file(dir / "readme elsewhere.txt", "readme");
    // The folder holds a linked folder and a linked file that point outside it, so the copy can be
    // checked to follow links instead of copying them.
    fs::create_directory_symlink(dir / "keys elsewhere", zen / "keys");
    fs::create_symlink(dir / "readme elsewhere.txt", zen / "readme.txt");
    // The file is dated 400 days back, so a copy that kept its own write time instead of the
    // source's time would differ.
    const auto old_time = fs::last_write_time(zen / "addons/z.pbo") - std::chrono::hours(24 * 400);
    fs::last_write_time(zen / "addons/z.pbo", old_time);
    fs::create_directories(mods / "@present");

    LogCapture log;
    // The expected found messages show these names being matched to folders that differ in case
    // and spelling; @present exists and the unselected optional @opt is never asked about.
    Session session({mod("some_mod pack", mods), mod("@zen", mods), mod("@present", mods),
                     mod("@opt", mods, true, false)},
                    mods, {str(arma)});
    EXPECT_EQ(session.take(3), (std::vector<json>{kSearching, found("some_mod pack", {pack}),
                                                  found("@zen", {zen})}));

    // use answers with a link and copy with a full copy; each sends a start and a finish message,
    // and kResolved follows only after the last question is answered.
    session.send("mod_reuse",
                 {{"mod_name", "some_mod pack"}, {"location", str(pack)}, {"action", "use"}});
    EXPECT_EQ(session.take(2),
              (std::vector<json>{said("Creating link for mod some_mod pack..."),
                                 said("Creating link for mod some_mod pack finished!")}));
    session.send("mod_reuse", {{"mod_name", "@zen"}, {"location", str(zen)}, {"action", "copy"}});
    EXPECT_EQ(session.take(3), (std::vector<json>{said("Copying mod @zen..."),
                                                  said("Copying mod @zen finished!"), kResolved}));
    const auto [failure, rest] = session.finish();
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(rest.empty());

    EXPECT_TRUE(fs::is_symlink(mods / "some_mod pack"));
    // The link points at the found folder exactly as it was offered.
    EXPECT_EQ(fs::read_symlink(mods / "some_mod pack"), pack);
    EXPECT_FALSE(fs::is_symlink(mods / "@zen"));
    EXPECT_EQ(test::read_file(mods / "@zen/addons/z.pbo"), "zen");
    EXPECT_EQ(fs::last_write_time(mods / "@zen/addons/z.pbo"), old_time);
    // Links inside the copied tree arrive as the content they lead to.
    EXPECT_FALSE(fs::is_symlink(mods / "@zen/keys"));
    EXPECT_EQ(test::read_file(mods / "@zen/keys/zen.bikey"), "key");
    EXPECT_FALSE(fs::is_symlink(mods / "@zen/readme.txt"));
    EXPECT_EQ(test::read_file(mods / "@zen/readme.txt"), "readme");
    // The source is left unchanged by the copy.
    EXPECT_EQ(test::read_file(zen / "addons/z.pbo"), "zen");
    EXPECT_FALSE(fs::exists(mods / "@opt"));

    EXPECT_TRUE(log.contains("Message: Mod reuse: symlink, mod: some_mod pack")) << log.text();
    EXPECT_TRUE(log.contains("Message: Mod reuse: copy, mod: @zen")) << log.text();
}

TEST(Preparer, IgnoredModsAreListedAgainAndASearchWithoutMatchAsksAgainUntilDownload) {
    TempDir dir;
    const fs::path mods = dir / "Mods", arma = dir / "arma", empty = dir / "empty";
    fs::create_directories(arma / "@Alpha");
    // Bravo lies one level deeper than @Alpha, so the search is shown to reach below the top of a
    // location.
    fs::create_directories(arma / "stuff/Bravo");
    fs::create_directories(empty);
    LogCapture log;
    Session session({mod("@alpha", mods), mod("bravo", mods), mod("@charlie", mods)}, mods,
                    {str(arma)});
    EXPECT_EQ(session.take(3), (std::vector<json>{kSearching, found("@alpha", {arma / "@Alpha"}),
                                                  found("bravo", {arma / "stuff/Bravo"})}));
    // After both questions are ignored, missing_mods lists every missing mod, the ignored ones
    // included, in mod-list order.
    const json all_missing = {"@alpha", "bravo", "@charlie"};

    session.send(
        "mod_reuse",
        {{"mod_name", "@alpha"}, {"location", str(arma / "@Alpha")}, {"action", "ignore"}});
    session.send(
        "mod_reuse",
        {{"mod_name", "bravo"}, {"location", str(arma / "stuff/Bravo")}, {"action", "ignore"}});
    EXPECT_EQ(session.take(1), std::vector<json>{asked("missing_mods", all_missing)});

    // A search in an empty folder finds nothing, so the task asks missing_mods again instead of
    // resolving.
    session.send("mod_search", {{"action", "search"}, {"location", str(empty)}});
    EXPECT_EQ(session.take(2), (std::vector<json>{kSearching, asked("missing_mods", all_missing)}));

    // download with a null location resolves the task while no mod folder is created.
    session.send("mod_search", {{"action", "download"}, {"location", nullptr}});
    EXPECT_EQ(session.take(1), std::vector<json>{kResolved});
    const auto [failure, rest] = session.finish();
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(rest.empty());
    for (const char* name : {"@alpha", "bravo", "@charlie"}) EXPECT_FALSE(fs::exists(mods / name));

    EXPECT_TRUE(log.contains("Message: Mod reuse: ignore, mod: bravo")) << log.text();
    EXPECT_TRUE(log.contains("Message: Mod search: search in " + str(empty))) << log.text();
    EXPECT_TRUE(log.contains("Message: Mod search: download all")) << log.text();
}

// A discard comes from the search dialog, which stays open: the question it
// belongs to is still awaited, so nothing is asked until the dialog answers.
TEST(Preparer, DiscardStrikesTheModWhileTheSearchDialogStillWaits) {
    TempDir dir;
    const fs::path mods = dir / "Mods", nothing = dir / "nothing", other = dir / "other";
    fs::create_directories(nothing);
    fs::create_directories(other / "@Bravo");
    LogCapture log;
    Session session({mod("@alpha", mods), mod("@bravo", mods)}, mods, {str(nothing)});
    EXPECT_EQ(session.take(2),
              (std::vector<json>{kSearching, asked("missing_mods", {"@alpha", "@bravo"})}));

    // discard gets no reply of its own; the task still waits for the open dialog's answer.
    session.send("mod_reuse", {{"mod_name", "@alpha"}, {"action", "discard"}});
    session.send("mod_search", {{"action", "search"}, {"location", str(other)}});
    // Only @bravo is searched for, since @alpha was discarded.
    EXPECT_EQ(session.take(2),
              (std::vector<json>{kSearching, found("@bravo", {other / "@Bravo"})}));

    session.send(
        "mod_reuse",
        {{"mod_name", "@bravo"}, {"location", str(other / "@Bravo")}, {"action", "ignore"}});
    // Ignoring the found @bravo asks missing_mods again with only @bravo left.
    EXPECT_EQ(session.take(1), std::vector<json>{asked("missing_mods", {"@bravo"})});

    // Nothing is missing now, but the dialog has not answered yet.
    session.send("mod_reuse", {{"mod_name", "@bravo"}, {"action", "discard"}});
    session.send("mod_search", {{"action", "search"}, {"location", str(nothing)}});
    // With every mod discarded, the dialog's search answer resolves the task instead of asking
    // again.
    EXPECT_EQ(session.take(2), (std::vector<json>{kSearching, kResolved}));
    const auto [failure, rest] = session.finish();
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(rest.empty());
    EXPECT_TRUE(log.contains("Message: Mod reuse: discard, mod: @alpha")) << log.text();
}

TEST(Preparer, UnknownCommandsAreDroppedAndTerminateRejects) {
    TempDir dir;
    const fs::path mods = dir / "Mods";
    fs::create_directories(dir / "nothing");
    LogCapture log;
    Session session({mod("@alpha", mods)}, mods, {str(dir / "nothing")});
    EXPECT_EQ(session.take(2), (std::vector<json>{kSearching, asked("missing_mods", {"@alpha"})}));
    // An unknown command is logged and dropped without a reply, so the task keeps waiting.
    session.send("mod_rename", {{"mod_name", "@alpha"}});
    session.send("terminate");
    // terminate makes the task send a reject with this text and end without a thrown failure.
    EXPECT_EQ(session.take(1), std::vector<json>{test::reject_message(
                                   "prepare_all", "Termination requested by parent")});
    const auto [failure, rest] = session.finish();
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(rest.empty());
    EXPECT_TRUE(log.contains("MessageHandler: unknown command \"mod_rename\" for object Preparer"))
        << log.text();
}

TEST(Preparer, EndsWhenNobodyIsLeftToAnswer) {
    TempDir dir;
    fs::create_directories(dir / "nothing");
    LogCapture log;
    Session session({mod("@alpha", dir / "Mods")}, dir / "Mods", {str(dir / "nothing")});
    EXPECT_EQ(session.take(2), (std::vector<json>{kSearching, asked("missing_mods", {"@alpha"})}));
    // hang_up drops the interface's end; the task must notice this and stop within the minute.
    EXPECT_TRUE(session.hang_up());
    EXPECT_TRUE(log.contains("Preparer: The launcher is gone. Stopping.")) << log.text();
}

// A child whose launcher vanished finds out when its keep-alive cannot be
// written, instead of waiting for answers forever.
TEST(Preparer, AChildWhoseLauncherIsGoneEnds) {
    TempDir dir;
    fs::create_directories(dir / "Arma 3");
    test::DevTree tree;
    tree.write_devmode(json{{"arma_path", str(dir / "Arma 3")}}.dump());
    const json list = {mod("@alpha", dir / "Mods")};
    // One JSON line naming the function with its arguments: the mod list twice and the mods
    // folder.
    const std::string envelope = json{{"action", "prepare_all"},
                                      {"function", "prepare_all"},
                                      {"args", {list, list, str(dir / "Mods")}}}
                                     .dump() +
                                 "\n";

    int in[2], out[2];
    // O_CLOEXEC keeps these ends out of the child; only the two dup2 actions give it stdin and
    // stdout.
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // setenv changes this process's environment, which reaches the child as environ, and it is
    // undone right after the spawn so that later tests are unaffected.
    for (const auto& [name, value] : tree.env()) setenv(name.c_str(), value.c_str(), 1);
    std::string exe = test::launcher_executable(), option = "--background-task";
    char* argv[] = {exe.data(), option.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    for (const auto& [name, value] : tree.env()) unsetenv(name.c_str());
    // The child's ends are closed here, so that closing out[0] and in[1] later leaves nothing on
    // this side of either pipe.
    close(in[0]);
    close(out[1]);
    ASSERT_EQ(spawned, 0);
    ASSERT_EQ(write(in[1], envelope.data(), envelope.size()),
              static_cast<ssize_t>(envelope.size()));

    // Read until the task waits for the search dialog, then go away.
    std::string seen;
    pollfd fd{out[0], POLLIN, 0};
    // Reads until missing_mods appears, meaning the task is waiting for an answer; a 60-second
    // poll timeout or the end of output also stops the loop.
    while (seen.find("missing_mods") == std::string::npos && poll(&fd, 1, 60000) > 0) {
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_NE(seen.find("missing_mods"), std::string::npos) << seen;
    // With its output pipe's only reader gone, the child's next write to it fails.
    close(out[0]);
    close(in[1]);

    int status = 0;
    bool ended = false;
    // 600 checks 50 ms apart give the child about 30 seconds, several keep-alive periods, to exit.
    for (int i = 0; i < 600 && !ended; ++i) {  // a keep-alive goes out every 5 s
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        // A child that did not end is killed and reaped so that it does not outlive the test.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended);
}

// A failure while an answer is carried out leaves the task; the protected
// call turns it into the generic reject.
TEST(Preparer, FailuresWhileAnsweringEndTheTask) {
    // Each row sends one answer that cannot be carried out and expects the text the task throws.
    const struct {
        const char* command;
        json params;  // "LOCATION" stands for the proposed directory
        const char* failure;
    } cases[] = {
        {"mod_reuse",
         {{"mod_name", "@nope"}, {"location", "LOCATION"}, {"action", "use"}},
         "Could not find mod @nope"},
        // Unselected optional mods are not among the mods asked about.
        {"mod_reuse",
         {{"mod_name", "@opt"}, {"location", "LOCATION"}, {"action", "use"}},
         "Could not find mod @opt"},
        {"mod_reuse",
         {{"mod_name", "@alpha"}, {"location", "LOCATION"}, {"action", "keep"}},
         "Unknown mod_reuse action: keep"},
        {"mod_search",
         {{"action", "later"}, {"location", nullptr}},
         "Unknown mod_search action: later"},
    };
    // Each row gets a fresh folder and Session, so one failed task leaves nothing behind for the
    // next.
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path mods = dir / "Mods", arma = dir / "arma";
        fs::create_directories(arma / "@alpha");
        Session session({mod("@alpha", mods), mod("@opt", mods, true)}, mods, {str(arma)});
        ASSERT_EQ(session.take(2),
                  (std::vector<json>{kSearching, found("@alpha", {arma / "@alpha"})}));
        json params = c.params;
        // Only the string "LOCATION" is replaced; the null location of mod_search stays null.
        if (params.contains("location") && params["location"] == "LOCATION")
            params["location"] = str(arma / "@alpha");
        session.send(c.command, params);
        // rest holds no reject because Session calls run directly and stores the exception.
        const auto [failure, rest] = session.finish();
        EXPECT_EQ(failure, c.failure);
        EXPECT_TRUE(rest.empty()) << c.failure;
        // The failed answer created nothing for @alpha in the mods folder.
        EXPECT_FALSE(fs::exists(mods / "@alpha")) << c.failure;
    }
}

TEST(Preparer, ACopyOverSomethingThatAppearedMeanwhileFails) {
    TempDir dir;
    const fs::path mods = dir / "Mods", arma = dir / "arma";
    write_file(arma / "@alpha/addons/a.pbo", "found");
    Session session({mod("@alpha", mods)}, mods, {str(arma)});
    ASSERT_EQ(session.take(2), (std::vector<json>{kSearching, found("@alpha", {arma / "@alpha"})}));
    // @alpha appears in the mods folder after the question is asked and before the answer arrives.
    write_file(mods / "@alpha/addons/a.pbo", "appeared");
    session.send("mod_reuse",
                 {{"mod_name", "@alpha"}, {"location", str(arma / "@alpha")}, {"action", "copy"}});
    const auto [failure, rest] = session.finish();
    EXPECT_NE(failure.find("Cannot copy over an existing path"), std::string::npos) << failure;
    // Only the start message went out before the copy threw.
    EXPECT_EQ(rest, std::vector<json>{said("Copying mod @alpha...")});
    // The folder that appeared keeps its own content.
    EXPECT_EQ(test::read_file(mods / "@alpha/addons/a.pbo"), "appeared");
}

// A link over a folder that appeared meanwhile replaces it only when the
// player agrees; the question goes to the user interface through the pipe.
TEST(Preparer, ALinkOverAFolderThatAppearedMeanwhileAsksThePlayer) {
    const json finished = said("Creating link for mod @alpha finished!");
    // Each row answers the deletion question differently; the finish message and kResolved follow
    // in every case, and only yes replaces the folder with a link.
    const struct {
        const char* label;
        const char* command;
        json params;
        bool linked;
        std::vector<json> rest;
    } cases[] = {
        {"yes", YES_NO_ANSWER, YesNoAnswer{true}, true, {finished, kResolved}},
        {"no", YES_NO_ANSWER, YesNoAnswer{false}, false, {finished, kResolved}},
        // Counts as no; the preparer had nothing left to do.
        {"terminate", "terminate", nullptr, false, {finished, kResolved}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const fs::path mods = dir / "Mods", arma = dir / "arma";
        write_file(arma / "@alpha/addons/a.pbo", "found");
        Session session({mod("@alpha", mods)}, mods, {str(arma)});
        ASSERT_EQ(session.take(2),
                  (std::vector<json>{kSearching, found("@alpha", {arma / "@alpha"})}));
        write_file(mods / "@alpha/addons/a.pbo", "appeared");
        session.send(
            "mod_reuse",
            {{"mod_name", "@alpha"}, {"location", str(arma / "@alpha")}, {"action", "use"}});
        // The question names the mods-side folder and is sent while the link step is under way.
        ASSERT_EQ(session.take(2),
                  (std::vector<json>{
                      said("Creating link for mod @alpha..."),
                      asked(YES_NO_QUESTION, folder_deletion_question(str(mods / "@alpha")))}));
        session.send(c.command, c.params);
        const auto [failure, rest] = session.finish();
        EXPECT_EQ(failure, "");
        EXPECT_EQ(rest, c.rest);
        EXPECT_EQ(fs::is_symlink(mods / "@alpha"), c.linked);
        // Through the link the found content is read; otherwise the folder that appeared is left
        // as it was.
        EXPECT_EQ(test::read_file(mods / "@alpha/addons/a.pbo"), c.linked ? "found" : "appeared");
    }
}

TEST(Preparer, AnAdminErrorWhilePreparingIsARejectWithItsText) {
    TempDir dir;
    // The mods directory cannot be created by the player.
    fs::create_directories(dir / "locked");
    // others_exec lets the unprivileged run pass through the temporary folder to reach locked.
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    const fs::path mods = dir / "locked/Mods";
    const std::vector<Mod> list = {mod("@alpha", mods)};
    const std::string expected =
        get_admin_error("directory cannot be created or is not valid", str(mods));
    // The check runs inside the lambda, where the pipe's messages exist, and only its bool comes
    // back.
    const auto rejected = test::run_unprivileged([&] {
        test::TaskPipe pipe("prepare_all");
        prepare_all(pipe.connection, list, list, str(mods), CoreContext{});
        const auto sent = pipe.messages();
        return sent == std::vector<json>{test::reject_message("prepare_all", expected)};
    });
    EXPECT_EQ(rejected, true);
    // The failed creation leaves no Mods folder behind.
    EXPECT_FALSE(fs::exists(mods));
}

}  // namespace
}  // namespace veltmark
