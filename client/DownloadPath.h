#pragma once

#include <QString>

#include <optional>

// Names and paths of a download.
namespace DownloadPath {

// The name the server suggested, reduced to a bare file name: the server must not
// steer the save dialog, and so the file, into another folder.
QString bareFileName(const QString &suggested);

struct Target
{
    QString directory;
    QString fileName;
};

// Splits a chosen path at its last "/". A path directly under the root keeps "/" as
// its directory. A path without any "/" names no place the user chose, and one that
// ends in "/" names no file: neither gives a target.
std::optional<Target> split(const QString &path);

// The part of `path` after its last "/".
QString fileNameOf(const QString &path);

} // namespace DownloadPath
