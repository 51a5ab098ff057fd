#pragma once

#include <QFont>
#include <QString>

// A font made from one font file: the file is registered with the application's
// font database and the font takes the first family the file provides. Everything
// else about the font is the application's default at construction.
// Throws std::invalid_argument when the file cannot be registered or names no family.
class EzFont : public QFont
{
public:
    explicit EzFont(const QString &font_path);
};
