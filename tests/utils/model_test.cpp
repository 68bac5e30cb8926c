/*
 * Exercises Model: fields are declared with defaults and an optional not-persisted flag. Read
 * rules change what get returns, and write rules transform or cancel a set. Change notification is
 * also covered. When a set changes the stored value, the new value is stored first, then bound
 * observers run in bind order, then the subclass's on_change. SampleModel records its own
 * handler's calls in calls, so that order can be asserted.
 */
#include "utils/data/model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltmark {
namespace {

using nlohmann::json;

// A model with one derived field, one guarded field and a recorded own handler.
class SampleModel : public Model {
  public:
    // The false third value makes transient not persisted, as fields()[3] shows.
    SampleModel()
        : Model({{"plain", 1},
                 {"derived", nullptr},
                 {"guarded", "ok"},
                 {"transient", false, false}}) {
        add_read_rule("derived", [](const json& stored) {
            return stored.is_null() ? json("fallback") : stored;
        });
        // The write rule's result is what gets stored. Throwing ModelInterceptorError cancels the
        // set: the old value stays and no event fires.
        add_write_rule("guarded", [](const json& value) -> json {
            if (value == "refused") throw ModelInterceptorError();
            return value.get<std::string>() + "!";
        });
    }
    std::vector<std::string> calls;

  protected:
    void on_change(const std::string& key, const json&, const json&) override {
        calls.push_back("own:" + key);
    }
};

TEST(ModelTest, DefaultsAndUnknownKeys) {
    SampleModel m;
    EXPECT_EQ(m.get("plain"), 1);
    EXPECT_EQ(m.get("transient"), false);
    // fields() keeps declaration order, so index 3 is transient and index 0 is plain.
    EXPECT_FALSE(m.fields()[3].persist);
    EXPECT_TRUE(m.fields()[0].persist);
    EXPECT_THROW(m.get("nope"), UnknownFieldError);
    EXPECT_THROW(m.set("nope", 1), UnknownFieldError);
    // A key merged from outside stays in the data but is still no field.
    m.merge_data({{"extra", 5}});
    // merge_data accepts undeclared keys into the data, but get still refuses them.
    EXPECT_EQ(m.data()["extra"], 5);
    EXPECT_THROW(m.get("extra"), UnknownFieldError);
}

TEST(ModelTest, ReadRuleShowsDerivedValueButStoresRaw) {
    SampleModel m;
    EXPECT_EQ(m.get("derived"), "fallback");
    EXPECT_TRUE(m.data()["derived"].is_null());

    // Equality is checked against the stored value, not the read one: setting
    // the derived value explicitly is a change.
    int events = 0;
    // The event carries the raw old value, null, not the read value "fallback".
    m.bind_on_change([&](const std::string&, const json& old_value, const json& new_value) {
        ++events;
        EXPECT_TRUE(old_value.is_null());
        EXPECT_EQ(new_value, "fallback");
    });
    m.set("derived", "fallback");
    EXPECT_EQ(events, 1);
    EXPECT_EQ(m.data()["derived"], "fallback");
}

TEST(ModelTest, WriteRuleTransformsOrCancels) {
    SampleModel m;
    std::vector<json> seen;
    m.bind_on_change([&](const std::string& key, const json& old_value, const json& new_value) {
        seen.push_back({key, old_value, new_value});
    });
    // "yes" is stored as "yes!", and the event's old value is the default "ok".
    m.set("guarded", "yes");
    EXPECT_EQ(m.get("guarded"), "yes!");
    // set returns normally when the rule refuses, so the exception stays inside the model.
    m.set("guarded", "refused");
    EXPECT_EQ(m.get("guarded"), "yes!");
    ASSERT_EQ(seen.size(), 1u);
    // Only the accepted set produced an event, both for observers and for the own handler.
    EXPECT_EQ(seen[0], json({"guarded", "ok", "yes!"}));
    EXPECT_EQ(m.calls, std::vector<std::string>{"own:guarded"});
}

TEST(ModelTest, EqualValueFiresNothing) {
    SampleModel m;
    int events = 0;
    m.bind_on_change([&](const std::string&, const json&, const json&) { ++events; });
    m.set("plain", 1);
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(m.calls.empty());
    // Text and number, false and null are different values.
    m.set("plain", "1").set("transient", nullptr);
    EXPECT_EQ(events, 2);
}

TEST(ModelTest, ObserversRunInOrderBeforeOwnHandler) {
    SampleModel m;
    // bind_on_change returns an id that unbind_on_change takes.
    size_t first = m.bind_on_change([&](const std::string& key, const json&, const json&) {
        m.calls.push_back("first:" + key);
    });
    m.bind_on_change([&](const std::string& key, const json&, const json& new_value) {
        // The value is already stored when observers run.
        EXPECT_EQ(m.get(key), new_value);
        m.calls.push_back("second:" + key);
    });
    m.set("plain", 2).set("plain", 3);
    EXPECT_EQ(m.calls, (std::vector<std::string>{"first:plain", "second:plain", "own:plain",
                                                 "first:plain", "second:plain", "own:plain"}));
    m.calls.clear();
    // Unbinding the first observer leaves the second and the own handler in place.
    m.unbind_on_change(first);
    m.set("plain", 4);
    EXPECT_EQ(m.calls, (std::vector<std::string>{"second:plain", "own:plain"}));
}

}  // namespace
}  // namespace veltmark
