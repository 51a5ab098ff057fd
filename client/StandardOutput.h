#pragma once

class QString;

// Writes one line to standard output in UTF-8 and flushes it at once:
// people and tests read the client's lines from a pipe.
void printLine(const QString &line);
