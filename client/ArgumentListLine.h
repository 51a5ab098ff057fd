#pragma once

#include <QString>
#include <QStringList>

// The argument list as one line: ['prog', '--background'], each entry quoted and
// escaped so that every character stays readable and the line stays one line.
QString argumentListLine(const QStringList &arguments);
