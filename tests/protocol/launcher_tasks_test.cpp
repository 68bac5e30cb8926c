/*
 * Checks the table of launcher tasks that the starter calls by function name. For each protocol it
 * checks the table entry, the order in which the arguments are laid out as a JSON list, and that
 * reading the list back into the typed Args and writing it again gives the same list. It also
 * checks that malformed lists are refused with a named TaskArgumentsError before any message is
 * sent, and that the query-servers entry runs a real query against a fake game server.
 */
#include "protocol/launcher_tasks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/fakes/fake_a2s_server.h"
#include "support/fakes/task_messages.h"

namespace veltmark {
namespace {

using json = nlohmann::json;

// Builds a Mod whose torrent URL and last field come from the folder name; folder.substr(1) drops
// the first character, so "@alpha" gives "alpha".
Mod mod(const std::string& folder) {
    return Mod(folder, false, "/mods", "http://master/" + folder + ".torrent",
               std::string("2016-05-01"), folder.substr(1));
}

// The arguments as the starter writes them, read back as the child reads them.
template <TaskProtocol P>
json through_the_wire(const typename P::Args& args) {
    // task_call lays the arguments out as JSON. Reading them back into P::Args and converting them
    // again shows whether the round trip loses anything.
    const json written = task_call<P>(args).args;
    return json(written.get<typename P::Args>());
}

TEST(LauncherTasks, TheTableHoldsEveryProtocolUnderItsFunctionName) {
    const TaskTable& table = launcher_task_table();
    std::set<std::string> functions, actions;
    // for_each calls the templated lambda once for each protocol type P in LauncherTasks, so every
    // protocol is checked without naming it here.
    LauncherTasks::for_each([&]<class P>() {
        EXPECT_EQ(table.find(P::function), &run_typed_task<P>) << P::function;
        functions.insert(P::function);
        actions.insert(P::action);
    });
    // Sets drop duplicates. A size of 7 for both sets means seven distinct function names and
    // seven distinct action names; any shared name would shrink a set.
    EXPECT_EQ(functions.size(), 7u) << "one function name per task";
    EXPECT_EQ(actions.size(), 7u) << "one action name per task";
    // Every name in the table needs a protocol, except entries whose names start with "diag_";
    // rfind at position 0 is a prefix test.
    for (const std::string& name : table.names())
        EXPECT_TRUE(functions.count(name) || name.rfind("diag_", 0) == 0)
            << name << " has no protocol";
}

// Each task's arguments travel as one list in the documented order and come
// back unchanged.
TEST(LauncherTasks, ArgumentsAreListsInTheirOrderAndSurviveTheWire) {
    const json document = {{"protocol", "1.0"}, {"mods", json::array()}};
    const Mod alpha = mod("@alpha");

    EXPECT_EQ(task_call<DownloadDescriptionTask>({"player", "secret"}).args,
              json({"player", "secret"}));
    EXPECT_EQ(through_the_wire<DownloadDescriptionTask>({"player", "secret"}),
              json({"player", "secret"}));

    const CheckModsTask::Args check{"/mods", "/launcher", document, {"@opt"}};
    EXPECT_EQ(task_call<CheckModsTask>(check).args,
              json({"/mods", "/launcher", document, json::array({"@opt"})}));
    EXPECT_EQ(through_the_wire<CheckModsTask>(check), task_call<CheckModsTask>(check).args);

    const SyncTask::Args sync{{alpha}, 100, 50, true};
    EXPECT_EQ(task_call<SyncTask>(sync).args, json({json::array({alpha}), 100, 50, true}));
    EXPECT_EQ(through_the_wire<SyncTask>(sync), task_call<SyncTask>(sync).args);

    const PrepareAllTask::Args prepare{{alpha}, {alpha, mod("@bravo")}, "/mods"};
    EXPECT_EQ(task_call<PrepareAllTask>(prepare).args,
              json({json::array({alpha}), json::array({alpha, mod("@bravo")}), "/mods"}));
    EXPECT_EQ(through_the_wire<PrepareAllTask>(prepare), task_call<PrepareAllTask>(prepare).args);

    const json servers = json::array({{{"name", "Alpha"}, {"ip", "127.0.0.1"}, {"port", 2302}}});
    EXPECT_EQ(task_call<QueryServersTask>({servers}).args, json::array({servers}));
    EXPECT_EQ(through_the_wire<QueryServersTask>({servers}), json::array({servers}));

    EXPECT_EQ(task_call<SymlinkModTask>({"/mods/@a", "/copy/@a"}).args,
              json({"/mods/@a", "/copy/@a"}));
    EXPECT_EQ(through_the_wire<SymlinkModTask>({"/mods/@a", "/copy/@a"}),
              json({"/mods/@a", "/copy/@a"}));

    const MakeTorrentTask::Args make{"/launcher", {alpha}};
    EXPECT_EQ(task_call<MakeTorrentTask>(make).args, json({"/launcher", json::array({alpha})}));
    EXPECT_EQ(through_the_wire<MakeTorrentTask>(make), task_call<MakeTorrentTask>(make).args);
}

TEST(LauncherTasks, ArgumentsOfAnOlderOrOtherStarterAreRefusedByName) {
    // Each case is shaped wrongly for its task: too few items, a plain string where a list
    // belongs, a string where a number belongs, a missing third item, a number instead of the
    // server list, and a null path.
    const struct {
        const char* function;
        json args;
    } cases[] = {
        {"get_mod_descriptions", json::array({"player"})},
        {"prepare_and_check", json::array({"/mods", "/launcher", json::object(), "@opt"})},
        {"sync_all", json::array({json::array(), "fast", 0, false})},
        {"prepare_all", json::array({json::array(), json::array()})},
        {"query_servers", json::array({42})},
        {"symlink_mod", json::array({"/mods/@a", nullptr})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        // The TaskPipe takes the place of the child's connection. The entry must throw before
        // writing anything to it, which the check after the try block confirms.
        test::TaskPipe pipe("any");
        try {
            launcher_task_table().find(c.function)(pipe.connection, c.args);
            ADD_FAILURE() << "accepted " << c.args.dump();
        } catch (const TaskArgumentsError& e) {
            // rfind(prefix, 0) == 0 checks that the message starts with the prefix naming the
            // task.
            EXPECT_EQ(std::string(e.what()).rfind(
                          std::string("Bad arguments for the task ") + c.function + ": ", 0),
                      0u)
                << e.what();
        }
        EXPECT_TRUE(pipe.messages().empty());
    }
}

// The table's entry runs the game-server query over the list it is given.
TEST(LauncherTasks, QueryServersRunsOverTheListItIsGiven) {
    // The fake server answers with the two counts 3 and 40, which the task reports as the single
    // string "3/40" for the one server listed.
    test::FakeA2SServer server(test::FakeA2SServer::answering(3, 40));
    const json servers = json::array(
        {{{"name", "Alpha"}, {"ip", "127.0.0.1"}, {"port", std::to_string(server.game_port())}}});
    test::TaskPipe pipe(QueryServersTask::action);
    launcher_task_table().find(QueryServersTask::function)(
        pipe.connection, task_call<QueryServersTask>({servers}).args);
    const auto sent = pipe.messages();
    ASSERT_FALSE(sent.empty());
    // The last message resolves the task, and its data reads back as the protocol's Resolved type.
    EXPECT_EQ(sent.back()["status"], "resolve");
    const auto answers = sent.back()["data"].get<QueryServersTask::Resolved>();
    EXPECT_EQ(answers.msg, "Done");
    EXPECT_EQ(answers.server_data, std::vector<std::string>{"3/40"});
}

}  // namespace
}  // namespace veltmark
