/*
 * Tests the Registry read operations. Each looks up a key and value name in one or two hives
 * through a RegistryBackend. With the both-views flag it tries the 64-bit view and then the 32-bit
 * view of each hive; without it, it tries only the native view. InMemoryRegistry records each
 * hive-and-view read, and expected_reads builds the exact order each operation must follow. The
 * search stops at the first hit. A miss everywhere ends in Registry::Error number 2, and any other
 * error ends the search at once. With no registry at all, RegistryNotImplemented is thrown, which
 * is not a Registry::Error.
 */
#include "game/registry_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

#include "support/fakes/in_memory_registry.h"

namespace veltmark {
namespace {

using Hive = platform::RegistryHive;
using View = platform::RegistryView;
using test::InMemoryRegistry;
using Read = InMemoryRegistry::Read;

using Operation = std::function<Registry::Value(const std::string&, const std::string&, bool,
                                                const RegistryBackend&)>;

// Names one operation, binds it to a common signature, and lists the hive it tries first and, for
// the two-hive operations, the second.
struct Reader {
    const char* name;
    Operation read;
    Hive first;
    std::optional<Hive> second;
};

// ReadValue takes its hive as an argument, so a lambda fixes it to users to fit Operation. The
// other four are static members taken by address.
std::vector<Reader> readers() {
    return {
        {"ReadValue(users)",
         [](auto& k, auto& v, bool both, auto& b) {
             return Registry::ReadValue(Hive::users, k, v, both, b);
         },
         Hive::users, std::nullopt},
        {"ReadValueMachine", &Registry::ReadValueMachine, Hive::local_machine, std::nullopt},
        {"ReadValueCurrentUser", &Registry::ReadValueCurrentUser, Hive::current_user, std::nullopt},
        {"ReadValueUserAndMachine", &Registry::ReadValueUserAndMachine, Hive::current_user,
         Hive::local_machine},
        {"ReadValueMachineAndUser", &Registry::ReadValueMachineAndUser, Hive::local_machine,
         Hive::current_user},
    };
}

// Each hive contributes force_64 then force_32 when both is set, and otherwise a single native
// read. For example, ReadValueUserAndMachine with both gives four reads: the current user's 64 and
// 32, then the local machine's 64 and 32.
std::vector<Read> expected_reads(const Reader& r, bool both) {
    std::vector<Read> out;
    for (auto hive : {std::optional<Hive>(r.first), r.second}) {
        if (!hive) continue;
        if (both) {
            out.push_back({*hive, View::force_64});
            out.push_back({*hive, View::force_32});
        } else {
            out.push_back({*hive, View::native});
        }
    }
    return out;
}

TEST(Registry, EveryOperationTriesItsHivesAndViewsInOrderUntilNotFoundEverywhere) {
    for (const auto& r : readers()) {
        for (bool both : {false, true}) {
            SCOPED_TRACE(std::string(r.name) + (both ? " both views" : " native view"));
            InMemoryRegistry registry;
            try {
                // The empty registry holds nothing, so every place misses.
                r.read("Software\\Valve\\Steam", "SteamExe", both, registry);
                FAIL() << "no error";
            } catch (const Registry::Error& e) {
                // 2 is the error number reported after every place has missed.
                EXPECT_EQ(e.error_number(), 2);
            }
            EXPECT_EQ(registry.reads(), expected_reads(r, both));
        }
    }
}

TEST(Registry, ValueIsFoundInEachPositionOfTheSearchAndTheSearchStopsThere) {
    for (const auto& r : readers()) {
        // Every place this operation can look, in order. The value is put into each one in turn.
        const auto order = expected_reads(r, true);
        for (size_t at = 0; at < order.size(); ++at) {
            SCOPED_TRACE(std::string(r.name) + " found at read " + std::to_string(at + 1));
            InMemoryRegistry registry;
            // Key and value name are stored in lower case but asked for in mixed case, so the
            // match must ignore case.
            registry.set(order[at].hive, order[at].view, "software\\valve\\steam", "steamexe",
                         std::string("C:\\Steam\\steam.exe"));
            auto value = r.read("Software\\Valve\\Steam", "SteamExe", true, registry);
            EXPECT_EQ(std::get<std::string>(value), "C:\\Steam\\steam.exe");
            // Exactly at+1 reads means every earlier place missed and no later place was tried.
            EXPECT_EQ(registry.reads().size(), at + 1);
        }
    }
}

TEST(Registry, UserAndMachineFindsTheMachine32BitViewAfterThreeMisses) {
    InMemoryRegistry registry;
    registry.set(Hive::local_machine, View::force_32, "Software\\Valve\\Steam", "SteamExe",
                 std::string("c:/program files (x86)/steam/steam.exe"));
    auto value =
        Registry::ReadValueUserAndMachine("Software\\Valve\\Steam", "SteamExe", true, registry);
    EXPECT_EQ(std::get<std::string>(value), "c:/program files (x86)/steam/steam.exe");
    EXPECT_EQ(registry.reads(), (std::vector<Read>{{Hive::current_user, View::force_64},
                                                   {Hive::current_user, View::force_32},
                                                   {Hive::local_machine, View::force_64},
                                                   {Hive::local_machine, View::force_32}}));
}

// Access is denied in one view of the current-user hive while the machine hive does hold the
// value. The value is never reached, because this error ends the search.
TEST(Registry, AnErrorOtherThanNotFoundStopsTheSearchAtOnce) {
    struct Case {
        View denied_view;
        std::vector<Read> reads;
    };
    for (const auto& c : std::vector<Case>{
             {View::force_64, {{Hive::current_user, View::force_64}}},
             {View::force_32,
              {{Hive::current_user, View::force_64}, {Hive::current_user, View::force_32}}},
         }) {
        InMemoryRegistry registry;
        registry.fail(Hive::current_user, c.denied_view, "Software\\Valve\\Steam",
                      InMemoryRegistry::ERROR_ACCESS_DENIED);
        registry.set(Hive::local_machine, View::force_64, "Software\\Valve\\Steam", "SteamExe",
                     std::string("C:\\Steam\\steam.exe"));
        try {
            Registry::ReadValueUserAndMachine("Software\\Valve\\Steam", "SteamExe", true, registry);
            FAIL() << "no error";
        } catch (const Registry::Error& e) {
            // Error number 5 carries its message in what(), in the form "[Error 5] " followed by
            // the text.
            EXPECT_EQ(e.error_number(), 5);
            EXPECT_STREQ(e.what(), "[Error 5] Access is denied");
        }
        // The denied read is always the last one recorded.
        EXPECT_EQ(registry.reads(), c.reads);
    }
}

// Values come back in their stored type through the variant: strings as std::string and numbers as
// std::uint64_t. The empty value name reads the key's default value. Text such as %APPDATA% comes
// back unexpanded.
TEST(Registry, ValuesComeBackAsStoredAndTheEmptyNameIsTheDefaultValue) {
    InMemoryRegistry registry;
    registry.set(Hive::local_machine, View::native, "SOFTWARE\\TeamSpeak 3 Client", "",
                 std::string("C:\\TS3"));
    registry.set(Hive::local_machine, View::native, "SOFTWARE\\TeamSpeak 3 Client",
                 "ConfigLocation", std::uint64_t{1});
    registry.set(Hive::local_machine, View::native, "SOFTWARE\\TeamSpeak 3 Client", "Path",
                 std::string("%APPDATA%\\TS3Client"));
    EXPECT_EQ(std::get<std::string>(
                  Registry::ReadValueMachine("SOFTWARE\\TeamSpeak 3 Client", "", false, registry)),
              "C:\\TS3");
    auto number = Registry::ReadValueMachine("SOFTWARE\\TeamSpeak 3 Client", "ConfigLocation",
                                             false, registry);
    ASSERT_TRUE(std::holds_alternative<std::uint64_t>(number));
    EXPECT_EQ(std::get<std::uint64_t>(number), 1u);
    EXPECT_EQ(std::get<std::string>(Registry::ReadValueMachine("SOFTWARE\\TeamSpeak 3 Client",
                                                               "Path", false, registry)),
              "%APPDATA%\\TS3Client");
}

TEST(Registry, WithoutARegistryEveryOperationFailsWithNotImplementedNotWithRegistryError) {
    // A compile-time check that callers catching Registry::Error cannot swallow a missing
    // registry.
    static_assert(!std::is_base_of_v<Registry::Error, RegistryNotImplemented>);
    // The call without a backend argument fails the same way in this environment.
    EXPECT_THROW(Registry::ReadValueUserAndMachine("Software\\Valve\\Steam", "SteamExe"),
                 RegistryNotImplemented);
    for (const auto& r : readers()) {
        for (bool both : {false, true}) {
            SCOPED_TRACE(r.name);
            try {
                r.read("Software\\Valve\\Steam", "SteamExe", both, system_registry());
                FAIL() << "no error";
            } catch (const Registry::Error&) {
                FAIL() << "a missing registry must not look like a missing value";
            } catch (const RegistryNotImplemented& e) {
                // The message names the key path that was asked for.
                EXPECT_NE(std::string(e.what()).find("Software\\Valve\\Steam"), std::string::npos)
                    << e.what();
            }
        }
    }
}

}  // namespace
}  // namespace veltmark
