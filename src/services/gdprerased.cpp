// The refusal of a write to a person whose data are erased, and the watch over an erasure while a file is read from
// persons' data, apart from the rest of the personal data's service: the partner service, which the readers of
// outside files link, asks it too.

#include "gdpr.h"
#include "gdprnamings.h"

#include "core/database.h"
#include "core/identifiers.h"
#include "core/statementcache.h"
#include "core/textbound.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

namespace tuvel {

QString erasedRefusal(const Database &db, PersonTable table, qint64 id)
{
    const QString sql = table == PersonTable::Employees
                            ? QStringLiteral("SELECT EXISTS (SELECT 1 FROM employees WHERE id = ? AND anonymised <> 0)")
                            : QStringLiteral("SELECT EXISTS (SELECT 1 FROM partners WHERE id = ? AND anonymised <> 0)");
    if (id <= 0 || !db.scalar(sql, {id}).toBool())
        return {};
    return QStringLiteral("Личните данни на лицето са заличени и не могат да се променят.");
}

ErasureWatch::ErasureWatch(const Database &db, PersonTable table)
    : db_(db)
    , table_(table)
    , before_(erased())
{
}

QSet<qint64> ErasureWatch::erased() const
{
    QSqlQuery q = db_.exec(table_ == PersonTable::Employees
                               ? QStringLiteral("SELECT id FROM employees WHERE anonymised <> 0")
                               : QStringLiteral("SELECT id FROM partners WHERE anonymised <> 0"));
    QSet<qint64> ids;
    while (q.next())
        ids.insert(q.value(0).toLongLong());
    return ids;
}

QSet<qint64> ErasureWatch::erasedMeanwhile() const
{
    return erased() - before_;
}

QString ErasureWatch::erasedSince(qint64 id) const
{
    if (id <= 0 || !erasedMeanwhile().contains(id))
        return {};
    return QStringLiteral("Личните данни на лицето бяха заличени, докато файлът се подготвяше. Файлът не е записан.");
}

QString ErasureWatch::erasedSince(const std::function<bool(qint64 id)> &holds) const
{
    const QSet<qint64> meanwhile = erasedMeanwhile();
    if (std::none_of(meanwhile.cbegin(), meanwhile.cend(), holds))
        return {};
    return QStringLiteral("Личните данни на %1 бяха заличени, докато файлът се подготвяше. Файлът не е записан: "
                          "запишете го отново.")
        .arg(table_ == PersonTable::Employees ? QStringLiteral("служител") : QStringLiteral("контрагент"));
}

QString ErasureWatch::erasedSince(const QSet<qint64> &persons) const
{
    return erasedSince([&](qint64 id) { return persons.contains(id); });
}

namespace {

constexpr int ErasureKeyBytes = 32;

bool hasTable(const Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?)"),
                     {table})
        .toBool();
}

QByteArray erasureKey(const Database &db)
{
    return QByteArray::fromHex(db.scalar(QStringLiteral("SELECT secret FROM erasure_key WHERE id = 1")).toByteArray());
}

// The company's key, made now when it has none.
QByteArray madeErasureKey(const Database &db)
{
    QByteArray key = erasureKey(db);
    if (!key.isEmpty())
        return key;
    key.resize(ErasureKeyBytes);
    QRandomGenerator::system()->generate(key.begin(), key.end());
    db.exec(QStringLiteral("INSERT INTO erasure_key (id, secret) VALUES (1, ?)"), {QString::fromLatin1(key.toHex())});
    return key;
}

// Letters and digits only, in upper case: "750 102-0018" is "7501020018".
QString bareCode(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            out += c.toUpper();
    }
    return out;
}

// The fingerprints of a card's identifiers under the key: its ЕИК or ЕГН, its VAT number, its name where it has
// neither. Each names what it is of, so that one kind's value is never taken for another's.
QStringList marksOf(const QByteArray &key, const QString &eik, const QString &vatNumber, const QString &name)
{
    QStringList texts;
    if (const QString e = bareCode(eik); !e.isEmpty())
        texts << QStringLiteral("eik\n") + e;
    if (const QString v = ids::normalizeVat(vatNumber); !v.isEmpty())
        texts << QStringLiteral("vat\n") + v;
    if (texts.isEmpty()) {
        if (const QString n = name.simplified().toCaseFolded(); !n.isEmpty())
            texts << QStringLiteral("name\n") + n;
    }
    QStringList marks;
    for (const QString &text : std::as_const(texts))
        marks << QString::fromLatin1(
            QMessageAuthenticationCode::hash(text.toUtf8(), key, QCryptographicHash::Sha256).toHex());
    return marks;
}

// The fingerprint of a card's name kept whatever identifiers it had, which a card from outside given by its name
// alone is held against; empty for no name.
QString nameMarkOf(const QByteArray &key, const QString &name)
{
    const QString n = name.simplified().toCaseFolded();
    if (n.isEmpty())
        return {};
    return QString::fromLatin1(QMessageAuthenticationCode::hash((QStringLiteral("person-name\n") + n).toUtf8(), key,
                                                                QCryptographicHash::Sha256)
                                   .toHex());
}

} // namespace

std::optional<qint64> erasedPartnerOf(const Database &db, const QString &eik, const QString &vatNumber,
                                      const QString &name)
{
    const QByteArray key = erasureKey(db);
    if (key.isEmpty())
        return std::nullopt;
    for (const QString &mark : marksOf(key, eik, vatNumber, name)) {
        std::optional<qint64> card;
        db.each(QStringLiteral("SELECT COALESCE(p.id, 0) FROM erased_marks m LEFT JOIN partners p ON p.id = m.person_id "
                               "AND p.anonymised <> 0 WHERE m.mark = ? AND m.kind = 'partner' "
                               "ORDER BY p.id IS NULL, p.id LIMIT 1"),
                {mark}, [&](const SqlRow &r) { card = r.integer(0); });
        if (card)
            return card;
    }
    return std::nullopt;
}

bool namesErasedPartner(const Database &db, const QString &eik, const QString &vatNumber, const QString &name)
{
    if (erasedPartnerOf(db, eik, vatNumber, name))
        return true;
    if (!bareCode(eik).isEmpty() || !ids::normalizeVat(vatNumber).isEmpty())
        return false;
    const QByteArray key = erasureKey(db);
    const QString mark = key.isEmpty() ? QString() : nameMarkOf(key, name);
    return !mark.isEmpty()
           && db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM erased_marks WHERE mark = ? AND kind = 'partner')"),
                        {mark})
                  .toBool();
}

namespace {

// The kinds of the erased persons whose names a text is held against.
const QString ErasedNameKinds = QStringLiteral("kind IN ('partner', 'employee')");

// The names of the live persons and firms a text may name rather than an erased person: the partners' cards, the
// employees not erased, the company itself and its representative, each by a tag and its id.
QString liveNamesSql()
{
    return QStringLiteral("SELECT 'p' || id, name FROM partners WHERE anonymised = 0 "
                          "UNION ALL SELECT 'e' || id, name FROM employees WHERE anonymised = 0 "
                          "UNION ALL SELECT 'c' || id, name FROM company "
                          "UNION ALL SELECT 'r' || id, representative FROM company WHERE representative IS NOT NULL "
                          "ORDER BY 1");
}

// The most words a name runs to ("ЕТ „Иван Петров Иванов - 95“").
constexpr qsizetype NameWords = 8;
// The most runs kept hashed within one check: a table of unique notes would keep millions.
constexpr qsizetype HashedRuns = 200'000;

bool isMark(QChar c)
{
    return !c.isLetterOrNumber();
}

// The text without the marks around it.
QStringView bare(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isMark(text.at(first)))
        ++first;
    while (last > first && isMark(text.at(last - 1)))
        --last;
    return text.sliced(first, last - first);
}

// A word as a name is compared: case-folded, without the marks around it („Иван, is иван).
QString comparedWord(QStringView word)
{
    return bare(word).toString().toCaseFolded();
}

} // namespace

void ErasedNames::load()
{
    marks_.emplace();
    const QByteArray key = erasureKey(db_);
    if (key.isEmpty())
        return;
    db_.each(QStringLiteral("SELECT mark FROM erased_marks WHERE ") + ErasedNameKinds, {},
             [&](const SqlRow &r) { marks_->insert(QByteArray::fromHex(r.text(0).toLatin1())); });
    if (marks_->isEmpty())
        return;
    code_.emplace(QCryptographicHash::Sha256, key);
    // A card without identifiers leaves the fingerprint of its name twice, as a name and as a person's name, and
    // one with them the person's name beside theirs: only a card an older build erased, which kept no person's name,
    // leaves a single fingerprint, and its name is to be sought as a name too.
    kinds_ = {QByteArrayLiteral("person-name\n")};
    if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM erased_marks WHERE kind = 'partner' "
                                  "GROUP BY person_id HAVING COUNT(*) = 1)"))
            .toBool())
        kinds_.append(QByteArrayLiteral("name\n"));
    db_.each(liveNamesSql(), {}, [&](const SqlRow &r) { addLive(r.text(1)); });
    for (QList<QStringList> &names : live_)
        std::sort(names.begin(), names.end(),
                  [](const QStringList &a, const QStringList &b) { return a.size() > b.size(); });
}

void ErasedNames::addLive(const QString &name)
{
    QStringList words = name.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A one-word name holds no run that could name an erased partner.
    if (words.size() < 2)
        return;
    for (QString &w : words)
        w = comparedWord(w);
    live_[words.front()].append(words);
}

void ErasedNames::alsoLive(const QString &name)
{
    if (!marks_)
        load();
    addLive(name);
    for (QList<QStringList> &names : live_)
        std::sort(names.begin(), names.end(),
                  [](const QStringList &a, const QStringList &b) { return a.size() > b.size(); });
    last_.clear();
    lastNamed_ = false;
}

bool ErasedNames::isErasedName(const QString &words)
{
    const QString n = words.toCaseFolded();
    if (n.size() < gdprnaming::ShortestNaming)
        return false;
    if (const auto known = hashed_.constFind(n); known != hashed_.cend())
        return *known;
    const QByteArray bytes = n.toUtf8();
    bool named = false;
    for (const QByteArray &kind : std::as_const(kinds_)) {
        code_->reset();
        code_->addData(kind);
        code_->addData(bytes);
        if (marks_->contains(code_->result())) {
            named = true;
            break;
        }
    }
    if (hashed_.size() >= HashedRuns)
        hashed_.clear();
    hashed_.insert(n, named);
    return named;
}

bool ErasedNames::namedIn(const QString &text)
{
    if (!marks_)
        load();
    if (marks_->isEmpty() || text.trimmed().isEmpty())
        return false;
    if (text == last_)
        return lastNamed_;
    const QStringList words = text.simplified().split(QLatin1Char(' '));
    QStringList compared;
    compared.reserve(words.size());
    for (const QString &w : words)
        compared.append(comparedWord(w));
    // For each word, the last word of the furthest live card's name that begins there or before: a run ending
    // by then lies within that name.
    QList<qsizetype> liveTo(words.size(), -1);
    qsizetype furthest = -1;
    for (qsizetype at = 0; at < words.size(); ++at) {
        if (const auto names = live_.constFind(compared.at(at)); names != live_.cend()) {
            for (const QStringList &name : *names) {
                if (at + name.size() > words.size()
                    || !std::equal(name.cbegin(), name.cend(), compared.cbegin() + at))
                    continue;
                furthest = std::max(furthest, at + name.size() - 1);
                break;
            }
        }
        liveTo[at] = furthest;
    }
    bool named = false;
    for (qsizetype from = 0; from < words.size() && !named; ++from) {
        // A run that begins or ends in a dash or another mark standing alone is, bare, the run within it.
        if (compared.at(from).isEmpty())
            continue;
        QString run;
        for (qsizetype to = from; to < words.size() && to - from < NameWords && !named; ++to) {
            run += (to == from ? QString() : QStringLiteral(" ")) + words.at(to);
            if (run.size() > textbound::Name)
                break;
            if (to <= liveTo.at(from) || compared.at(to).isEmpty())
                continue;
            // The run as it stands, and without the marks around it; one word is no name of a partner here.
            const QStringView inner = bare(run);
            if (!inner.contains(QLatin1Char(' ')))
                continue;
            named = isErasedName(run) || (inner.size() < run.size() && isErasedName(inner.toString()));
        }
    }
    last_ = text;
    lastNamed_ = named;
    return named;
}

QString erasedNamesStamp(const Database &db)
{
    const qint64 marks =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM erased_marks WHERE ") + ErasedNameKinds).toLongLong();
    QString stamp = QString::number(marks) + QLatin1Char('/')
                    + db.scalar(QStringLiteral("SELECT (SELECT COALESCE(MAX(rowid), 0) FROM erased_marks) || '/' || "
                                               "(SELECT COUNT(*) FROM partners WHERE anonymised <> 0) || '/' || "
                                               "(SELECT COUNT(*) FROM employees WHERE anonymised <> 0)"))
                          .toString();
    // With no name to seek the live names decide nothing; with some, a card, an employee, the company or its
    // representative renamed, added or deleted may free a run of a text or take it.
    if (marks == 0)
        return stamp;
    QCryptographicHash live(QCryptographicHash::Sha256);
    db.each(liveNamesSql(), {}, [&](const SqlRow &r) {
        live.addData(r.utf8(0));
        live.addData(QByteArrayView("\n"));
        live.addData(r.utf8(1));
        live.addData(QByteArrayView("\n"));
    });
    return stamp + QLatin1Char('/') + QString::fromLatin1(live.result().toHex());
}

bool isErasedPartnerName(const QString &name)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(ErasedPartnerName.arg(QString()))
                                            + QStringLiteral("[0-9]+( \\([0-9]+\\))?")),
        QRegularExpression::CaseInsensitiveOption);
    return form.match(name.simplified()).hasMatch();
}

QString freeErasedName(const Database &db, const QString &table, qint64 id, const QString &name)
{
    // The table is the erased kind's own, never a text from outside.
    const QString taken = QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE name = ? AND id <> ?)").arg(table);
    QString free = name;
    for (int n = 2; db.scalar(taken, {free, id}).toBool(); ++n)
        free = QStringLiteral("%1 (%2)").arg(name).arg(n);
    return free;
}

void keepErasedMarks(const Database &db, PersonTable table, qint64 id)
{
    QString eik;
    QString vat;
    QString name;
    bool found = false;
    const QString sql = table == PersonTable::Employees
                            ? QStringLiteral("SELECT '', '', COALESCE(name, '') FROM employees WHERE id = ? AND "
                                             "anonymised = 0")
                            : QStringLiteral("SELECT COALESCE(eik, ''), COALESCE(vat_number, ''), COALESCE(name, '') "
                                             "FROM partners WHERE id = ? AND anonymised = 0");
    db.each(sql, {id}, [&](const SqlRow &r) {
        eik = r.text(0);
        vat = r.text(1);
        name = r.text(2);
        found = true;
    });
    if (!found)
        return;
    const QByteArray key = madeErasureKey(db);
    // An employee is never a card from outside: only her name is sought again, in the texts an import brings.
    QStringList marks = table == PersonTable::Employees ? QStringList() : marksOf(key, eik, vat, name);
    if (const QString named = nameMarkOf(key, name); !named.isEmpty())
        marks << named;
    const QString kind = table == PersonTable::Employees ? QStringLiteral("employee") : QStringLiteral("partner");
    for (const QString &mark : std::as_const(marks))
        db.exec(QStringLiteral("INSERT OR IGNORE INTO erased_marks (mark, kind, person_id) VALUES (?, ?, ?)"),
                {mark, kind, id});
}

void carryErasedMarks(const Database &into, const Database &company, const QString &kind, qint64 id)
{
    // The other file's marks protect nothing more here: one that cannot be read gives none.
    QByteArray there;
    QStringList marks;
    try {
        if (!hasTable(company, QStringLiteral("erased_marks")) || !hasTable(company, QStringLiteral("erasure_key")))
            return;
        there = erasureKey(company);
        company.each(QStringLiteral("SELECT mark FROM erased_marks WHERE kind = ? AND person_id = ?"), {kind, id},
                     [&](const SqlRow &r) { marks << r.text(0); });
    } catch (const DbError &e) {
        qWarning("The erasure marks of %s are not carried: %s", qUtf8Printable(company.path()), qUtf8Printable(e.message));
        return;
    }
    if (there.isEmpty() || marks.isEmpty())
        return;
    const QByteArray here = erasureKey(into);
    if (here.isEmpty() && !into.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM erased_marks)")).toBool())
        into.exec(QStringLiteral("INSERT INTO erasure_key (id, secret) VALUES (1, ?)"),
                  {QString::fromLatin1(there.toHex())});
    else if (here != there)
        return;
    for (const QString &mark : std::as_const(marks))
        into.exec(QStringLiteral("INSERT OR IGNORE INTO erased_marks (mark, kind, person_id) VALUES (?, ?, ?)"),
                  {mark, kind, id});
}

} // namespace tuvel
