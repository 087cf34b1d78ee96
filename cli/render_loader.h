// SPDX-License-Identifier: MIT
// Loading the rendering module (cli/render_module.h) on demand.
#pragma once

#include <memory>
#include <string>

#include "cli/render_module.h"

namespace quarvex::cli {

// Loads libquarvex_render.so and starts it: from $QUARVEX_RENDER_MODULE when set, else from
// ../lib/quarvex/ beside the executable's directory (installed and build trees alike, so a
// moved tree still finds it). The library stays loaded to the end of the process. Null, with
// `error` set ("cannot find /opt/q/bin/../lib/quarvex/libquarvex_render.so"), when it cannot
// be loaded.
std::unique_ptr<render::RenderModule> LoadRenderModule(std::string& error);

}  // namespace quarvex::cli
