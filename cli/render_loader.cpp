// SPDX-License-Identifier: MIT
#include "cli/render_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace quarvex::cli {

namespace {

std::string ExecutableDirectory() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string text(path, static_cast<size_t>(n));
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash);
}

}  // namespace

std::unique_ptr<render::RenderModule> LoadRenderModule(std::string& error) {
    std::vector<std::string> candidates;
    if (const char* path = std::getenv("QUARVEX_RENDER_MODULE"); path != nullptr && *path != '\0') {
        candidates.emplace_back(path);
    } else {
        // /usr/bin/quarvex-cli loads /usr/bin/../lib/quarvex/libquarvex_render.so; in the build
        // tree build/cli/quarvex-cli loads build/lib/quarvex/libquarvex_render.so.
        const std::string directory = ExecutableDirectory();
        if (!directory.empty()) {
            candidates.push_back(directory + "/" + render::kRenderModuleDirectory + "/" +
                                 render::kRenderModuleFile);
        }
    }
    error = "cannot find " +
            (candidates.empty() ? std::string(render::kRenderModuleFile) : candidates.front());
    for (const std::string& candidate : candidates) {
        if (access(candidate.c_str(), F_OK) != 0) continue;
        void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* text = dlerror();
            error = text != nullptr ? text : "cannot load " + candidate;
            continue;
        }
        // Never closed: Qt stays loaded to the end of the process.
        auto entry =
            reinterpret_cast<render::RenderModuleEntry>(dlsym(handle, render::kRenderModuleEntry));
        if (entry == nullptr) {
            error = candidate + ": not a quarvex rendering module";
            continue;
        }
        render::RenderModule* module = entry(render::kRenderApiVersion);
        if (module == nullptr) {
            error = candidate + ": the module is of another version, or Qt could not start";
            continue;
        }
        return std::unique_ptr<render::RenderModule>(module);
    }
    return nullptr;
}

}  // namespace quarvex::cli
