#pragma once
// The core's texts (UTF-8) as Qt's.
#include <QString>
#include <string>

namespace veltmark {

inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace veltmark
