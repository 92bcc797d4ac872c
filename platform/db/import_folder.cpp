// A folder of files as a read-only database (Jet's text and dBase connects): each file of the
// format is a table named by its base name, read by the format's importer the first time a
// query names it.
#include <dirent.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>

#include "platform/db/connect_text.h"
#include "platform/db/import_database.h"
#include "platform/vb/strings.h"

namespace db {
namespace {

using Importer = std::function<void(const std::string& path, TableSink& sink)>;

// Reads no file when opened: each call to Sources lists the folder afresh, and each table's source
// reads its file with the importer only when it is run.
class FolderDatabase : public ImportedDatabase {
public:
    FolderDatabase(std::string folder, std::string connect, std::vector<std::string> extensions, Importer importer)
        : ImportedDatabase(folder, std::move(connect)),
          folder_(std::move(folder)),
          extensions_(std::move(extensions)),
          importer_(std::move(importer)) {}

protected:
    // The folder's files of the format by upper-cased table name; a second file with the same
    // base name (cars.txt after cars.csv) is the table "base#ext".
    std::map<std::string, Source> Sources() const override {
        std::vector<std::string> names;
        // A folder that cannot be opened here gives no names, and so no tables; its existence was
        // checked once, when it was opened.
        if (DIR* dir = ::opendir(folder_.c_str())) {
            while (dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
            ::closedir(dir);
        }
        // The sort fixes which of two files with the same base name keeps the plain name:
        // "cars.csv" sorts before "cars.txt", so the latter becomes "cars#txt".
        std::sort(names.begin(), names.end());
        std::map<std::string, Source> out;
        for (const std::string& n : names) {
            size_t dot = n.rfind('.');
            // Skips names without an extension and names that start with their only dot, such as
            // ".csv"; ".." gives an empty extension, which no list holds.
            if (dot == std::string::npos || dot == 0) continue;
            // The extension is matched upper-cased, so "CARS.Csv" counts; callers pass their
            // extensions in upper case.
            std::string ext = vb::UCase(n.substr(dot + 1));
            if (std::find(extensions_.begin(), extensions_.end(), ext) == extensions_.end()) continue;
            std::string path = folder_ + "/" + n;
            struct stat st {};
            // Also skips directories and anything stat cannot reach.
            if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            std::string table = n.substr(0, dot);
            // The map is keyed by the upper-cased name, so "Cars.txt" after "cars.csv" also counts
            // as a clash; the table keeps the file's own case for display.
            if (out.count(vb::UCase(table))) table += "#" + n.substr(dot + 1);
            out.emplace(vb::UCase(table), Source{table, [importer = importer_, path](TableSink& sink) { importer(path, sink); }, false, path});
        }
        return out;
    }

private:
    std::string folder_;
    std::vector<std::string> extensions_;
    Importer importer_;
};

void CheckFolder(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw Error(3044, fmt::format("'{}' is not a valid path. Make sure that the path name is spelled correctly "
                                      "and that you are connected to the server on which the file resides.",
                                      folder));
}

}  // namespace

std::shared_ptr<Database> OpenTextDatabase(const std::string& folder, const std::string& connect) {
    CheckFolder(folder);
    // Any HDR value but "no", in any case, including none, reads a header line.
    const bool header = vb::UCase(ConnectValue(connect, "HDR")) != "NO";
    const std::string format = ConnectValue(connect, "FMT");
    const std::string upper = vb::UCase(format);
    // Left at 0 when FMT names no known form, so ReadDelimitedFile picks each file's delimiter
    // from its first line.
    char delimiter = 0;
    if (upper == "TABDELIMITED") delimiter = '\t';
    else if (upper == "CSVDELIMITED") delimiter = ',';
    else if (upper.size() == 12 && upper.rfind("DELIMITED(", 0) == 0 && upper[11] == ')') delimiter = format[10];
    return std::make_shared<FolderDatabase>(
        folder, connect, std::vector<std::string>{"TXT", "CSV", "TAB", "ASC"},
        [header, delimiter](const std::string& path, TableSink& sink) { ReadDelimitedFile(path, header, delimiter, sink); });
}

std::shared_ptr<Database> OpenDbaseDatabase(const std::string& folder, const std::string& connect) {
    CheckFolder(folder);
    return std::make_shared<FolderDatabase>(folder, connect, std::vector<std::string>{"DBF"}, ReadDbfFile);
}

}  // namespace db
