/*
 * Implements Model: data_ holds one JSON value per key, seeded from the field defaults, and each
 * access by key first checks the name against the field list. set runs the write rule, compares
 * the result with the stored value, then notifies the observers and on_change; get applies the
 * read rule on the way out. merge_data and replace_data bypass all of this for loading.
 */
#include "utils/data/model.h"

namespace veltmark {

Model::Model(std::vector<Field> fields) : fields_(std::move(fields)) {
    for (const auto& f : fields_) data_[f.name] = f.default_value;
}

// A linear scan, so lookups cost grows with the number of fields; the first field with the name
// wins.
const Field& Model::field(const std::string& key) const {
    for (const auto& f : fields_)
        if (f.name == key) return f;
    throw UnknownFieldError("Model: no field named " + key);
}

bool Model::is_field(const std::string& key) const {
    for (const auto& f : fields_)
        if (f.name == key) return true;
    return false;
}

nlohmann::json Model::get(const std::string& key) const {
    const Field& f = field(key);
    auto it = data_.find(key);
    // replace_data may drop a field's key, so a missing entry falls back to the field's default.
    const nlohmann::json& stored = it != data_.end() ? *it : f.default_value;
    auto rule = read_rules_.find(key);
    return rule != read_rules_.end() ? rule->second(stored) : stored;
}

Model& Model::set(const std::string& key, nlohmann::json value) {
    const Field& f = field(key);
    if (auto rule = write_rules_.find(key); rule != write_rules_.end()) {
        try {
            value = rule->second(value);
        } catch (const ModelInterceptorError&) {
            // A rule that cancels leaves the model as it was; other exceptions from the rule reach
            // the caller.
            return *this;
        }
    }
    auto it = data_.find(key);
    nlohmann::json old_value = it != data_.end() ? *it : f.default_value;
    // Compared after the write rule: setting 5 when the rule maps it to the stored 3 is no change
    // and fires nothing.
    if (old_value == value) return *this;
    data_[key] = value;

    // A copy: an observer may bind or unbind others.
    auto observers = observers_;
    // An observer unbound during this loop still runs this time, and one bound during it does not,
    // since the copy was taken first.
    for (const auto& [id, handler] : observers) handler(key, old_value, value);
    on_change(key, old_value, value);
    return *this;
}

size_t Model::bind_on_change(ChangeHandler handler) {
    observers_.emplace(next_observer_, std::move(handler));
    // Ids count up from 0 and are not handed out again, so unbinding an old id cannot remove a
    // newer observer.
    return next_observer_++;
}

void Model::unbind_on_change(size_t id) {
    observers_.erase(id);
}

void Model::merge_data(const nlohmann::json& values) {
    for (const auto& [key, value] : values.items()) data_[key] = value;
}

void Model::replace_data(nlohmann::json values) {
    data_ = std::move(values);
}

nlohmann::json Model::to_persisted(const std::string&, const nlohmann::json& value) const {
    return value;
}

nlohmann::json Model::from_persisted(const std::string&, const nlohmann::json& value) const {
    return value;
}

nlohmann::json Model::for_log(const nlohmann::json& data) const {
    return data;
}

void Model::add_read_rule(const std::string& key, ReadRule rule) {
    // Called only for its throw: a rule for an unknown key fails when added, not on the first get
    // or set.
    field(key);
    read_rules_[key] = std::move(rule);
}

void Model::add_write_rule(const std::string& key, WriteRule rule) {
    field(key);
    write_rules_[key] = std::move(rule);
}

}  // namespace veltmark
