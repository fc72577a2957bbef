// Fixture of the reads fence (tests/reads.py), never compiled: each read below must be found in a literal as C++
// writes it, and nothing is read from what is no literal.

// A literal holding " //", which starts no comment there.
void slashesInLiteral(const Database &db)
{
    db.exec(QStringLiteral("SELECT ' //' AS mark FROM after_slashes"));
    db.exec(QStringLiteral("SELECT 'http://' || url FROM after_url"));
}

// A raw string, a prefix and a suffix, an escaped quote, and a literal after a char literal with a quote.
void literalForms(const Database &db)
{
    db.exec(QString::fromUtf8(R"(SELECT "a;b" FROM raw_string WHERE x = ')')"));
    db.exec(QString::fromUtf8(R"sql(SELECT ")" FROM raw_delimited)sql"));
    db.exec(u"SELECT * FROM prefixed"_s);
    db.exec(QStringLiteral("SELECT \"x\" FROM escaped_quote"));
    const QChar quote = '"';
    db.exec(QStringLiteral("SELECT * FROM after_char"), {quote, 1'000});
}

// Literals joined across a comment, and added through QLatin1String and QString.
void joined(const Database &db)
{
    db.exec(QStringLiteral("SELECT * FROM " /* the table */ "joined_comment"));
    db.exec(QStringLiteral("SELECT * FROM " // the table
                           "joined_line_comment"));
    db.exec(QLatin1String("SELECT * FROM ") + QLatin1String("latin_added") % QString(" ORDER BY 1"));
}

// No read in a comment holding a literal, nor in an #include.
// db.exec("SELECT * FROM commented_out");
#include "FROM included.h"
/* db.exec("SELECT * FROM block_out"); */
