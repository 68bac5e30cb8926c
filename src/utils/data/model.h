#pragma once
// An observable key/value store with per-key read and write rules.
//
// Every field has a name, a default and a persist flag. A read rule turns the
// stored value into the value get() returns; a write rule turns the value
// given to set() into the value to store, or throws ModelInterceptorError to
// cancel the change. Each effective change fires "on_change": first the bound
// observers, then the model's own on_change().
#include <cstddef>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "utils/data/setting_key.h"

namespace veltmark {

struct Field {
    // Whether a value loaded from a store has the field's type; a value it
    // refuses is replaced by the default. None: any value.
    using Accepts = bool (*)(const nlohmann::json&);

    std::string name;
    nlohmann::json default_value = nullptr;
    bool persist = true;
    Accepts accepts = nullptr;
};

// Thrown by a write rule: the change is dropped, nothing is stored, no event fires.
class ModelInterceptorError : public std::exception {
  public:
    const char* what() const noexcept override { return "ModelInterceptorError"; }
};

// get() or set() of a key that is no field: a programming error.
class UnknownFieldError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

class Model {
  public:
    using ReadRule = std::function<nlohmann::json(const nlohmann::json& stored)>;
    using WriteRule = std::function<nlohmann::json(const nlohmann::json& value)>;
    using ChangeHandler = std::function<void(
        const std::string& key, const nlohmann::json& old_value, const nlohmann::json& new_value)>;

    explicit Model(std::vector<Field> fields);
    virtual ~Model() = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // The stored value through the key's read rule. Throws UnknownFieldError.
    nlohmann::json get(const std::string& key) const;
    // The value of a typed key, as its type. Throws UnknownFieldError, or
    // nlohmann::json::type_error for a value of another type.
    template <typename T>
    T value(const SettingKey<T>& key) const {
        return get(key).template get<T>();
    }
    // Through the write rule; stores and fires "on_change" when the result
    // differs from the stored value. Throws UnknownFieldError.
    Model& set(const std::string& key, nlohmann::json value);

    // Observers run in binding order, before the model's own handler.
    size_t bind_on_change(ChangeHandler handler);
    void unbind_on_change(size_t id);

    const std::vector<Field>& fields() const { return fields_; }
    bool is_field(const std::string& key) const;

    // The raw data, keys that are no fields included. The two writers bypass
    // the rules and fire no events (loading from a store).
    const nlohmann::json& data() const { return data_; }
    void merge_data(const nlohmann::json& values);
    void replace_data(nlohmann::json values);

    // How a store writes and loads a field, and how log lines show data.
    virtual std::string model_name() const { return "Model"; }
    virtual nlohmann::json to_persisted(const std::string& key, const nlohmann::json& value) const;
    virtual nlohmann::json from_persisted(const std::string& key,
                                          const nlohmann::json& value) const;
    virtual nlohmann::json for_log(const nlohmann::json& data) const;

  protected:
    void add_read_rule(const std::string& key, ReadRule rule);
    void add_write_rule(const std::string& key, WriteRule rule);
    // The model's own change handler, after the observers.
    virtual void on_change(const std::string& key, const nlohmann::json& old_value,
                           const nlohmann::json& new_value) {}

  private:
    const Field& field(const std::string& key) const;

    std::vector<Field> fields_;
    nlohmann::json data_ = nlohmann::json::object();
    std::map<std::string, ReadRule> read_rules_;
    std::map<std::string, WriteRule> write_rules_;
    std::map<size_t, ChangeHandler> observers_;
    size_t next_observer_ = 0;
};

}  // namespace veltmark
