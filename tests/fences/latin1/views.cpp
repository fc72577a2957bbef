// Fixture of the latin1 fence (tests/latin1.py), never compiled: each view in faults() and more() holds text past
// ASCII, a fault to be found; none in notFaults() is one.

bool faults(const QString &kind, QChar c)
{
    return kind == QLatin1String("ФА")
           || kind == QLatin1String("A" "МО")
           || kind == QLatin1String(
                  "КИ")
           || kind == QLatin1String{"ДИ"}
           || kind == "ПР"_L1
           || kind == QString::fromLatin1("СТ")
           || kind == QLatin1StringView(kind.isEmpty() ? "x" : "Ъ")
           || c == QLatin1Char('Ж');
}

QString more() { return QLatin1String("ok") + QLatin1String("А"); }

// None of these is a fault: a view in a comment, QLatin1String("ФА"), ASCII views, an escape that names a Latin-1
// character, Cyrillic beside a view but outside it, and a literal that only names a view.
bool notFaults(const QString &kind)
{
    /* QLatin1String("МО") */
    return kind == QLatin1String("invoice") || kind == QLatin1String("caf\xe9") || kind == "ascii"_L1
           || kind == QLatin1String("a") + QStringLiteral("ФА")
           || kind == QStringLiteral("QLatin1String(\"ФА\")");
}
