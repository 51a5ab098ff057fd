#pragma once

class QString;

// Writes one line to standard output in UTF-8 and flushes it at once:
// people and tests read the client's lines from a pipe.
void printLine(const QString &line);

// Started without a console, the client's lines must go nowhere: a closed standard stream
// is opened on /dev/null before a file or socket can take its number, and a reader that
// has gone away makes a write fail instead of ending the program. Call first in main().
void guardStandardStreams();
