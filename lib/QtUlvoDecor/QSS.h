#pragma once

#include <QString>

class QWidget;

// Applies Qt style sheet files to widgets.
class QSS
{
public:
    QSS() = delete;

    // Sets the whole text of `filename` as the style sheet of `wid`. A file that
    // cannot be opened leaves the widget as it was, silently.
    static void load_stylesheet(QWidget *wid, const QString &filename);
};
