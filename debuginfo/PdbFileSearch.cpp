/*
 * Picks a path for a program database: the recorded name, then its last component beside the
 * analysed file, then a name built from the second string. OpenPdbFile opens that path as a mapped
 * file, or gives none.
 */
#include "debuginfo/PdbFileSearch.h"

#include "support/text.h"

std::string FindPdbPath(const PdbRequest& request, std::string_view analysedFilePath) {
    if (FileExists(request.name)) return request.name;

    size_t slash = analysedFilePath.rfind('/');
    // The trailing slash is kept, so the join needs no separator; with no slash the folder is
    // empty.
    std::string folder(slash == std::string_view::npos ? std::string_view() : analysedFilePath.substr(0, slash + 1));
    std::string besideImage = folder + std::string(text::FileNamePart(request.name));
    if (FileExists(besideImage)) return besideImage;

    // For "srv.x.pdb" this gives "srv.pdb", returned without checking that it exists.
    if (!request.secondName.empty()) return request.secondName.substr(0, request.secondName.find('.')) + ".pdb";
    return std::string();
}

std::optional<MappedFile> OpenPdbFile(const PdbRequest& request, std::string_view analysedFilePath) {
    std::string path = FindPdbPath(request, analysedFilePath);
    MappedFile file;
    if (path.empty() || !file.Open(path)) return std::nullopt;
    return file;
}
