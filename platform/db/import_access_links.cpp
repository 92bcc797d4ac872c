// Where a linked table's rows are: the stored path on this machine, else the file of that name
// beside the front end; and the refusals of links that are not followed, each naming the link.
#include "platform/db/import_access_links.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/db/connect_text.h"
#include "platform/db/database.h"
#include "platform/vb/strings.h"

namespace db::access {
namespace {

namespace fs = std::filesystem;

// The path the link stores: its Database, or the DATABASE= item of its connect text.
std::string StoredPath(const Link& link) {
    return link.database.empty() ? ConnectValue(link.connect, "DATABASE") : link.database;
}

bool IsFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// A path of another machine: a drive letter ("Z:...") or a network share ("\\server\...").
bool IsWindowsPath(const std::string& stored) {
    return (stored.size() >= 2 && std::isalpha(static_cast<unsigned char>(stored[0])) && stored[1] == ':') ||
           stored.rfind("\\\\", 0) == 0;
}

std::optional<fs::path> Find(const fs::path& folder, const std::string& stored) {
    std::string path = stored;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!IsWindowsPath(stored) && !path.empty()) {
        // A relative path is the front end's folder's, as Access resolves it.
        const fs::path named = path[0] == '/' ? fs::path(path) : folder / path;
        if (IsFile(named)) return named;
    }
    const std::string base = fs::path(path).filename().string();
    if (base.empty()) return std::nullopt;
    if (IsFile(folder / base)) return folder / base;
    // Windows does not tell names apart by case: the file may be there as BACKEND.ACCDB.
    std::vector<fs::path> same;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (vb::UCase(it->path().filename().string()) == vb::UCase(base) && IsFile(it->path()))
            same.push_back(it->path());
    if (same.empty()) return std::nullopt;
    return *std::min_element(same.begin(), same.end());
}

}  // namespace

std::string WithoutPassword(const std::string& connect) {
    std::string out;
    bool first = true;
    for (const ConnectItem& item : ConnectItems(connect)) {
        if (item.Is("PWD") || item.Is("PASSWORD")) continue;
        out += (first ? "" : ";") + item.text;
        first = false;
    }
    return out;
}

std::string LinkedAccessFile(const std::string& frontEnd, const Link& link) {
    if (link.odbc)
        throw Error(errnum::kNotSupported,
                    fmt::format("Operation is not supported for this type of object: '{}' is a table linked to the "
                                "ODBC source '{}' (its table '{}'), and linked ODBC tables are not read here. Open "
                                "that source as an ODBC data source instead.",
                                link.name, WithoutPassword(link.connect), link.foreign));
    const std::string stored = StoredPath(link);
    const std::string format = ConnectFormat(link.connect);
    if (!format.empty())
        throw Error(errnum::kNoInstallableIsam,
                    fmt::format("Could not find installable ISAM: '{}' is a table linked to the {} file '{}', and "
                                "only tables linked to Access files are read here. Open that file itself instead.",
                                link.name, format, stored));
    fs::path folder = fs::path(frontEnd).parent_path();
    if (folder.empty()) folder = ".";
    if (const auto found = Find(folder, stored)) return found->string();
    std::string base = stored;
    std::replace(base.begin(), base.end(), '\\', '/');
    base = fs::path(base).filename().string();
    throw Error(errnum::kFileNotFound,
                fmt::format("Could not find file '{}'. The linked table '{}' reads the table '{}' of that file, "
                            "which is not there, and there is no file '{}' beside '{}' either.",
                            stored, link.name, link.foreign, base, frontEnd));
}

}  // namespace db::access
