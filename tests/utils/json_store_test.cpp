/*
 * Tests that JsonStore writes a model's persisted fields to disk in one exact byte layout and
 * reads them back, either merging into or replacing the model's data. SmallModel supplies a field
 * of each JSON kind, a field whose shown value comes from a read rule, and a field marked not
 * persisted. Each test goes only through save and load on a path. It then inspects the file and
 * its folder, including whether a temporary file was left behind.
 */
#include "utils/data/json_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "support/temp_dir.h"

namespace veltmark {
namespace {

using nlohmann::json;
using test::read_file;
using test::TempDir;
using test::write_file;

class SmallModel : public Model {
  public:
    // The third value false marks one_run as not persisted, so save leaves it out. derived is
    // stored as null.
    SmallModel()
        : Model({{"zeta", 1},
                 {"alpha", "Gr\u00fc\u00dfe \U0001F600 \u20ac"},
                 {"list", json::array({1, "x", nullptr, false})},
                 {"empty", json::object()},
                 {"derived", nullptr},
                 {"one_run", true, false}}) {
        // get("derived") yields "from rule" while the stored value stays null. The expected file
        // below holds "from rule", so save writes values as they are read, not as stored.
        add_read_rule("derived", [](const json& stored) {
            return stored.is_null() ? json("from rule") : stored;
        });
    }
    std::string model_name() const override { return "SmallModel"; }
};

TEST(JsonStoreTest, FileBytesAreExact) {
    TempDir dir;
    SmallModel model;
    // The folder is created on save.
    JsonStore store((dir / "sub" / "model.json").string());
    store.save(model);
    const std::string expected =
        "{\r\n"
        "    \"alpha\": \"Gr\\u00fc\\u00dfe \\ud83d\\ude00 \\u20ac\",\r\n"
        "    \"derived\": \"from rule\",\r\n"
        "    \"empty\": {},\r\n"
        "    \"list\": [\r\n"
        "        1,\r\n"
        "        \"x\",\r\n"
        "        null,\r\n"
        "        false\r\n"
        "    ],\r\n"
        "    \"zeta\": 1\r\n"
        "}";
    EXPECT_EQ(read_file(dir / "sub" / "model.json"), expected);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "sub"), {}), 1);
}

TEST(JsonStoreTest, LoadMergesOrReplaces) {
    TempDir dir;
    write_file(dir / "m.json",
               R"({"zeta": 7, "stranger": [1], "one_run": false, "alpha": "\ud83d\ude00"})");
    JsonStore store((dir / "m.json").string());

    SmallModel merged;
    // load returns a reference to the very model it was given.
    EXPECT_EQ(&store.load(merged, true), &merged);
    // In merge mode, file keys overwrite defaults even for the non-persisted one_run, and a
    // surrogate pair decodes to one emoji.
    EXPECT_EQ(merged.get("zeta"), 7);
    EXPECT_EQ(merged.get("one_run"), false);
    EXPECT_EQ(merged.get("alpha"), "\U0001F600");
    EXPECT_EQ(merged.get("list"), json::array({1, "x", nullptr, false}));
    // An undeclared key from the file is kept in the raw data.
    EXPECT_EQ(merged.data()["stranger"], json::array({1}));

    SmallModel replaced;
    // In replace mode, the model's data becomes exactly the file's object.
    store.load(replaced, false);
    EXPECT_EQ(replaced.data(),
              json({{"zeta", 7}, {"stranger", {1}}, {"one_run", false}, {"alpha", "\U0001F600"}}));
    // A field missing from the data reads as its default.
    EXPECT_EQ(replaced.get("list"), json::array({1, "x", nullptr, false}));

    // Round trip: keys that are no fields and fields that are not persisted are dropped.
    store.save(merged);
    // Saving the merged model rewrites the file without stranger and one_run.
    json saved = json::parse(read_file(dir / "m.json"));
    EXPECT_FALSE(saved.contains("stranger"));
    EXPECT_FALSE(saved.contains("one_run"));
    EXPECT_EQ(saved["zeta"], 7);
    SmallModel again;
    store.load(again);
    // Only persisted fields are compared: one_run is not saved, so again keeps its default true
    // while merged holds false.
    for (const auto& f : again.fields())
        if (f.persist) {
            EXPECT_EQ(again.get(f.name), merged.get(f.name)) << f.name;
        }
}

TEST(JsonStoreTest, BadFilesThrowAndLeaveModelUnchanged) {
    TempDir dir;
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
    };
    // Nesting 100000 levels deep must end in an exception, not a crash.
    const std::string deep =
        "{\"zeta\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    for (const Case& c : {Case{"missing", nullptr}, Case{"malformed", "{\"zeta\": 5,"},
                          Case{"array", "[1, 2]"}, Case{"not utf-8", "{\"alpha\": \"\xff\"}"},
                          Case{"empty", ""}, Case{"deep", deep.c_str()}}) {
        SCOPED_TRACE(c.name);
        auto path = dir / (std::string(c.name) + ".json");
        if (c.content) write_file(path, c.content);
        SmallModel model;
        // A snapshot taken before the load shows that a failing load changes nothing, not even
        // part of the data.
        json before = model.data();
        EXPECT_ANY_THROW(JsonStore(path.string()).load(model));
        EXPECT_EQ(model.data(), before);
    }
}

// A save that cannot finish (here: the file-size limit hits mid-write, as a full
// disk would) leaves the previous file whole and no temporary file behind.
TEST(JsonStoreTest, FailedSaveKeepsPreviousFile) {
    TempDir dir;
    auto path = dir / "model.json";
    JsonStore store(path.string());
    SmallModel model;
    store.save(model);
    const std::string previous = read_file(path);

    // The file-size limit and the ignored signal are set in a forked child, so the test process
    // keeps its own limits.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, going past the limit makes the write fail with an error instead of
        // killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // A 40-byte limit is far below the 4000-character alpha value, so the save must fail
        // mid-write.
        rlimit limit{40, 40};
        setrlimit(RLIMIT_FSIZE, &limit);
        SmallModel bigger;
        bigger.set("alpha", std::string(4000, 'a'));
        try {
            store.save(bigger);
        } catch (const std::system_error&) {
            // _exit skips the child's destructors, including its copy of TempDir, and its exit
            // handlers. The exit code is the only thing reported back.
            _exit(3);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 3 means save threw system_error. Exit code 0 means it wrongly succeeded.
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the save should have failed";
    EXPECT_EQ(read_file(path), previous);
    // Only model.json remains in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace veltmark
