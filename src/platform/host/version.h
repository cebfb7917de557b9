// The version of the program and of its host tools.
#pragma once

namespace host {
constexpr const char* VERSION = "1.03";
}  // namespace host
