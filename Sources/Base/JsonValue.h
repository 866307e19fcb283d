#pragma once
// The JSON value type alone, for headers that declare encoders and decoders:
// the JSON library's full header is costly to compile and stays out of them.
// Code that builds or reads values includes "Base/Json.h".

#include <nlohmann/json_fwd.hpp>

namespace base::json {

using Value = nlohmann::json;

} // namespace base::json
