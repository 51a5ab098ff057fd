/*
 * Registers the file first and then asks the database for the family name, so callers need to know
 * only the path.
 */
#include "EzFont.h"

#include <QFontDatabase>
#include <QStringList>

#include <stdexcept>

EzFont::EzFont(const QString &font_path)
    : QFont()
{
    const int font_id = QFontDatabase::addApplicationFont(font_path);
    if (font_id == -1)
        throw std::invalid_argument(
            (QStringLiteral("Error loading font from file: ") + font_path).toStdString());

    // The registration belongs to the application, not to this object: the family stays available
    // to other fonts afterwards.
    const QStringList font_info = QFontDatabase::applicationFontFamilies(font_id);
    if (font_info.isEmpty())
        throw std::invalid_argument(
            (QStringLiteral("No font families found in file: ") + font_path).toStdString());

    setFamily(font_info.first());
}
