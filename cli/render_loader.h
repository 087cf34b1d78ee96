// SPDX-License-Identifier: MIT
// Loading the rendering module (cli/render_module.h) on demand.
#pragma once

#include <memory>
#include <string>

#include "cli/render_module.h"

namespace quarvex::cli {

// Loads libquarvex_render.so and starts it: from $QUARVEX_RENDER_MODULE when set, else from
// the executable's directory, else from the build tree it was built in. The library stays
// loaded to the end of the process. Null, with `error` set, when none can be loaded.
std::unique_ptr<render::RenderModule> LoadRenderModule(std::string& error);

}  // namespace quarvex::cli
