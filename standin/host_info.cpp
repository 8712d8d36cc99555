/*
 * Holds the database path, root file name and root node value that SetDatabase derives from the
 * image path, and the list of loaded plug-ins. get_root_filename and netnode_valstr copy into
 * caller buffers through CopyBounded. Plug-ins live in a deque, so each entry keeps its address as
 * more are appended, and each entry's next points at the one after it; get_plugins answers the
 * head of that chain.
 */
#include "standin/host_info.h"

#include <cstring>
#include <deque>
#include <filesystem>

#include "standin/qtext.h"
#include "support/text.h"

namespace host {
namespace {

std::string& DatabasePath() {
    static std::string path;
    return path;
}

std::string& RootFileName() {
    static std::string name;
    return name;
}

}  // namespace

HostInfo inf;
netnode RootNode;

const char* database_idb() { return DatabasePath().c_str(); }

size_t get_root_filename(char* buffer, size_t bufferSize) { return CopyBounded(RootFileName(), buffer, bufferSize); }

long netnode_valstr(const netnode& node, char* buffer, size_t bufferSize) {
    // An empty value answers -1 rather than an empty string.
    if (node.value.empty()) return -1;
    return static_cast<long>(CopyBounded(node.value, buffer, bufferSize));
}

// The loaded plug-ins, the first loaded first.
std::deque<plugin_info_t>& LoadedPlugins() {
    static std::deque<plugin_info_t> plugins;
    return plugins;
}

plugin_info_t* get_plugins() { return LoadedPlugins().empty() ? nullptr : &LoadedPlugins().front(); }

void LoadPlugin(const std::string& path, const std::string& wantedName) {
    std::deque<plugin_info_t>& plugins = LoadedPlugins();
    for (plugin_info_t& plugin : plugins) {
        if (plugin.path == path) {
            plugin.name = wantedName;
            return;
        }
    }
    // A new entry starts with a null next; the previous last entry is then linked to it.
    plugins.push_back({nullptr, path, wantedName, true});
    if (plugins.size() > 1) plugins[plugins.size() - 2].next = &plugins.back();
}

std::string DatabasePathFor(const std::string& imagePath, const std::string& outputFolder) {
    if (!outputFolder.empty()) {
        std::string folder = outputFolder;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder + ".idb";
    }
    // The image is the database. A file name without an extension gets one,
    // so that the root (the path before its last '.') stays beside the image.
    if (!std::filesystem::path(imagePath).has_extension()) return imagePath + ".idb";
    return imagePath;
}

void SetDatabase(const std::string& imagePath, const std::string& outputFolder) {
    DatabasePath() = DatabasePathFor(imagePath, outputFolder);
    RootFileName() = std::string(text::FileNamePart(imagePath));
    std::error_code error;
    auto absolute = std::filesystem::absolute(imagePath, error);
    // The root node holds the normalized absolute image path, or the path as given when absolute
    // fails.
    RootNode.value = error ? imagePath : absolute.lexically_normal().string();
}

}  // namespace host
