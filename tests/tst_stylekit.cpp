/*
 * Checks the font loader and the style sheet loader against files on disk. EzFont must turn a font
 * file into a font, or throw with the path in its message; QSS::load_stylesheet() must put a
 * file's text on a widget. Odd input is written by writeFile() into a temporary folder, while the
 * shipped font is reached by a relative path, so main() sets the current directory before the
 * tests run. The application font and the registered fonts belong to the whole process, so one
 * test can affect those after it.
 */
#include <EzFont.h>
#include <QSS.h>

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

class TestStyleKit : public QObject
{
    Q_OBJECT

private slots:
    void fontTakesTheFileFamilyAndNothingElse();
    void fontFailures_data();
    void fontFailures();
    void fontFromCollectionTakesFirstFamily();
    void everyConstructionRegistersAgain();

    void styleSheet_data();
    void styleSheet();
    void styleSheetForTwoWidgets();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    // Lives as long as the test object, so files written by a _data function are still there when
    // its test reads them.
    QTemporaryDir m_dir;
};

namespace {
// Resolved only when the file is opened, by which time main() has set the directory.
const QString manropePath = QStringLiteral("lib/QtUlvoDecor/fonts/Manrope/Manrope-Medium.ttf");
}

// Returns the full path of the finished file; a second call with the same name replaces the
// contents. It ends the whole run on failure because QVERIFY returns without a value and cannot be
// used in a function that returns a string.
QString TestStyleKit::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(file.fileName()));
    file.write(bytes);
    return file.fileName();
}

void TestStyleKit::fontTakesTheFileFamilyAndNothingElse()
{
    // Size, weight, slant and stretch all differ from usual defaults, so a font built from scratch
    // instead of from the application font would be noticed.
    QFont appFont(QStringLiteral("DejaVu Sans"), 13, QFont::Light, true);
    appFont.setStretch(QFont::Condensed);
    QApplication::setFont(appFont);
    const QFont before = QApplication::font();

    const EzFont font(manropePath);

    QCOMPARE(font.family(), QStringLiteral("Manrope"));
    QCOMPARE(font.pointSizeF(), before.pointSizeF());
    QCOMPARE(font.weight(), before.weight());
    QCOMPARE(font.italic(), before.italic());
    QCOMPARE(font.stretch(), before.stretch());
    QCOMPARE(font.underline(), before.underline());
    // Comparing whole fonts also covers attributes not listed above. The copy to a plain QFont
    // gives both sides the same type.
    QFont expected = before;
    expected.setFamily(font.family());
    QCOMPARE(QFont(font), expected);
    QApplication::setFont(QFont());
}

void TestStyleKit::fontFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing file, relative with forward slashes")
        << QStringLiteral("lib/QtUlvoDecor/fonts/Manrope/Missing-Medium.ttf")
        << QStringLiteral("Error loading font from file: lib/QtUlvoDecor/fonts/Manrope/Missing-Medium.ttf");
    // The path must come back as it was given: a loader that cleaned it up would report
    // "such.ttf".
    QTest::newRow("missing file, dotted relative path")
        << QStringLiteral("./no/../such.ttf")
        << QStringLiteral("Error loading font from file: ./no/../such.ttf");
    const QString notAFont = writeFile(QStringLiteral("not-a-font.ttf"), "this is plain text, not a font\n");
    QTest::newRow("not a font") << notAFont << QStringLiteral("Error loading font from file: ") + notAFont;
    const QString empty = writeFile(QStringLiteral("empty.ttf"), QByteArray());
    QTest::newRow("empty file") << empty << QStringLiteral("Error loading font from file: ") + empty;
}

void TestStyleKit::fontFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    try {
        const EzFont font(path);
        // Reached only if the constructor did not throw.
        QFAIL("no exception");
    } catch (const std::invalid_argument &error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

void TestStyleKit::fontFromCollectionTakesFirstFamily()
{
    const QString collection = QStringLiteral(ULVOCHAT_SOURCE_DIR "/tests/fixtures/two-families.ttc");
    if (!QFileInfo::exists(collection))
        QSKIP("tests/fixtures/two-families.ttc is missing");
    const EzFont font(collection);
    // The collection's first face is named "Ulvo Second", its second is Manrope. The database
    // lists the families face by face, so a loader that sorts them or takes the last one fails.
    QCOMPARE(font.family(), QStringLiteral("Ulvo Second"));
}

// Font ids count up with each registration. If the first call returns 4, the two constructions
// take 5 and 6 and the last call gets 7, hence the 3. A loader that reused the first registration
// would leave a difference of 2.
void TestStyleKit::everyConstructionRegistersAgain()
{
    const int before = QFontDatabase::addApplicationFont(manropePath);
    const EzFont first(manropePath);
    const EzFont second(manropePath);
    const int after = QFontDatabase::addApplicationFont(manropePath);
    QCOMPARE(after, before + 3);
    QCOMPARE(first.family(), second.family());
}

void TestStyleKit::styleSheet_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("expected");

    // Never written, so opening it fails. That must leave the widget as it was, unlike an empty
    // file, which is read and clears the sheet.
    const QString missing = m_dir.filePath(QStringLiteral("missing.qss"));
    QTest::newRow("missing file keeps an earlier style sheet")
        << missing << QStringLiteral("QWidget { color: red; }") << QStringLiteral("QWidget { color: red; }");
    QTest::newRow("missing file leaves an unstyled widget unstyled") << missing << QString() << QString();
    QTest::newRow("empty file clears the style sheet")
        << writeFile(QStringLiteral("empty.qss"), QByteArray()) << QStringLiteral("QWidget { color: red; }")
        << QString();
    QTest::newRow("CR LF line ends become newlines")
        << writeFile(QStringLiteral("crlf.qss"), "QMenu {\r\n  padding: 4px;\r\n}\r\n") << QString()
        << QStringLiteral("QMenu {\n  padding: 4px;\n}\n");
    // The three leading bytes are the UTF-8 mark, and C3 A9 must decode to the single character é;
    // read as Latin-1 it would become two.
    QTest::newRow("a byte-order mark is not part of the text")
        << writeFile(QStringLiteral("bom.qss"), "\xEF\xBB\xBFQLabel { color: #e6e6e6; } /* \xC3\xA9 */")
        << QString() << QStringLiteral("QLabel { color: #e6e6e6; } /* \u00e9 */");
    // styleSheet() returns the text as it was set, even if Qt cannot parse it.
    QTest::newRow("text that is no style sheet is set all the same")
        << writeFile(QStringLiteral("junk.qss"), "{{ not a style sheet") << QString()
        << QStringLiteral("{{ not a style sheet");
}

void TestStyleKit::styleSheet()
{
    QFETCH(QString, file);
    QFETCH(QString, earlier);
    QFETCH(QString, expected);

    QWidget widget;
    widget.setStyleSheet(earlier);
    QSS::load_stylesheet(&widget, file);
    QCOMPARE(widget.styleSheet(), expected);
}

// The second load must give the full text again, final newline included, so the first may not use
// anything up.
void TestStyleKit::styleSheetForTwoWidgets()
{
    const QByteArray text = "QMenu { padding: 6px; }\nQMenu::item:disabled { color: gray; }\n";
    const QString file = writeFile(QStringLiteral("shared.qss"), text);
    QWidget first;
    QWidget second;
    QSS::load_stylesheet(&first, file);
    QSS::load_stylesheet(&second, file);
    QCOMPARE(first.styleSheet(), QString::fromUtf8(text));
    QCOMPARE(second.styleSheet(), QString::fromUtf8(text));
}

// Fonts and widgets need the application object, so it is created first and, being declared before
// the test object, destroyed last. The result is the number of failed tests, 0 when all pass.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QDir::setCurrent(QStringLiteral(ULVOCHAT_SOURCE_DIR));
    TestStyleKit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stylekit.moc"
