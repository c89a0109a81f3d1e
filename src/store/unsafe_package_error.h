#pragma once

#include <string>

#include "domain/base/error.h"

namespace tarnix {

// A project package that comes from another person's drive and is refused
// before anything of it is copied; what() is the sentence shown.
class UnsafePackageError : public Error {
public:
    enum class Case { unreadable, newer, vanished, clipOutsideFolder, notPlainFiles };

    // The package database fails its checks, holds a view or virtual table
    // where a table of rows belongs, or holds rows Tarnix never writes.
    static UnsafePackageError unreadable() {
        return UnsafePackageError(Case::unreadable,
                                  "This package's database is damaged or was not made by Tarnix. Nothing was copied.");
    }

    // The package database is of a schema version newer than this program.
    static UnsafePackageError newer() {
        return UnsafePackageError(
            Case::newer, "This package was made by a newer version of Tarnix. Install the latest version to copy it.");
    }

    // The package database stopped answering while it was read, as when its
    // drive is pulled.
    static UnsafePackageError vanished() {
        return UnsafePackageError(Case::vanished, "This package could not be read to the end. Check that its drive "
                                                  "is connected, then copy it again. Nothing was copied.");
    }

    // A clip path that is neither absolute nor inside the package's folder.
    static UnsafePackageError clipOutsideFolder() {
        return UnsafePackageError(Case::clipOutsideFolder,
                                  "This package points to footage outside its folder. Nothing was copied.");
    }

    // A link, a named pipe, a device or a package.json past its bound where
    // the package's own files belong: followed or read, it would bring in
    // what lies outside the package, or never end.
    static UnsafePackageError notPlainFiles() {
        return UnsafePackageError(Case::notPlainFiles,
                                  "This package holds links or files Tarnix never writes. Nothing was copied.");
    }

    Case which() const { return case_; }

private:
    UnsafePackageError(Case which, const std::string& sentence) : Error(sentence), case_(which) {}

    Case case_;
};

} // namespace tarnix
