#pragma once
// A setting's name with the type of its value, declared once by the layer that
// owns the setting: code names the constant, so a misspelt key fails to
// compile. It converts to the plain key the model and the settings file use.
#include <string>
#include <string_view>

namespace veltmark {

template <typename T>
struct SettingKey {
    using Value = T;
    std::string_view name;

    operator std::string() const { return std::string(name); }
    bool operator==(std::string_view other) const { return name == other; }
};

}  // namespace veltmark
