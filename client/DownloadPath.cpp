/*
 * Pure string work on paths: nothing here touches the file system or checks that a folder exists.
 */
#include "DownloadPath.h"

namespace DownloadPath {

QString bareFileName(const QString &suggested)
{
    QString name = suggested;
    // Backslashes count as separators too, so "a/b\notes.txt " is reduced to "notes.txt".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("download");
    return name;
}

std::optional<Target> split(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || slash == path.size() - 1)
        return std::nullopt;
    const QString directory = slash == 0 ? QStringLiteral("/") : path.left(slash);
    return Target{directory, path.mid(slash + 1)};
}

QString fileNameOf(const QString &path)
{
    // Without a slash lastIndexOf() gives -1, so the whole text is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace DownloadPath
