// The exchange file: the chart, partners, goods and services and a period's documents written out as JSON, and
// read into another company, adding only what it lacks.

#include "exchange.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/identifiers.h"
#include "core/issuedparties.h"
#include "core/ledgersets.h"
#include "core/money.h"
#include "core/plural.h"
#include "core/recordkinds.h"
#include "core/reversals.h"
#include "core/safetext.h"
#include "core/statementcache.h"
#include "core/textbound.h"
#include "services/company.h"
#include "services/documents.h"
#include "services/exchangekeys.h"
#include "services/gdpr.h"
#include "services/jsonscan.h"
#include "services/partners.h"
#include "services/analytics.h"
#include "services/statementforms.h"
#include "services/stock.h"
#include "services/support.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace tuvel {

namespace {

const QString Format = QStringLiteral("orx-exchange");
constexpr int Version = 1;

// The deepest nesting and the longest text an exchange file may hold; the format itself nests four levels.
constexpr int MaxDepth = 32;
constexpr qsizetype MaxText = 64 * 1024;
// The documents saved between two reports of an import's progress.
constexpr qint32 ProgressStep = 250;

// Writes the indented JSON of QJsonDocument::Indented while reading rows, without building the tree. Keys are
// given in ascending order by the caller.
class JsonOut {
public:
    QByteArray bytes;

    void open(char bracket)
    {
        bytes += bracket;
        bytes += '\n';
        ++depth_;
        first_ = true;
    }
    void close(char bracket)
    {
        if (!first_)
            bytes += '\n';
        --depth_;
        indent();
        bytes += bracket;
        first_ = false;
    }
    // The next member of an object: its key, then the caller writes the value.
    void key(const char *name)
    {
        element();
        bytes += '"';
        bytes += name;
        bytes += "\": ";
    }
    // The next element of an array.
    void element()
    {
        if (!first_)
            bytes += ",\n";
        first_ = false;
        indent();
    }
    void text(QByteArrayView utf8)
    {
        bytes += '"';
        for (const char c : utf8) {
            const auto u = static_cast<unsigned char>(c);
            if (u >= 0x20 && c != '"' && c != '\\') {
                bytes += c;
                continue;
            }
            bytes += '\\';
            switch (c) {
            case '"': bytes += '"'; break;
            case '\\': bytes += '\\'; break;
            case '\b': bytes += 'b'; break;
            case '\f': bytes += 'f'; break;
            case '\n': bytes += 'n'; break;
            case '\r': bytes += 'r'; break;
            case '\t': bytes += 't'; break;
            default:
                bytes += "u00";
                bytes += "0123456789abcdef"[u >> 4];
                bytes += "0123456789abcdef"[u & 0xf];
            }
        }
        bytes += '"';
    }
    void text(const QString &value) { text(QByteArrayView(value.toUtf8())); }
    void member(const char *name, QByteArrayView utf8)
    {
        key(name);
        text(utf8);
    }
    void member(const char *name, const QByteArray &utf8) { member(name, QByteArrayView(utf8)); }
    void member(const char *name, const QString &value)
    {
        key(name);
        text(value);
    }

private:
    void indent() { bytes.append(4 * depth_, ' '); }

    int depth_ = 0;
    bool first_ = true;
};

// An amount as "-1200.00": the sign, the whole euros, two digits of cents; written from the last digit back.
QByteArrayView amountText(qint64 cents, char (&buffer)[24])
{
    quint64 rest = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    char *const end = buffer + sizeof buffer;
    char *at = end;
    for (int digit = 0; digit < 3 || rest > 0; ++digit) {
        if (digit == 2)
            *--at = '.';
        *--at = char('0' + rest % 10);
        rest /= 10;
    }
    if (cents < 0)
        *--at = '-';
    return QByteArrayView(at, end - at);
}

// A document of the period without its lines, held until the query of the documents is done: its parties as
// issued, and the partner's card it links to.
struct Head {
    qint64 id = 0;
    QByteArray type, number, date, status, partner, partnerEik, partnerVat, basis, due, cardEik, cardName, cardVat;
};

QByteArray bytesAt(const SqlRow &row, int column)
{
    return row.utf8(column).toByteArray();
}

ImportResult refused(const QString &error)
{
    ImportResult r;
    r.error = error;
    return r;
}

// What makes the text no file of this format, found in one pass before anything is parsed: no JSON, nesting
// deeper than the format could ever need, or a text longer than any field holds. Empty when none.
QString shapeProblem(QByteArrayView text)
{
    const jsonscan::Check checked = jsonscan::check(text, MaxDepth, MaxText);
    switch (checked.problem) {
    case jsonscan::Problem::None:
        return {};
    case jsonscan::Problem::Encoding:
        return QStringLiteral("Файлът не е JSON: текстът не е в UTF-8.");
    case jsonscan::Problem::Syntax:
        return QStringLiteral("Файлът не е JSON: грешка на %1.").arg(jsonscan::placeOf(text, checked.at));
    case jsonscan::Problem::Character:
        return QStringLiteral("Файлът не е JSON: текстът на %1 съдържа управляващ знак, непознато екраниране с „\\“ "
                              "или непълна двойка сурогати.")
            .arg(jsonscan::placeOf(text, checked.at));
    case jsonscan::Problem::Depth:
        return QStringLiteral("Файлът не е във формата за обмен: влагането е по-дълбоко от %1 нива.").arg(MaxDepth);
    case jsonscan::Problem::Text:
        return QStringLiteral("Файлът не е във формата за обмен: съдържа текст, по-дълъг от %1 знака.")
            .arg(QLocale(QLocale::Bulgarian).toString(qint64(MaxText)));
    }
    return {};
}

// An element of an array as an object; one that is no object reads as an empty one. A piece the check took and
// Qt cannot read refuses the file, inside the import's transaction.
QJsonObject objectOf(QByteArrayView element)
{
    bool ok = false;
    const QJsonValue value = jsonscan::parse(element, &ok);
    if (!ok)
        throw DbError(QStringLiteral("Файлът не е JSON: част от него не може да бъде прочетена."));
    return value.toObject();
}

QString field(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

const QStringList &kinds()
{
    static const QStringList list = {acckind::Group,   acckind::Active, acckind::Passive,   acckind::ActivePassive,
                                     acckind::Expense, acckind::Income, acckind::OffBalance};
    return list;
}

// A decimal text in millionths, or the fallback when it is empty or not a number.
qint64 millionthsOr(const QString &text, qint64 fallback)
{
    const std::optional<Decimal> d = Decimal::parse(text.trimmed());
    return d ? d->micros : fallback;
}

bool exists(const Database &db, const char *sql, const QString &value)
{
    return db.scalar(QString::fromLatin1(sql), {value}).toBool();
}

// The kind and numbering of a document type of the receiving company.
struct TypeRow {
    QString kind;
    QString numbering;
};

// A text of the file as a refusal shows it: no control or direction character of the file reaches the message.
QString shown(const QString &text)
{
    return safetext::replaceHidden(text, QLatin1Char(' '));
}

// The refusal of a partner that neither the file nor the company holds, named with its EIK or VAT number.
QString unknownPartner(const QString &name, const QString &eik, const QString &vat)
{
    const QString id = eik.isEmpty() ? vat : eik;
    return QStringLiteral("контрагентът „%1“%2 не е нито във файла, нито във фирмата.")
        .arg(shown(name), id.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(shown(id)));
}

// A document's or line's partner erased here whose card this file lacks: the person is not named.
const QString ErasedNoCard = QStringLiteral("контрагентът е с данни, заличени в тази фирма, а картата му не е в нея: "
                                            "документът не може да бъде внесен.");

// A document's text that names a person erased here, `what` the text: the person is not named.
QString erasedNamed(const QString &what)
{
    return QStringLiteral("%1 назовава лице с данни, заличени в тази фирма: документът не може да бъде внесен.").arg(what);
}

// The partner the identifiers name: a card of the company, else the erased card of a person whose data are erased
// here, which the documents of the file keep naming as the erasure left it. 0 when neither; `erasedNoCard` is set
// when the person is erased here and the company lacks the erased card.
qint64 partnerOrErased(const Database &db, const QString &eik, const QString &vat, const QString &name,
                       bool &erasedNoCard)
{
    erasedNoCard = false;
    if (const qint64 id = ExchangeService::partnerOf(db, eik, vat, name))
        return id;
    const std::optional<qint64> erased = erasedPartnerOf(db, eik, vat, name);
    erasedNoCard = erased && *erased == 0;
    return erased.value_or(0);
}

// Whether a document's or line's partner, named by its name alone, is an erased card: one whose name an erasure
// gave it, the source's own or this company's, or a card erased here under whatever name. The name is kept as the
// label alone and links to no card here, where a card of that name is another person's or none.
bool erasedCard(const Database &db, const QString &eik, const QString &vat, const QString &name)
{
    if (!eik.isEmpty() || !vat.isEmpty() || name.isEmpty())
        return false;
    if (isErasedPartnerName(name))
        return true;
    const QString sql = QStringLiteral("SELECT EXISTS (SELECT 1 FROM partners WHERE name = ? AND anonymised <> 0)");
    return db.remembered<bool>(sql + QLatin1Char('\n') + name, [&] { return db.scalar(sql, {name}).toBool(); });
}

// The refusal of a file written by the open company itself, known by its EIK or VAT number.
QString ownFileRefusal(const Database &db, const QJsonObject &company)
{
    const CompanyInfo here = CompanyService(db).info();
    const QString eik = company.value(QLatin1String("eik")).toString().trimmed();
    const QString vat = ids::normalizeVat(company.value(QLatin1String("vat")).toString());
    const bool same = (!eik.isEmpty() && eik == here.eik.trimmed())
                      || (!vat.isEmpty() && vat == ids::normalizeVat(here.vatNumber));
    if (!same)
        return {};
    return QStringLiteral("Файлът е записан от тази фирма (%1): документите му вече са в нея и не се въвеждат "
                          "отново.")
        .arg(shown(eik.isEmpty() ? vat : eik));
}

// A document of the file as the import names it: "МО 0000000005 от 20.03.2026", without the number when it has none.
QString named(const QJsonObject &o)
{
    const QString number = field(o, "number").trimmed().left(textbound::Code);
    const QDate date = ExchangeService::dateOf(field(o, "date"));
    return (shown(field(o, "type").left(textbound::Code)) + (number.isEmpty() ? QString() : u' ' + shown(number))
            + (date.isValid() ? QStringLiteral(" от ") + dateText(date) : QString()))
        .simplified();
}

// A copy of a source's document as the import names it: the source's name of it, and the copy's number here when it
// has one that name does not begin with, "ФА 0000001203 от 05.11.2026 (тук МО 0000000007)".
QString copyNamed(const QString &label, const QString &type, const QString &number)
{
    const QString own = type + u' ' + number;
    return number.isEmpty() || label.startsWith(own + u' ') ? label : label + QStringLiteral(" (тук %1)").arg(own);
}

// A document's books as the file holds them: its date and each journal line as it is saved here, a red line turned
// round; an amount that is no money stays as written.
QString figuresOf(const QJsonObject &o)
{
    QString text = ExchangeService::dateOf(field(o, "date")).toString(Qt::ISODate);
    for (const QJsonValue &lv : o.value(QLatin1String("lines")).toArray()) {
        const QJsonObject l = lv.toObject();
        QString debit = field(l, "debit").trimmed();
        QString credit = field(l, "credit").trimmed();
        const QString written = field(l, "amount");
        const std::optional<Money> amount = Money::parse(written);
        if (amount && amount->cents < 0)
            std::swap(debit, credit);
        text += QStringLiteral("\n%1>%2 %3").arg(debit, credit, amount ? QString::number(qAbs(amount->cents)) : written);
    }
    return text;
}

// The same of a document of the company, as its copy of a file's document stands.
QString figuresOf(const Database &db, qint64 documentId)
{
    QString text = db.scalar(QStringLiteral("SELECT doc_date FROM documents WHERE id = ?"), {documentId}).toString();
    db.each(QStringLiteral("SELECT COALESCE(debit_code, ''), COALESCE(credit_code, ''), amount_cents FROM entries "
                           "WHERE document_id = ? ORDER BY line_no, id"),
            {documentId}, [&](const SqlRow &r) {
                text += QStringLiteral("\n%1>%2 %3").arg(r.text(0), r.text(1), QString::number(r.integer(2)));
            });
    return text;
}

// What a document of the file stood for in its source: its status and its books.
QString digestOf(const QJsonObject &o)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((field(o, "status") + u'\n' + figuresOf(o)).toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

QString ExchangeService::micros(qint64 value)
{
    QString text = QString::number(double(value) / 1'000'000.0, 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QDate ExchangeService::dateOf(const QString &text)
{
    const QString t = text.trimmed();
    const QDate iso = QDate::fromString(t, Qt::ISODate);
    return iso.isValid() ? iso : QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
}

QByteArray ExchangeService::exportJson(const QDate &from, const QDate &to) const
{
    const QString fromText = from.toString(Qt::ISODate);
    const QString toText = to.toString(Qt::ISODate);
    const CompanyInfo company = CompanyService(db).info();

    JsonOut j;
    j.open('{');

    j.key("accounts");
    j.open('[');
    db.each(QStringLiteral("SELECT code, kind, name, parent_code FROM accounts ORDER BY code"), {}, [&](const SqlRow &r) {
        j.element();
        j.open('{');
        j.member("code", r.utf8(0));
        j.member("kind", r.utf8(1));
        j.member("name", r.utf8(2));
        j.member("parent", r.utf8(3));
        j.close('}');
    });
    j.close(']');

    j.key("company");
    j.open('{');
    j.member("eik", company.eik);
    j.member("name", company.name);
    j.member("vat", company.vatNumber);
    j.close('}');

    // The documents' heads first, their lines after the query of the documents is done. A storno and the document
    // it reverses, both of the period, stay out; a credit note of a whole invoice and its invoice are tax documents
    // of their own and go. What is reversed only after the period goes as it stands at its end, and the storno of a
    // document before the period goes with its lines, so that each period's file carries that period's books.
    // A document without journal lines (a count, a scrapping or a return of goods of no value) has nothing to carry,
    // and the import takes none.
    QList<Head> heads;
    db.each(QStringLiteral("SELECT d.id, d.type_code, d.number, d.doc_date, d.status, ") + issuedparty::name()
                + QStringLiteral(", ") + issuedparty::column("eik") + QStringLiteral(", ")
                + issuedparty::column("vat_number")
                + QStringLiteral(", d.basis, d.due_date, c.eik, c.name, c.vat_number FROM documents d "
                                 "LEFT JOIN partners p ON p.id = d.partner_id "
                                 "LEFT JOIN partners c ON c.id = d.partner_id AND c.anonymised = 0")
                + issuedparty::join()
                + QStringLiteral("WHERE d.doc_date BETWEEN ?1 AND ?2 AND (d.storno_of IS NULL OR d.type_code <> ?3 "
                                 "OR (SELECT so.doc_date FROM documents so WHERE so.id = d.storno_of) < ?1) "
                                 "AND EXISTS (SELECT 1 FROM entries e WHERE e.document_id = d.id) AND COALESCE(")
                + reversal::standingType(QStringLiteral("d.id"), QStringLiteral("?2"))
                + QStringLiteral(", '') <> ?3 ORDER BY d.doc_date, d.id"),
            {fromText, toText, doctype::Storno}, [&](const SqlRow &r) {
                heads.append(Head{r.integer(0), bytesAt(r, 1), bytesAt(r, 2), bytesAt(r, 3), bytesAt(r, 4), bytesAt(r, 5),
                                  bytesAt(r, 6), bytesAt(r, 7), bytesAt(r, 8), bytesAt(r, 9), bytesAt(r, 10),
                                  bytesAt(r, 11), bytesAt(r, 12)});
            });
    j.key("documents");
    j.open('[');
    // A line's partner is the card its balance is kept on. An erased card stays home: another company would take it
    // for a card of its own, or for its own erased card of that number. Its documents carry its neutral name alone.
    const QString linesSql = QStringLiteral("SELECT e.amount_cents, e.credit_code, e.debit_code, e.note, p.name, p.eik, "
                                            "p.vat_number FROM entries e LEFT JOIN partners p ON p.id = e.partner_id "
                                            "AND p.anonymised = 0 WHERE e.document_id = ? ORDER BY e.line_no, e.id");
    QVariantList document{qint64(0)};
    for (const Head &h : std::as_const(heads)) {
        document[0] = h.id;
        j.element();
        j.open('{');
        j.member("basis", h.basis);
        j.member("card_eik", h.cardEik);
        j.member("card_name", h.cardName);
        j.member("card_vat", h.cardVat);
        j.member("date", h.date);
        j.member("due", h.due);
        j.member("id", QByteArray::number(h.id));
        j.key("lines");
        j.open('[');
        char amount[24];
        db.each(linesSql, document, [&](const SqlRow &r) {
            j.element();
            j.open('{');
            j.member("amount", amountText(r.integer(0), amount));
            j.member("credit", r.utf8(1));
            j.member("debit", r.utf8(2));
            j.member("note", r.utf8(3));
            j.member("partner", r.utf8(4));
            j.member("partner_eik", r.utf8(5));
            j.member("partner_vat", r.utf8(6));
            j.close('}');
        });
        j.close(']');
        j.member("number", h.number);
        j.member("partner", h.partner);
        j.member("partner_eik", h.partnerEik);
        j.member("partner_vat", h.partnerVat);
        j.member("status", h.status);
        j.member("type", h.type);
        j.close('}');
    }
    j.close(']');
    heads.clear();

    j.member("exported", QDate::currentDate().toString(Qt::ISODate));
    j.member("format", Format);

    j.key("items");
    j.open('[');
    db.each(QStringLiteral("SELECT code, kind, name, purchase_price_micros, sale_price_micros, unit, vat_rate_micros "
                           "FROM stock_items ORDER BY code"),
            {}, [&](const SqlRow &r) {
                j.element();
                j.open('{');
                j.member("code", r.utf8(0));
                j.member("kind", r.utf8(1));
                j.member("name", r.utf8(2));
                j.member("purchase_price", micros(r.isNull(3) ? 0 : r.integer(3)));
                j.member("sale_price", micros(r.isNull(4) ? 0 : r.integer(4)));
                j.member("unit", r.utf8(5));
                j.member("vat_rate", micros(r.isNull(6) ? 20'000'000 : r.integer(6)));
                j.close('}');
            });
    j.close(']');

    j.key("partners");
    j.open('[');
    db.each(QStringLiteral("SELECT address, city, country, eik, email, iban, name, role, vat_number FROM partners "
                           "WHERE anonymised = 0 ORDER BY id"),
            {}, [&](const SqlRow &r) {
                j.element();
                j.open('{');
                j.member("address", r.utf8(0));
                j.member("city", r.utf8(1));
                j.member("country", r.utf8(2));
                j.member("eik", r.utf8(3));
                j.member("email", r.utf8(4));
                j.member("iban", r.utf8(5));
                j.member("name", r.utf8(6));
                j.member("role", r.utf8(7));
                j.member("vat", r.utf8(8));
                j.close('}');
            });
    j.close(']');

    j.key("period");
    j.open('{');
    j.member("from", fromText);
    j.member("to", toText);
    j.close('}');

    j.key("version");
    j.bytes += QByteArray::number(Version);
    j.close('}');
    j.bytes += '\n';
    return std::move(j.bytes);
}

OpResult ExchangeService::exportTo(int year, const QString &path) const
{
    try {
        // The chart, the partners and every document of the year: the company's books.
        if (const QString refusal = access::denied(db, user, rights::AdminBackup); !refusal.isEmpty())
            return fail(refusal);
        const QByteArray bytes = exportJson(QDate(year, 1, 1), QDate(year, 12, 31));
        // The file takes its name with its record: an earlier file stays when either fails.
        RecordedFiles file(db);
        if (!file.write(path, bytes))
            return fail(file.failure());
        return transactPlacing(db, file, [&] {
            writeAudit(db, user,
                       QStringLiteral("Записани данните за %1 г. за обмен: %2")
                           .arg(year)
                           .arg(QFileInfo(path).fileName()));
            return OpResult{};
        });
    } catch (const DbError &e) {
        return fail(e.message);
    }
}

ImportResult ExchangeService::importJson(const QByteArray &bytes,
                                         const std::function<void(qint32, qint32)> &progress) const
{
    if (const QString no = access::denied(db, user, rights::OpsEnter); !no.isEmpty())
        return refused(no);
    // An editor may have put a byte-order mark before the text.
    const QByteArrayView text =
        bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
    if (const QString shape = shapeProblem(text); !shape.isEmpty())
        return refused(shape);
    // The file is read piece by piece, a document after another: its tree is never held whole. The top object's
    // members by name (the last of a name twice), as their bytes.
    QHash<QString, QByteArrayView> top;
    jsonscan::members(text, [&](const QString &key, QByteArrayView value) { top.insert(key, value); });
    if (jsonscan::parse(top.value(QStringLiteral("format"))).toString() != Format)
        return refused(QStringLiteral("Файлът не е във формата за обмен на „Orvexa“ (липсва \"format\": \"orx-exchange\")."));
    const int version = jsonscan::parse(top.value(QStringLiteral("version"))).toInt(0);
    if (version > Version)
        return refused(QStringLiteral("Файлът е от по-нова версия на формата (%1).").arg(version));

    ImportResult result;
    const OpResult done = transact(db, [&]() -> OpResult {
        // A company's own file read back would take each of its documents again as a new draft.
        if (const QString own = ownFileRefusal(db, objectOf(top.value(QStringLiteral("company")))); !own.isEmpty())
            return fail(own);

        // Shorter codes first, so that a parent comes before its children; each account is kept as its bytes
        // until its turn.
        QList<std::pair<QString, QByteArrayView>> accounts;
        QByteArrayView element;
        for (jsonscan::Elements all(top.value(QStringLiteral("accounts"))); all.next(&element);)
            accounts.append({field(objectOf(element), "code").trimmed(), element});
        std::stable_sort(accounts.begin(), accounts.end(), [](const auto &a, const auto &b) {
            const QString &x = a.first;
            const QString &y = b.first;
            return x.size() != y.size() ? x.size() < y.size() : x < y;
        });
        // The new accounts' names, held against the erased names once the file's live cards are in.
        QList<std::pair<QString, QString>> accountNames;
        for (const auto &[code, account] : std::as_const(accounts)) {
            const QJsonObject a = objectOf(account);
            if (code.isEmpty() || exists(db, "SELECT EXISTS (SELECT 1 FROM accounts WHERE code = ?)", code))
                continue;
            const QString name = field(a, "name").simplified();
            const QString kind = field(a, "kind");
            const QString tooLong = textBoundRefusal({
                {QStringLiteral("Номерът на сметката"), code, textbound::Code},
                {QStringLiteral("Наименованието на сметката"), name, textbound::Name},
            });
            if (!tooLong.isEmpty())
                return fail(QStringLiteral("Сметка %1: %2").arg(shown(code.left(textbound::Code)), tooLong));
            if (name.isEmpty() || !kinds().contains(kind))
                return fail(QStringLiteral("Сметка %1 е без наименование или с непознат вид „%2“.").arg(shown(code), shown(kind)));
            const QString parent = field(a, "parent").trimmed();
            const bool withParent =
                !parent.isEmpty() && exists(db, "SELECT EXISTS (SELECT 1 FROM accounts WHERE code = ?)", parent);
            db.exec(QStringLiteral("INSERT INTO accounts (code, parent_code, name, kind) VALUES (?, ?, ?, ?)"),
                    {code, withParent ? QVariant(parent) : QVariant(), name, kind});
            AnalyticsService::keepProjectsOn(db, code);
            StatementForms::mapDeferredTax(db, user, code);
            accountNames.append({code, name});
            ++result.accounts;
        }

        const PartnerService partners{db, user};
        for (jsonscan::Elements all(top.value(QStringLiteral("partners"))); all.next(&element);) {
            const QJsonObject o = objectOf(element);
            PartnerInput p;
            p.name = field(o, "name").simplified();
            // A card its company erased is no one's card to take; its documents bear its name as a label.
            if (p.name.isEmpty() || isErasedPartnerName(p.name))
                continue;
            p.eik = field(o, "eik").trimmed();
            p.vatNumber = field(o, "vat").trimmed();
            if (partnerOf(db, p.eik, ids::normalizeVat(p.vatNumber), p.name) != 0)
                continue;
            // A person erased here does not come back with another company's card of her, named alone or not.
            if (namesErasedPartner(db, p.eik, p.vatNumber, p.name)) {
                ++result.erasedPartners;
                continue;
            }
            p.role = field(o, "role").isEmpty() ? QStringLiteral("Клиент") : field(o, "role");
            p.country = field(o, "country").isEmpty() ? QStringLiteral("BG") : field(o, "country");
            p.city = field(o, "city");
            p.address = field(o, "address");
            p.email = field(o, "email");
            p.iban = field(o, "iban");
            const OpResult saved = partners.save(p);
            if (!saved.ok())
                return fail(QStringLiteral("Контрагент „%1“: %2").arg(shown(p.name), shown(saved.error)));
            ++result.partners;
        }

        ErasedNames erasedNames(db);
        for (const auto &[code, name] : std::as_const(accountNames)) {
            if (erasedNames.namedIn(name))
                return fail(QStringLiteral("Сметка %1: наименованието назовава лице с данни, заличени в тази фирма: "
                                           "файлът не може да бъде внесен.")
                                .arg(shown(code)));
        }
        const StockService stock{db, user};
        for (jsonscan::Elements all(top.value(QStringLiteral("items"))); all.next(&element);) {
            const QJsonObject o = objectOf(element);
            StockItem item;
            item.code = field(o, "code").trimmed();
            if (item.code.isEmpty() || exists(db, "SELECT EXISTS (SELECT 1 FROM stock_items WHERE code = ?)", item.code))
                continue;
            item.name = field(o, "name").simplified();
            // A name past its bound is refused as the saving refuses it, before it is read for names.
            if (const QString tooLong = textBoundRefusal(QStringLiteral("Наименованието"), item.name, textbound::Name);
                !tooLong.isEmpty())
                return fail(QStringLiteral("Стока или услуга %1: %2").arg(shown(item.code), tooLong));
            if (erasedNames.namedIn(item.name))
                return fail(QStringLiteral("Стока или услуга %1: наименованието назовава лице с данни, заличени в тази "
                                           "фирма: файлът не може да бъде внесен.")
                                .arg(shown(item.code)));
            item.kind = field(o, "kind") == itemkind::Service ? itemkind::Service : itemkind::Goods;
            if (!field(o, "unit").isEmpty())
                item.unit = field(o, "unit");
            item.salePriceMicros = millionthsOr(field(o, "sale_price"), 0);
            item.purchasePriceMicros = millionthsOr(field(o, "purchase_price"), 0);
            item.vatRateMicros = millionthsOr(field(o, "vat_rate"), 20'000'000);
            const OpResult saved = stock.saveItem(item);
            if (!saved.ok())
                return fail(QStringLiteral("Стока или услуга %1: %2").arg(shown(item.code), shown(saved.error)));
            ++result.items;
        }

        DocumentService documents(db, user,
                                  PostingAccounts{QStringLiteral("411"), QStringLiteral("401"), QStringLiteral("4531"),
                                                  QStringLiteral("4532")});
        // A refused save returns before the commit below: this transaction is rolled back whole.
        documents.inCallersTransaction = true;
        QHash<QString, std::optional<TypeRow>> types;
        QHash<QString, bool> chart;
        int ordinal = 0;
        // The documents taken from this file's company before, and this file's own so far: their keys under the
        // file's source, and those under which earlier files of the company left them here.
        const QStringList identities = exchangekeys::identitiesOf(db, objectOf(top.value(QStringLiteral("company"))));
        const QString source = identities.value(0);
        QSet<QString> keys;
        QSet<QString> held;
        QHash<QByteArray, int> alike;
        const jsonscan::Elements documentValues(top.value(QStringLiteral("documents")));
        const auto total = qint32(documentValues.count());
        if (progress)
            progress(0, total);
        // The documents passed so far, saved or skipped, every few hundred and at the end.
        const auto told = [&] {
            const auto passed = qint32(result.documents + result.skipped + result.changed.size() + result.differing.size()
                                       + result.leftOut.size() + result.closings.size());
            if (progress && (passed % ProgressStep == 0 || passed == total))
                progress(passed, total);
        };
        for (jsonscan::Elements all = documentValues; all.next(&element);) {
            const QJsonObject o = objectOf(element);
            const QString type = field(o, "type");
            const QString number = field(o, "number").trimmed();
            const QString label = QStringLiteral("Документ %1 (%2 %3)")
                                      .arg(++ordinal)
                                      .arg(shown(type.left(textbound::Code)), shown(field(o, "number").left(textbound::Code)));

            // A document is known by its id in the company the file comes from; one of a file that names no id, by
            // its whole text and how many alike come before it in the file.
            QString of;
            if (const QString id = field(o, "id").trimmed(); !id.isEmpty()) {
                of = QStringLiteral("\nid ") + id;
            } else {
                const QByteArray hash =
                    QCryptographicHash::hash(QJsonDocument(o).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256)
                        .toHex();
                of = QStringLiteral("\n") + QLatin1String(hash) + QLatin1Char('#') + QString::number(alike[hash]++);
            }
            const QString key = source + of;
            if (keys.contains(key))
                return fail(QStringLiteral("%1: същият документ е във файла повече от веднъж.").arg(label));
            keys.insert(key);
            // What an earlier file brought of this document.
            const QString digest = digestOf(o);
            const exchangekeys::Taken taken = exchangekeys::takenUnder(db, identities, of);
            // The file holds it under each of the company's identities.
            held.insert(key);
            for (const QString &identity : identities)
                held.insert(identity + of);
            // The year's close is not taken: posted here it would close this company's year on the source's
            // figures, past the close's own checks. The company closes its year itself; a copy an earlier build took
            // and that still stands here is named, to be deleted or reversed.
            if (type == doctype::Closing) {
                if (taken.standing && taken.type == doctype::Closing)
                    result.closings << copyNamed(taken.label, taken.type, taken.number);
                else
                    result.leftOut << named(o);
                told();
                continue;
            }
            // One taken before is not taken again; when the source has changed it since, the import names it, and
            // takes the new version as a new draft when the copy was reversed here. A copy taken before its digest
            // was kept can only be compared with the copy as it stands here, which this company may have edited.
            if (taken.before) {
                const bool same =
                    taken.digest.isNull() ? figuresOf(db, taken.copy) == figuresOf(o) : taken.digest.toString() == digest;
                if (same || taken.standing) {
                    if (same)
                        ++result.skipped;
                    else if (taken.digest.isNull())
                        result.differing << named(o);
                    else
                        result.changed << named(o);
                    told();
                    continue;
                }
            }

            auto known = types.find(type);
            if (known == types.end()) {
                std::optional<TypeRow> t;
                QSqlQuery q = db.exec(QStringLiteral("SELECT kind, numbering FROM doc_types WHERE code = ?"), {type});
                if (q.next())
                    t = TypeRow{q.value(0).toString(), q.value(1).toString()};
                known = types.insert(type, t);
            }
            if (!*known)
                return fail(QStringLiteral("%1: няма вид документ „%2“.").arg(label, shown(type)));

            DocumentInput input;
            input.date = dateOf(field(o, "date"));
            if (!input.date.isValid())
                return fail(QStringLiteral("%1: невалидна дата.").arg(label));
            const QString basis = field(o, "basis").simplified();
            // The file's own texts are held to their bounds; what the import adds to them below is not.
            if (const QString tooLong = textBoundRefusal({
                    {QStringLiteral("Номерът на документа"), number, textbound::Code},
                    {QStringLiteral("Основанието"), basis, textbound::Text},
                });
                !tooLong.isEmpty())
                return fail(QStringLiteral("%1: %2").arg(label, tooLong));
            if (erasedNames.namedIn(basis))
                return fail(QStringLiteral("%1: %2").arg(label, erasedNamed(QStringLiteral("основанието"))));
            const TypeRow &t = **known;
            // A reversal's type names no kind of the table: the reversal is of its source's kind.
            const DocumentKind *row = documentKind(t.kind);
            if (!row && type != doctype::Storno)
                return fail(QStringLiteral("%1: %2").arg(label, unplacedKind(t.kind)));
            // The file carries an invoice's journal lines alone: it comes in as a memorial order.
            const bool invoice = row && row->isInvoice();
            if (invoice || t.numbering != docnumbering::Auto) {
                input.typeCode = doctype::Memorial;
                input.basis = QStringLiteral("%1 %2: %3").arg(type, number, basis).simplified();
            } else {
                input.typeCode = type;
                input.basis = (number.isEmpty() ? basis : basis + QStringLiteral(" (№ %1 в изходните данни)").arg(number))
                                  .trimmed();
            }
            documents.basisAdded = std::max<qsizetype>(0, input.basis.size() - basis.size());
            input.dueDate = dateOf(field(o, "due"));

            // The draft links to the partner's card the file names; a file without one names the partner by the
            // document's parties. A partner named by its identifiers, or by the card's name, must be in the file
            // or in the company: another one is never taken for it, and dropping it would lose the link.
            const QString issued = field(o, "partner").simplified();
            const QString cardName = field(o, "card_name").simplified();
            const bool card = !field(o, "card_eik").trimmed().isEmpty() || !field(o, "card_vat").trimmed().isEmpty()
                              || !cardName.isEmpty();
            const QString eik = field(o, card ? "card_eik" : "partner_eik").trimmed();
            const QString vat = ids::normalizeVat(field(o, card ? "card_vat" : "partner_vat").trimmed());
            const QString partner = card ? cardName : issued;
            const bool erased = erasedCard(db, eik, vat, partner);
            bool erasedNoCard = false;
            if (!erased)
                input.partnerId = partnerOrErased(db, eik, vat, partner, erasedNoCard);
            if (erasedNoCard)
                return fail(QStringLiteral("%1: %2").arg(label, ErasedNoCard));
            if (input.partnerId == 0 && !erased && (card || !eik.isEmpty() || !vat.isEmpty()))
                return fail(QStringLiteral("%1: %2").arg(label, unknownPartner(partner, eik, vat)));
            if (input.partnerId == 0)
                input.partnerLabel = issued.isEmpty() ? partner : issued;
            // A text past its bound is refused as the saving refuses it, before it is read for names.
            if (const QString tooLong =
                    textBoundRefusal(QStringLiteral("Контрагентът"), input.partnerLabel, textbound::Name);
                !tooLong.isEmpty())
                return fail(QStringLiteral("%1: %2").arg(label, tooLong));
            if (erasedNames.namedIn(input.partnerLabel))
                return fail(QStringLiteral("%1: %2").arg(label, erasedNamed(QStringLiteral("контрагентът"))));

            QList<EntryLine> lines;
            for (const QJsonValue &lv : o.value(QLatin1String("lines")).toArray()) {
                const QJsonObject l = lv.toObject();
                const QString amountText = field(l, "amount");
                const std::optional<Money> amount = Money::parse(amountText);
                if (!amount)
                    return fail(QStringLiteral("%1: невалидна сума „%2“.").arg(label, shown(amountText)));
                EntryLine line;
                line.debit = field(l, "debit").trimmed();
                line.credit = field(l, "credit").trimmed();
                line.amount = *amount;
                // A red line (a negative amount) books as the same line turned round, which the drafts take.
                if (line.amount.cents < 0) {
                    std::swap(line.debit, line.credit);
                    line.amount = -line.amount;
                }
                line.note = field(l, "note");
                if (const QString tooLong = textBoundRefusal(
                        QStringLiteral("Бележката на статия %1").arg(lines.size() + 1), line.note, textbound::Text);
                    !tooLong.isEmpty())
                    return fail(QStringLiteral("%1: %2").arg(label, tooLong));
                if (erasedNames.namedIn(line.note))
                    return fail(QStringLiteral("%1, статия %2: %3")
                                    .arg(label, QString::number(lines.size() + 1),
                                         erasedNamed(QStringLiteral("бележката"))));
                // The line's partner, whose balance on the account the line moves, is named as the document's is.
                const QString lineEik = field(l, "partner_eik").trimmed();
                const QString lineVat = ids::normalizeVat(field(l, "partner_vat").trimmed());
                const QString lineName = field(l, "partner").simplified();
                if ((!lineEik.isEmpty() || !lineVat.isEmpty() || !lineName.isEmpty())
                    && !erasedCard(db, lineEik, lineVat, lineName)) {
                    bool lineErased = false;
                    line.partnerId = partnerOrErased(db, lineEik, lineVat, lineName, lineErased);
                    if (lineErased)
                        return fail(QStringLiteral("%1, статия %2: %3")
                                        .arg(label, QString::number(lines.size() + 1), ErasedNoCard));
                    if (line.partnerId == 0)
                        return fail(QStringLiteral("%1, статия %2: %3")
                                        .arg(label, QString::number(lines.size() + 1),
                                             unknownPartner(lineName, lineEik, lineVat)));
                }
                lines.append(line);
            }
            if (lines.isEmpty())
                return fail(QStringLiteral("%1: няма статии.").arg(label));
            // An account the line names must be in the chart by now, from the company or from the file.
            for (const EntryLine &line : std::as_const(lines)) {
                for (const QString &code : {line.debit, line.credit}) {
                    if (code.isEmpty())
                        continue;
                    auto known = chart.constFind(code);
                    if (known == chart.cend())
                        known = chart.insert(code, exists(db, "SELECT EXISTS (SELECT 1 FROM accounts WHERE code = ?)", code));
                    if (!*known)
                        return fail(QStringLiteral("%1: сметка %2 не е нито във файла, нито във фирмата.")
                                           .arg(label, shown(code)));
                }
            }
            const OpResult saved = documents.saveLines(input, lines, false);
            if (!saved.ok())
                return fail(QStringLiteral("%1: %2").arg(label, shown(saved.error)));
            // A new version of one whose copy was reversed here takes the place of that copy under its key, which an
            // earlier file of the company, read again, still finds.
            const QString date = input.date.toString(Qt::ISODate);
            if (taken.before)
                db.exec(QStringLiteral("UPDATE exchange_documents SET document_id = ?, digest = ?, source_date = ?, "
                                       "source_label = ? WHERE source = ?"),
                        {saved.id, digest, date, named(o), taken.key});
            else
                db.exec(QStringLiteral("INSERT INTO exchange_documents (document_id, digest, source_company, source_date, "
                                       "source_label, source) VALUES (?, ?, ?, ?, ?, ?)"),
                        {saved.id, digest, source, date, named(o), key});
            ++result.documents;
            told();
        }

        // What was taken from this company before, dated there within the file's period, and the file no longer
        // holds: reversed, deleted or redated at the source. The copies stay as they are, named as the source named
        // them; one reversed here since is left alone. A file that names no whole period names none, and one written
        // before the period's end nothing dated after the day it was written, which it could not hold.
        const QJsonObject period = objectOf(top.value(QStringLiteral("period")));
        const QDate from = dateOf(field(period, "from"));
        QDate to = dateOf(field(period, "to"));
        if (const QDate exported = dateOf(jsonscan::parse(top.value(QStringLiteral("exported"))).toString());
            exported.isValid() && exported < to)
            to = exported;
        // The company is sought by each identity the file carries.
        if (from.isValid() && to.isValid() && from <= to && !identities.isEmpty())
            db.each(QStringLiteral("SELECT x.source, COALESCE(x.source_label, ''), d.type_code, COALESCE(d.number, '') "
                                   "FROM exchange_documents x JOIN documents d ON d.id = x.document_id "
                                   "WHERE x.source_company IN (SELECT value FROM json_each(?1)) "
                                   "AND x.source_date BETWEEN ?2 AND ?3 AND ")
                        + reversal::notReversed(QStringLiteral("d.id")) + QStringLiteral(" ORDER BY x.source_date, d.id"),
                    {QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(identities)).toJson(QJsonDocument::Compact)),
                     from.toString(Qt::ISODate), to.toString(Qt::ISODate)},
                    [&](const SqlRow &r) {
                        if (!held.contains(r.text(0)))
                            result.missing << copyNamed(r.text(1), r.text(2), r.text(3));
                    });

        // ", <what>: N документа" for a count of documents that is not 0.
        const auto clause = [](qsizetype n, const QString &what) {
            return n == 0 ? QString()
                          : QStringLiteral(", %1: %2")
                                .arg(what, countOf(n, QStringLiteral("документ"), QStringLiteral("документа")));
        };
        writeAudit(db, user,
                   QStringLiteral("Импорт на данни за обмен: %1, %2, %3, %4")
                       .arg(countOf(result.accounts, QStringLiteral("сметка"), QStringLiteral("сметки")),
                            countOf(result.partners, QStringLiteral("контрагент"), QStringLiteral("контрагента")),
                            countOf(result.items, QStringLiteral("стока или услуга"), QStringLiteral("стоки и услуги")),
                            countOf(result.documents, QStringLiteral("документ"), QStringLiteral("документа")))
                       + clause(result.skipped, QStringLiteral("вече внесени и пропуснати"))
                       + clause(result.changed.size(), QStringLiteral("променени при източника след внасянето"))
                       + clause(result.differing.size(), QStringLiteral("различни от копието тук"))
                       + clause(result.leftOut.size(), QStringLiteral("невнесени приключвания на годината"))
                       + clause(result.closings.size(),
                                QStringLiteral("приключвания на годината на източника, внесени по-рано"))
                       + clause(result.missing.size(), QStringLiteral("внесени преди и липсващи в този файл"))
                       + ExchangeService::erasedClause(result));
        return OpResult{};
    });
    if (!done.ok())
        return refused(done.error);
    ExchangeService::tellErased(result);
    return result;
}

} // namespace tuvel
