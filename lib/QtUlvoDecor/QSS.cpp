/*
 * Reads the file in text mode, so "\r\n" line ends reach the style sheet as "\n".
 */
#include "QSS.h"

#include <QFile>
#include <QTextStream>
#include <QWidget>

void QSS::load_stylesheet(QWidget *wid, const QString &filename)
{
    QFile style_file(filename);
    if (!style_file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream stream(&style_file);
    wid->setStyleSheet(stream.readAll());
}
