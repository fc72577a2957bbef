// Fixture of the reads fence (tests/reads.py), never compiled: each read below must be found, with no blank
// between a word and a quoted table, past SQL comments, and after a comma that follows a subquery, a table
// function or a join's condition.

// A table quoted as SQL allows, with no blank before it.
void quotedNoBlank(const Database &db)
{
    db.exec(QStringLiteral("SELECT * FROM\"quoted_from\""));
    db.exec(QStringLiteral("SELECT * FROM\"quoted_from\"AS q JOIN\"quoted_join\"ON 1"));
    db.exec(QStringLiteral("SELECT * FROM[bracket_from]JOIN`backtick_join`USING(id)"));
    db.exec(QStringLiteral("SELECT * FROM main.\"schema_from\""));
}

// An SQL comment before the table.
void commentBeforeTable(const Database &db)
{
    db.exec(QStringLiteral("SELECT * FROM /* the rows */ block_commented"));
    db.exec(QStringLiteral("SELECT * FROM -- the rows\n"
                           "line_commented"));
    db.exec(QStringLiteral("SELECT * FROM comment_left l JOIN/**/joined_commented j ON j.id = l.id"));
}

// The tables after a comma that follows a subquery, a table function, or a join's condition.
void commaJoins(const Database &db)
{
    db.exec(QStringLiteral("SELECT * FROM (SELECT 1 AS id) s, after_subquery a WHERE a.id = s.id"));
    db.exec(QStringLiteral("SELECT * FROM json_each(?) j, after_function"));
    db.exec(QStringLiteral("SELECT * FROM pragma_table_info('x') AS c,after_function_alias"));
    db.exec(QStringLiteral("SELECT * FROM on_left l JOIN on_right r ON r.id = l.id, after_condition"));
    db.exec(QStringLiteral("SELECT * FROM (nested_left, nested_right)"));
}

// A common table expression is read where its rows come from, and is no table itself.
void commonTable(const Database &db)
{
    db.exec(QStringLiteral("WITH recent(id) AS (SELECT id FROM cte_source) SELECT * FROM recent"));
}

// Not reads: a key ending in "from", DISTINCT FROM, a lone word.
void notReads(const Database &db)
{
    db.exec(QStringLiteral("SELECT a IS NOT DISTINCT FROM b FROM distinct_source"), {QStringLiteral("mail.from")});
    field(QStringLiteral("from"), QStringLiteral("От"));
}
