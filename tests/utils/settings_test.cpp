/*
 * Exercises Settings against a fresh application data folder for each test. Construction loads
 * config.json from the launcher directory. Each real change runs the bound observers first and
 * then, unless autosave is suspended, rewrites the whole file. The tests pin down the exact saved
 * shape and the one-run flags that are never written. They also cover command-line options applied
 * through apply_options, directory-creation failures raised as SettingDirectoryError, and recovery
 * from broken or wrongly typed files, which leaves a copy at the BROKEN_SETTINGS_SUFFIX path.
 * Finally they check the stored password's protection and that no log line shows a secret.
 */
#include "utils/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "config/launcher_configuration.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "sync/setting_fields.h"
#include "utils/protected_text.h"
#include "utils/unicode_helpers.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::LogCapture;
using test::read_file;
using test::TempDir;
using test::write_file;

// Every test gets its own local application data folder.
class SettingsTest : public ::testing::Test {
  protected:
    // Roots the launcher folders at tmp/appdata under the compiled settings directory name;
    // launcher_dir() spells that name out, so the expected paths in these tests hold only while
    // the two agree.
    LauncherFolders folders() const {
        return launcher_folders_under((tmp_ / "appdata").string(),
                                      compiled_launcher_config().settings_directory);
    }
    fs::path launcher_dir() const { return tmp_ / "appdata" / "Veltmark Launcher"; }
    fs::path config() const { return launcher_dir() / "config.json"; }
    // Parses the file on disk at each call, so it shows what the last save wrote rather than what
    // Settings holds in memory.
    json stored() const { return json::parse(read_file(config())); }
    // Seeds a config file, indented by four, before a Settings is constructed so that loading can
    // be tested.
    void write_config(const json& values) const { write_file(config(), values.dump(4)); }

    TempDir tmp_;
};

// Constructing Settings writes nothing; the first real change writes every persisted field, with
// defaults for all but the changed one.
TEST_F(SettingsTest, DefaultsAndFirstSave) {
    Settings s(folders(), layer_setting_fields());
    EXPECT_EQ(s.settings_file(), config().string());
    EXPECT_EQ(s.launcher_default_basedir(), launcher_dir().string());
    EXPECT_FALSE(fs::exists(config()));
    s.set("max_download_speed", 100);
    json file = stored();
    json expected = {
        {"basedir_change_notice", 0},
        {"launcher_basedir", launcher_dir().string()},
        {"launcher_moddir", (launcher_dir() / "mods").string()},
        {"mod_data_cache", nullptr},
        {"max_upload_speed", 0},
        {"max_download_speed", 100},
        {"seeding_type", "while_not_playing"},
        {"selected_server", false},
        {"run_trackir", true},
        {"run_opentrack", true},
        {"run_facetracknoir", true},
        {"selected_optional_mods", json::array()},
        {"last_custom_background", nullptr},
        {"auth_login", ""},
        {"auth_password", ""},
        {"arma_noPause", true},
        {"arma_exThreads", "0"},
    };
    // Launch flags default to false.
    for (const char* k : {"arma_win32", "arma_win64", "arma_showScriptErrors", "arma_window",
                          "arma_checkSignatures", "arma_filePatching", "arma_noSound",
                          "arma_hugePages", "arma_name_enabled", "arma_unit_enabled",
                          "arma_mission_file_enabled", "arma_exThreads_enabled"})
        expected[k] = false;
    // Free-text launch parameters default to the empty string.
    for (const char* k :
         {"arma_name", "arma_unit", "arma_mission_file", "arma_additionalParameters"})
        expected[k] = "";
    // Whole-object equality: any extra key in the file, such as a one-run flag, or any missing key
    // fails the test.
    EXPECT_EQ(file, expected);
    // The one-run flags exist but are never written.
    for (const char* k : {"use_exception_popup", "update", "automatic_download", "automatic_seed"})
        EXPECT_EQ(s.get(k), false) << k;
}

TEST_F(SettingsTest, SelectedServerSurvivesSaveAndLoad) {
    // False, null and a non-ASCII string must each survive a save and a reload unchanged.
    for (const json& value : {json(false), json(nullptr), json("Main \u00c9vent Server")}) {
        SCOPED_TRACE(value.dump());
        // Each iteration starts without a file, so it checks only its own save.
        fs::remove(config());
        {
            Settings s(folders(), layer_setting_fields());
            // The placeholder makes the second set a real change even when value is false, the
            // default, so that value is what gets written.
            s.set("selected_server", "placeholder").set("selected_server", value);
        }
        EXPECT_EQ(stored()["selected_server"], value);
        // Built from the folders alone, this instance only reloads what the first one saved.
        Settings again(folders());
        EXPECT_EQ(again.get("selected_server"), value);
    }
}

TEST_F(SettingsTest, UnknownKeysAndOneRunFlagsFromFileAreDroppedAtNextSave) {
    write_config({{"not_a_field", {1, 2}}, {"use_exception_popup", true}, {"max_upload_speed", 3}});
    Settings s(folders(), layer_setting_fields());
    // data() holds the raw loaded document, unknown keys included, while get() accepts only
    // declared fields and throws UnknownFieldError otherwise.
    EXPECT_EQ(s.data()["not_a_field"], json({1, 2}));
    EXPECT_EQ(s.get("use_exception_popup"), true);
    EXPECT_EQ(s.get("max_upload_speed"), 3);
    EXPECT_THROW(s.get("not_a_field"), UnknownFieldError);

    s.set("max_upload_speed", 4);
    json file = stored();
    EXPECT_FALSE(file.contains("not_a_field"));
    // The one-run flag read from the file is dropped from the save, yet the next check shows it
    // keeps its value in memory.
    EXPECT_FALSE(file.contains("use_exception_popup"));
    EXPECT_EQ(file["max_upload_speed"], 4);
    EXPECT_EQ(s.get("use_exception_popup"), true);
}

// A set to the value already held is a no-op: no observer call and no write.
TEST_F(SettingsTest, SameValueFiresNoEventAndWritesNoFile) {
    Settings s(folders(), layer_setting_fields());
    int events = 0;
    s.bind_on_change([&](const std::string&, const json&, const json&) { ++events; });
    // Zero is the default, so nothing changes here.
    s.set("max_download_speed", 0);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(fs::exists(config()));

    s.set("max_download_speed", 5);
    EXPECT_EQ(events, 1);
    ASSERT_TRUE(fs::exists(config()));
    // With the file gone, a file reappearing would prove that the repeated set of 5 saved again.
    fs::remove(config());
    s.set("max_download_speed", 5);
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(fs::exists(config()));
}

// Observers are called before the save, so one that reads the file still sees the old value.
TEST_F(SettingsTest, ObserversRunBeforeTheSave) {
    Settings s(folders(), layer_setting_fields());
    // Gives the file a known old value of 1 before the observer is bound.
    s.set("max_upload_speed", 1);
    std::optional<json> seen_in_file;
    s.bind_on_change([&](const std::string&, const json&, const json&) {
        seen_in_file = stored()["max_upload_speed"];
    });
    s.set("max_upload_speed", 2);
    EXPECT_EQ(seen_in_file, json(1));
    EXPECT_EQ(stored()["max_upload_speed"], 2);
}

TEST_F(SettingsTest, SuspendedAutosaveWritesNothingUntilResumed) {
    Settings s(folders(), layer_setting_fields());
    s.suspend_autosave();
    s.set("seeding_type", "always");
    EXPECT_FALSE(fs::exists(config()));
    // The change made while suspended is not lost; the next save after resuming writes it along
    // with the new one.
    s.resume_autosave();
    s.set("max_upload_speed", 9);
    EXPECT_EQ(stored()["seeding_type"], "always");
    EXPECT_EQ(stored()["max_upload_speed"], 9);
}

// Options from the command line create the base directory and fire change events, but they save
// nothing; autosave is back on afterwards, so the next change writes them.
TEST_F(SettingsTest, CommandLineBasedirIsCreatedButSavedOnlyWithTheNextChange) {
    const fs::path basedir = tmp_ / "new" / "base dir";
    const fs::path old_exe = tmp_ / "old" / "VeltmarkLauncher.exe";
    LogCapture log;
    Settings s(folders(), layer_setting_fields());
    s.apply_options(parse_command_line(launcher_arguments(
        {"-style", "fusion", "--", "-d", basedir.string(), "-u", old_exe.string()})));
    EXPECT_TRUE(fs::is_directory(basedir));
    EXPECT_FALSE(fs::exists(config()));
    EXPECT_EQ(s.get("launcher_basedir"), basedir.string());
    EXPECT_EQ(s.get("update"), old_exe.string());
    // apply_options leaves autosave enabled once it has finished.
    EXPECT_TRUE(s.autosave());
    EXPECT_TRUE(log.contains("Settings: Ensuring basedir exists - " + basedir.string()));
    // The change events fired without saving.
    EXPECT_TRUE(
        log.contains("Settings: settings changed. New value for key \"launcher_basedir\" is: " +
                     basedir.string()));
    EXPECT_FALSE(log.contains("Settings: saving config to:"));

    s.set("run_trackir", false);
    json file = stored();
    EXPECT_EQ(file["launcher_basedir"], basedir.string());
    // update is a one-run flag and stays out of the file.
    EXPECT_FALSE(file.contains("update"));
    // The settings file stays in the default launcher directory.
    EXPECT_FALSE(fs::exists(basedir / "config.json"));
    // Unset mods directory follows the base directory.
    EXPECT_EQ(file["launcher_moddir"], (basedir / "mods").string());
}

// Parsing problems surface as CommandLineExit with an exit code: 2 for an unknown option or for -u
// without a value, and 0 for --help.
TEST_F(SettingsTest, BadCommandLineRequestsExit) {
    for (const auto& [args, code] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"--bogus"}, 2}, {{"--help"}, 0}, {{"-u"}, 2}}) {
        try {
            Settings s(folders(), layer_setting_fields());
            s.apply_options(parse_command_line(args));
            // Reached only if no CommandLineExit was thrown.
            ADD_FAILURE() << "no exit requested";
        } catch (const CommandLineExit& e) {
            EXPECT_EQ(e.exit_code, code);
        }
    }
}

// An empty moddir in the file is computed on each read: from the found install folder if there is
// one, otherwise from the base directory.
TEST_F(SettingsTest, UnsetModDirFollowsArmaFolderOrBasedir) {
    const fs::path arma = tmp_ / "Steam" / "Arma 3";
    write_config({{"launcher_moddir", ""}});

    int searches = 0;
    std::optional<std::string> installed;  // nothing installed at first
    // This constructor also takes a finder for the install folder and the folder name that is
    // joined onto what it finds.
    Settings s(
        folders(), layer_setting_fields(),
        [&]() {
            ++searches;
            return installed;
        },
        compiled_launcher_config().default_mods_dir);
    // While Arma 3 cannot be found, every read searches again.
    EXPECT_EQ(s.get("launcher_moddir"), (launcher_dir() / "mods").string());
    EXPECT_EQ(s.get("launcher_moddir"), (launcher_dir() / "mods").string());
    // Two reads while nothing is found mean two searches.
    EXPECT_EQ(searches, 2);

    installed = arma.string();
    EXPECT_EQ(s.get("launcher_moddir"), (arma / "VeltmarkMods").string());
    EXPECT_EQ(s.get("launcher_moddir"), (arma / "VeltmarkMods").string());
    // The third read finds the folder; the fourth reuses the remembered result, so the count stays
    // at 3.
    EXPECT_EQ(searches, 3);  // remembered once found
    // The computed value never replaces the raw empty entry.
    EXPECT_EQ(s.data()["launcher_moddir"], "");

    s.set("max_download_speed", 1);
    EXPECT_EQ(stored()["launcher_moddir"], (arma / "VeltmarkMods").string());
    // The read value is saved, not created: the folder appears only when set.
    EXPECT_FALSE(fs::exists(arma / "VeltmarkMods"));

    // An explicit value wins over the search.
    const fs::path chosen = tmp_ / "chosen mods";
    // Setting the mods folder explicitly creates it and stops any further searches.
    s.set("launcher_moddir", chosen.string());
    EXPECT_TRUE(fs::is_directory(chosen));
    EXPECT_EQ(s.get("launcher_moddir"), chosen.string());
    EXPECT_EQ(searches, 3);
}

// When a directory cannot be created, set throws SettingDirectoryError and leaves the value, the
// observers and the file untouched.
TEST_F(SettingsTest, DirectoryThatCannotBeCreatedKeepsValue) {
    // Below a regular file no directory can be created, not even by root.
    write_file(tmp_ / "blocker", "file");
    const std::string wanted = (tmp_ / "blocker" / "sub").string();
    struct Case {
        const char* key;
        const char* log;
        const char* title;
        std::string text;  // with the current value appended
    };
    const std::string current_base = (tmp_ / "base").string();
    const std::string current_mods = (tmp_ / "mods").string();
    // The two keys word their messages differently: the base directory text has a space after the
    // newline and ends with "Setting will stay on", the mods text ends with "Falling back to".
    const std::vector<Case> cases = {
        {"launcher_basedir", "Settings: Ensuring basedir exists - ",
         "Error while setting launcher directory",
         "Could not create directory " + wanted + "\n Setting will stay on " + current_base},
        {"launcher_moddir", "Settings: Ensuring mod dir exists - ",
         "Error while setting mod directory",
         "Could not create directory " + wanted + "\nFalling back to " + current_mods},
    };
    Settings s(folders(), layer_setting_fields());
    // set returns the object, so calls chain; this also writes the file that each case compares
    // against.
    s.set("launcher_basedir", current_base).set("launcher_moddir", current_mods);
    const std::string file_before = read_file(config());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        int events = 0;
        // The observer is bound for one case only and removed by the id that bind_on_change
        // returned.
        size_t id =
            s.bind_on_change([&](const std::string&, const json&, const json&) { ++events; });
        LogCapture log;
        // Captures stdout to prove the error text is not printed.
        testing::internal::CaptureStdout();
        std::optional<SettingDirectoryError> error;
        try {
            s.set(c.key, wanted);
        } catch (const SettingDirectoryError& e) {
            error = e;
        }
        s.unbind_on_change(id);

        // The box is the window's to show; the settings only name it.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_TRUE(error);
        EXPECT_EQ(error->title(), c.title);
        EXPECT_EQ(error->text(), c.text);
        EXPECT_TRUE(log.contains(c.log + wanted));
        EXPECT_EQ(events, 0);
        EXPECT_EQ(s.get(c.key),
                  c.key == std::string("launcher_basedir") ? current_base : current_mods);
        // Byte-identical file: no save was attempted.
        EXPECT_EQ(read_file(config()), file_before);
    }
}

// The -u option is still applied when -d fails; the directory error is thrown only after the other
// options are in place, and autosave is re-enabled even then.
TEST_F(SettingsTest, CommandLineBasedirThatCannotBeCreatedIsReportedAfterTheRest) {
    write_file(tmp_ / "blocker", "file");
    const std::string wanted = (tmp_ / "blocker" / "sub").string();
    Settings s(folders(), layer_setting_fields());
    try {
        s.apply_options(parse_command_line({"-u", "/old/launcher", "-d", wanted}));
        ADD_FAILURE() << "no error";
    } catch (const SettingDirectoryError& e) {
        EXPECT_EQ(e.title(), "Error while setting launcher directory");
        EXPECT_EQ(e.text(), "Could not create directory " + wanted + "\n Setting will stay on " +
                                launcher_dir().string());
    }
    EXPECT_EQ(s.get("update"), "/old/launcher");
    EXPECT_EQ(s.get("launcher_basedir"), launcher_dir().string());
    EXPECT_TRUE(s.autosave());
}

// Each wrongly typed value is logged with its key and the file path and then read as its default;
// the original file is copied beside the config and the config is rewritten during construction.
TEST_F(SettingsTest, WrongTypedValuesAreLoggedReplacedByDefaultsAndTheFileRewritten) {
    struct Case {
        const char* key;
        json bad;
        json read;  // what the setting reads as afterwards
    };
    const std::vector<Case> cases = {
        {"launcher_basedir", 5, launcher_dir().string()},
        {"launcher_moddir", true, (launcher_dir() / "mods").string()},
        {"max_download_speed", "fast", 0},
        {"max_upload_speed", 1.5, 0},
        {"basedir_change_notice", "x", 0},
        {"seeding_type", "sometimes", "while_not_playing"},
        {"selected_server", true, false},
        {"selected_optional_mods", "@a", json::array()},
        {"run_trackir", "yes", true},
        {"auth_login", 7, ""},
        {"auth_password", json::array({"SECRET-in-a-list"}), ""},
        {"mod_data_cache", json::array({1}), nullptr},
        {"last_custom_background", 3, nullptr},
        {"arma_exThreads", 4, "0"},
        {"arma_window", "on", false},
        {"update", 5, false},
    };
    // A correctly typed value and an unknown key are mixed in to show that only the bad entries
    // are replaced.
    json file = {{"run_opentrack", false}, {"not_a_field", 5}};
    for (const Case& c : cases) file[c.key] = c.bad;
    write_config(file);
    const std::string original = read_file(config());

    LogCapture log;
    Settings s(folders(), layer_setting_fields());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(s.get(c.key), c.read);
        EXPECT_TRUE(log.contains(std::string("Settings: ") + c.key + " in " + config().string() +
                                 " has a value of the wrong type"));
    }
    EXPECT_FALSE(log.contains("SECRET")) << log.text();
    // The right values stay; the file is rewritten at once, the old one kept beside it.
    EXPECT_EQ(s.get("run_opentrack"), false);
    // The copy holds the original bytes exactly.
    EXPECT_EQ(read_file(config().string() + BROKEN_SETTINGS_SUFFIX), original);
    json rewritten = stored();
    EXPECT_EQ(rewritten["max_download_speed"], 0);
    EXPECT_EQ(rewritten["launcher_basedir"], launcher_dir().string());
    EXPECT_EQ(rewritten["seeding_type"], "while_not_playing");
    EXPECT_EQ(rewritten["run_opentrack"], false);
    // The rewritten file still leaves out the one-run update flag.
    EXPECT_FALSE(rewritten.contains("update"));

    // Later saves work again.
    s.set("max_download_speed", 3);
    EXPECT_EQ(stored()["max_download_speed"], 3);
    // A fresh load reading the default moddir shows that the rewritten file is valid.
    EXPECT_EQ(Settings(folders(), layer_setting_fields()).get("launcher_moddir"),
              (launcher_dir() / "mods").string());
}

// Text that cannot be parsed, including 100000 levels of nesting, yields defaults; after the next
// save the original text is kept beside the new file.
TEST_F(SettingsTest, AFileThatIsNoJsonIsKeptBesideTheNewOne) {
    // A mod_data_cache a hundred thousand levels deep must not crash every start.
    const std::string deep =
        "{\"mod_data_cache\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    for (const std::string& text : {std::string("{ not json"), deep}) {
        SCOPED_TRACE(text.substr(0, 30));
        // Removes the previous iteration's copy so each check sees only its own.
        fs::remove(config().string() + BROKEN_SETTINGS_SUFFIX);
        write_file(config(), text);
        Settings s(folders(), layer_setting_fields());
        s.set("max_download_speed", 3);
        EXPECT_EQ(read_file(config().string() + BROKEN_SETTINGS_SUFFIX), text);
        EXPECT_EQ(stored()["max_download_speed"], 3);
    }
}

TEST_F(SettingsTest, PasswordIsStoredProtected) {
    // The non-ASCII tail checks that multi-byte text survives protection and reading back.
    const std::string password = "hunter2-\u0441\u0435\u043a\u0440\u0435\u0442";
    {
        Settings s(folders(), layer_setting_fields());
        s.set("auth_login", "player").set("auth_password", password);
    }
    const std::string text = read_file(config());
    // The file must not contain the plain password anywhere.
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    const std::string sealed = stored()["auth_password"].get<std::string>();
    EXPECT_TRUE(is_protected_text(sealed));
    // The key lives apart from the settings file's folder.
    EXPECT_FALSE(folders().key_file.starts_with(launcher_dir().string() + "/"));
    EXPECT_TRUE(fs::exists(folders().key_file));

    Settings again(folders());
    EXPECT_EQ(again.get("auth_password"), password);
    EXPECT_EQ(again.get("auth_login"), "player");

    // An empty password needs no protection.
    again.set("auth_password", "");
    EXPECT_EQ(stored()["auth_password"], "");
}

// A plain password in the file is accepted as it stands and is protected at the next save;
// reloading returns the original text.
TEST_F(SettingsTest, PlainPasswordFromFileIsAcceptedAndProtectedOnSave) {
    write_config({{"auth_password", "typed-by-hand"}});
    Settings s(folders(), layer_setting_fields());
    EXPECT_EQ(s.get("auth_password"), "typed-by-hand");
    s.set("max_upload_speed", 1);
    EXPECT_EQ(read_file(config()).find("typed-by-hand"), std::string::npos);
    EXPECT_TRUE(is_protected_text(stored()["auth_password"].get<std::string>()));
    EXPECT_EQ(Settings(folders(), layer_setting_fields()).get("auth_password"), "typed-by-hand");
}

// A stored password that can no longer be unprotected reads as empty and is logged, while the
// other settings still load.
TEST_F(SettingsTest, UnreadablePasswordReadsEmpty) {
    {
        Settings s(folders(), layer_setting_fields());
        s.set("auth_password", "secret");
    }
    // Another user's key: a fresh key in place of ours.
    fs::remove(folders().key_file);
    // With the old key file removed, protecting text at that path leaves a different key in its
    // place.
    protect_text("", folders().key_file);
    LogCapture log;
    Settings s(folders(), layer_setting_fields());
    EXPECT_EQ(s.get("auth_password"), "");
    EXPECT_TRUE(log.contains("Settings: auth_password could not be unprotected"));
    EXPECT_EQ(s.get("max_download_speed"), 0);
}

// Secrets sit both in auth_password and nested in server entries of mod_data_cache; every log line
// must show them masked or not at all.
TEST_F(SettingsTest, NoLogLineShowsAPassword) {
    auto document = [](const std::string& server_password) {
        return json{
            {"servers",
             {{{"name", "Main"}, {"password", server_password}},
              {{"name", "Open"}, {"password", nullptr}}}},
            {"hidden_servers", {{{"name", "Hidden"}, {"password", server_password + "-hidden"}}}},
            {"mods", json::array()}};
    };
    write_config(
        {{"auth_password", "SECRET-file"}, {"mod_data_cache", document("SECRET-server-1")}});
    LogCapture log;
    Settings s(folders(), layer_setting_fields());
    s.set("mod_data_cache", document("SECRET-server-2"));
    s.set("auth_password", "SECRET-typed");
    s.set("max_download_speed", 5);
    // A second load, so the load lines appear twice.
    Settings again(folders());

    EXPECT_EQ(log.text().find("SECRET"), std::string::npos) << log.text();
    // The secrets were really there to leak.
    EXPECT_EQ(again.get("auth_password"), "SECRET-typed");
    EXPECT_EQ(again.get("mod_data_cache")["servers"][0]["password"], "SECRET-server-2");

    const std::string path = config().string();
    int loaded_args = 0, loaded = 0, saving = 0;
    for (const auto& line : log.lines()) {
        if (line.starts_with("Settings: loaded args: ")) {
            ++loaded_args;
            EXPECT_NE(line.find("\"auth_password\":\"********\""), std::string::npos) << line;
        }
        if (line.starts_with("JsonStore: Loaded model: Settings from " + path + " | ")) {
            ++loaded;
            EXPECT_TRUE(line.ends_with("} ")) << line;
        }
        if (line.starts_with("JsonStore: Saving model: Settings to " + path + " | ")) ++saving;
    }
    // Two constructions give two loaded-args lines and two loaded-model lines; the three real
    // changes give three saves.
    EXPECT_EQ(loaded_args, 2);
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(saving, 3);
    // Changes to auth_password are not logged at all.
    EXPECT_FALSE(log.contains("New value for key \"auth_password\""));
    EXPECT_TRUE(
        log.contains("Settings: settings changed. New value for key \"mod_data_cache\" is: " +
                     mask_setting("mod_data_cache", document("x")).dump()));
    EXPECT_TRUE(log.contains("\"password\":\"********\""));
    // A null password is logged as null rather than masked.
    EXPECT_TRUE(log.contains("\"password\":null"));
    const auto lines = log.lines();
    for (const std::string& line : std::vector<std::string>{
             "Settings: settings changed. New value for key \"max_download_speed\" is: 5",
             "Settings: saving config to: " + path})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

// An unparsable file is logged and replaced in memory by defaults; it stays untouched on disk
// until the next save, which writes those defaults.
TEST_F(SettingsTest, MalformedFileKeepsDefaultsAndSurvivesUntilNextSave) {
    const std::string broken =
        "{\"max_download_speed\": 50,\r\n    \"auth_password\": \"SECRET-typed-by-hand\r\n";
    write_file(config(), broken);
    LogCapture log;
    Settings s(folders(), layer_setting_fields());
    auto lines = log.lines();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "Settings: Launcher config could not be loaded"),
        lines.end());
    EXPECT_EQ(s.get("max_download_speed"), 0);
    EXPECT_EQ(read_file(config()), broken);
    EXPECT_FALSE(log.contains("SECRET")) << log.text();

    s.set("max_upload_speed", 10);
    EXPECT_EQ(stored()["max_upload_speed"], 10);
    // The 50 in the broken file was never taken, so the default 0 is saved.
    EXPECT_EQ(stored()["max_download_speed"], 0);
}

// A missing file gives the same warning as a broken one.
TEST_F(SettingsTest, MissingFileLogsWarningAndKeepsDefaults) {
    LogCapture log;
    Settings s(folders(), layer_setting_fields());
    EXPECT_TRUE(log.contains("Settings: Launcher config could not be loaded"));
    EXPECT_EQ(s.get("seeding_type"), "while_not_playing");
}

}  // namespace
}  // namespace veltmark
