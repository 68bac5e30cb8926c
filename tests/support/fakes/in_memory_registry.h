#pragma once
// A registry held in memory, for tests of everything that reads the registry.
// Keys and value names compare without regard to ASCII case, as in Windows.
// Every read is recorded so that tests can check which hives and views were tried.
#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "game/registry_reader.h"

namespace veltmark::test {

class InMemoryRegistry : public RegistryBackend {
  public:
    using Hive = platform::RegistryHive;
    using View = platform::RegistryView;

    struct Read {
        Hive hive;
        View view;
        bool operator==(const Read&) const = default;
    };

    static constexpr int ERROR_ACCESS_DENIED = 5;

    void set(Hive hive, View view, const std::string& key, const std::string& value_name,
             platform::RegistryValue value) {
        std::lock_guard lock(mutex_);
        values_[{hive, view, lower(key), lower(value_name)}] = std::move(value);
    }

    // Every read of the key in that hive and view fails with the error number.
    void fail(Hive hive, View view, const std::string& key, int error_number) {
        std::lock_guard lock(mutex_);
        failures_[{hive, view, lower(key)}] = error_number;
    }

    platform::RegistryRead read(Hive hive, const std::string& key, const std::string& value_name,
                                View view) const override {
        std::lock_guard lock(mutex_);
        reads_.push_back({hive, view});
        platform::RegistryRead r;
        if (auto f = failures_.find({hive, view, lower(key)}); f != failures_.end()) {
            r.status = platform::RegistryRead::Status::os_error;
            r.error_number = f->second;
            r.error_message = "Access is denied";
            return r;
        }
        auto v = values_.find({hive, view, lower(key), lower(value_name)});
        if (v == values_.end()) {
            r.status = platform::RegistryRead::Status::os_error;
            r.error_number = 2;
            r.error_message = "The system cannot find the file specified";
            return r;
        }
        r.status = platform::RegistryRead::Status::ok;
        r.value = v->second;
        return r;
    }

    std::vector<Read> reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }

  private:
    static std::string lower(std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return s;
    }

    mutable std::mutex mutex_;
    mutable std::vector<Read> reads_;
    std::map<std::tuple<Hive, View, std::string, std::string>, platform::RegistryValue> values_;
    std::map<std::tuple<Hive, View, std::string>, int> failures_;
};

}  // namespace veltmark::test
