#include "ui/documentactions.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/database.h"
#include "core/documentrepository.h"
#include "core/ledger.h"
#include "core/referencerepository.h"
#include "services/company.h"
#include "services/documents.h"
#include "services/gdpr.h"
#include "services/logo.h"
#include "services/vat.h"
#include "views/export.h"
#include "views/keys.h"
#include "views/table.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

using namespace tuvel;

namespace {

// The open company's database; null without a controller or an open company.
const Database *db()
{
    AppController *app = AppController::instance();
    return app ? app->database() : nullptr;
}

// The acting user's name as the controller holds it.
QString user()
{
    AppController *app = AppController::instance();
    return app ? app->userName() : QString();
}

// The name with every character that may not stand in a file name, or would make a path of it, as "-".
QString safeFileName(QString name)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : name) {
        if (forbidden.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('-');
    }
    return name;
}

// A chosen file or folder: the local path of a file URL, else the URL's text.
QString pathOf(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

// The main window's notice for a command whose feature is not part of the program yet.
QString notBuilt(const QString &label)
{
    return QStringLiteral("„%1“ е предвидено за следваща версия.").arg(label);
}

// One person's data as "Лични данни - NAME.json" in the folder, with the audit record and the toasts.
bool exportSubject(AppController &app, const Database &database, const QString &reference, const QString &folder)
{
    const QString login = app.userName();
    const GdprService gdpr{database, login};
    const std::optional<PersonRef> person = gdpr.person(reference);
    if (!person) {
        app.notifyError(QStringLiteral("Няма такова лице."));
        return false;
    }
    const QString refusal = access::denied(database, login, QStringLiteral("admin.settings"));
    if (!refusal.isEmpty()) {
        app.notifyError(refusal);
        return false;
    }
    const QString path = QDir(folder).filePath(
        QStringLiteral("Лични данни - %1.json").arg(safeFileName(person->name.simplified())));
    const QString native = QDir::toNativeSeparators(path);

    // Written whole or not at all: a failed write leaves an earlier file of that name as it was.
    const QByteArray data = gdpr.subjectData(reference);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
        app.notifyError(QStringLiteral("Файлът „%1“ не може да бъде записан.").arg(native));
        return false;
    }
    writeAudit(database, login,
               QStringLiteral("Изведени лични данни (%1 № %2)")
                   .arg(person->kind == QLatin1String("employee") ? QStringLiteral("служител") : QStringLiteral("контрагент"),
                        QString::number(person->id)),
               person->kind, person->id);
    app.notify(QStringLiteral("Данните за лицето са записани: %1").arg(native));
    return true;
}

QString esc(const QVariant &value)
{
    return value.toString().toHtmlEscaped();
}

// The Bulgarian label, or both labels on a bilingual document.
QString both(bool english, const char *bulgarian, const char *englishLabel)
{
    const QString bg = QString::fromUtf8(bulgarian);
    return english ? bg + QStringLiteral(" / ") + QString::fromUtf8(englishLabel) : bg;
}

QVariantMap box(const QString &label, const QString &name, const QString &l1, const QString &l2)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("name"), name}, {QStringLiteral("l1"), l1},
            {QStringLiteral("l2"), l2}};
}

QVariantMap pair(const QString &label, const QString &value, bool strong)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("strong"), strong}};
}

QString dmy(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

PostingAccounts postingAccounts()
{
    return PostingAccounts{QStringLiteral("411"), QStringLiteral("401"), QStringLiteral("4531"), QStringLiteral("4532")};
}

// The requisites line at the foot of an invoice.
QString invoiceFoot(const Document &doc, const QString &representative, const DocumentRepository &repository,
                    bool english)
{
    const DocExtras &x = doc.extras;
    QStringList items;
    if (x.relatedDocId > 0) {
        if (const std::optional<Document> related = repository.load(x.relatedDocId))
            items << both(english, "Към фактура", "To invoice")
                         + QStringLiteral(" № %1 / %2").arg(related->number, dmy(related->date));
    }
    if (!x.noteReason.isEmpty())
        items << both(english, "Основание за известието", "Reason") + QStringLiteral(": ") + x.noteReason;
    items << both(english, "Дата на данъчното събитие", "Date of supply") + QStringLiteral(": ")
                 + dmy(x.taxEventDate.isValid() ? x.taxEventDate : doc.date);
    QString payment = x.paymentMethod;
    if (payment.isEmpty())
        payment = both(english, "по банков път", "bank transfer");
    else if (payment == QStringLiteral("в брой"))
        payment = both(english, "в брой", "cash");
    else if (payment == QStringLiteral("с карта"))
        payment = both(english, "с карта", "card");
    else if (payment == QStringLiteral("с прихващане"))
        payment = both(english, "с прихващане", "set-off");
    items << both(english, "Плащане", "Payment") + QStringLiteral(": ") + payment;
    if (doc.dueDate.isValid())
        items << both(english, "Срок", "Due date") + QStringLiteral(": ") + dmy(doc.dueDate);
    if (!x.place.isEmpty())
        items << both(english, "Място на издаване", "Place of issue") + QStringLiteral(": ") + x.place;
    items << both(english, "Съставил", "Issued by") + QStringLiteral(": ")
                 + (x.composer.isEmpty() ? representative : x.composer);
    if (!x.recipient.isEmpty())
        items << both(english, "Получил", "Received by") + QStringLiteral(": ") + x.recipient;
    return items.join(QStringLiteral(" · "));
}

// A price of whole cents in the money form (12,50), any other in the decimal form (0,125).
QString priceText(Decimal price)
{
    if (price.micros % 10'000 == 0)
        return Money{price.micros / 10'000}.toString();
    return price.toString();
}

QVariantMap buildPreview(const Database &database, qint64 id)
{
    const DocumentRepository repository(database);
    const std::optional<Document> loaded = repository.load(id);
    if (!loaded)
        return {};
    const Document &doc = *loaded;
    const QHash<QString, QString> names = ReferenceRepository(database).accountNames();
    const CompanyInfo company = CompanyService(database).info();

    const bool invoiceLayout = doc.vatBase.has_value();
    const bool foreign = invoiceLayout && !doc.extras.currency.isEmpty() && doc.extras.currency != QStringLiteral("EUR");
    const QString currency = foreign ? doc.extras.currency : QStringLiteral("EUR");
    bool english = false;
    if (invoiceLayout && doc.kind == DocKind::Sell && doc.partnerId > 0)
        english = database.scalar(QStringLiteral("SELECT language FROM partners WHERE id = ?"), {doc.partnerId})
                      .toString()
                  == QStringLiteral("en");
    const bool detailed = !doc.docLines.isEmpty();

    // The boxes.
    const QVariantMap companyBox =
        box(QString(), company.name,
            QStringLiteral("%1 %2 · %3 %4")
                .arg(both(english, "ЕИК", "UIC"), company.eik, both(english, "ИН по ДДС", "VAT ID"), company.vatNumber),
            company.address + QStringLiteral(" · МОЛ ") + company.representative);
    QVariantMap partnerBox = box(QString(), doc.partnerName, QString(), QString());
    if (doc.partnerId > 0) {
        if (const std::optional<Partner> p = ReferenceRepository(database).partner(doc.partnerId)) {
            QStringList ids;
            if (!p->eik.isEmpty())
                ids << both(english, "ЕИК", "UIC") + QLatin1Char(' ') + p->eik;
            if (!p->vatNumber.isEmpty())
                ids << both(english, "ИН по ДДС", "VAT ID") + QLatin1Char(' ') + p->vatNumber;
            QString where = p->city;
            if (!p->city.isEmpty() && !p->address.isEmpty())
                where = p->city + QStringLiteral(", ") + p->address;
            else if (p->city.isEmpty())
                where = p->address;
            partnerBox = box(QString(), p->name, ids.join(QStringLiteral(" · ")), where);
        }
    }
    const auto captioned = [](QVariantMap b, const QString &caption) {
        b.insert(QStringLiteral("label"), caption);
        return b;
    };
    QVariantList boxes;
    if (!invoiceLayout)
        boxes = {captioned(companyBox, QStringLiteral("ПРЕДПРИЯТИЕ")),
                 box(QStringLiteral("ОСНОВАНИЕ"), doc.basis, doc.partnerName, QString())};
    else if (doc.kind == DocKind::Sell)
        boxes = {captioned(companyBox, both(english, "ДОСТАВЧИК", "SUPPLIER")),
                 captioned(partnerBox, both(english, "ПОЛУЧАТЕЛ", "CUSTOMER"))};
    else
        boxes = {captioned(partnerBox, QStringLiteral("ДОСТАВЧИК")), captioned(companyBox, QStringLiteral("ПОЛУЧАТЕЛ"))};

    // The goods lines.
    QVariantList lines;
    int no = 0;
    for (const DocLine &l : doc.docLines) {
        lines << QVariantMap{
            {QStringLiteral("no"), ++no},
            {QStringLiteral("label"), l.description},
            {QStringLiteral("qty"), l.quantity.toString()},
            {QStringLiteral("unit"), l.unit},
            {QStringLiteral("price"), priceText(l.price)},
            {QStringLiteral("discount"), l.discount.micros == 0 ? QString() : l.discount.toString() + QStringLiteral(" %")},
            {QStringLiteral("rate"), l.vatRate.toString() + QStringLiteral(" %")},
            {QStringLiteral("value"), (foreign ? l.fxBase : l.base).toString()},
        };
    }

    // The sums.
    const Money vatAmount = doc.vatAmount.value_or(Money{});
    const QString totalLabel = both(english, "Сума за плащане", "Total due") + QStringLiteral(", ") + currency;
    const Money totalDue = foreign ? doc.fxTotal() : doc.total();
    QVariantList sums;
    if (detailed) {
        const VatService vat{database, user()};
        for (const VatEntry &e : vat.entries(doc.id)) {
            const std::optional<VatDeal> deal = vat.deal(e.dealCode);
            Money base = e.base;
            Money tax = e.vat;
            if (foreign) {
                base = Money{};
                tax = Money{};
                for (const DocLine &l : doc.docLines) {
                    if (l.dealCode == e.dealCode && l.vatRate == e.rate) {
                        base += l.fxBase;
                        tax += l.fxVat;
                    }
                }
            }
            if (e.rate.micros == 0) {
                sums << pair(both(english, "Данъчна основа", "Taxable amount") + QStringLiteral(" · ")
                                 + (deal ? deal->name.toLower() : e.dealCode),
                             base.toString(), false);
                if (deal && !deal->basis.isEmpty() && doc.extras.vatBasis.isEmpty())
                    sums << pair(both(english, "Основание", "Legal basis") + QStringLiteral(": ") + deal->basis,
                                 QString(), false);
            } else {
                sums << pair(both(english, "Данъчна основа", "Taxable amount")
                                 + QStringLiteral(" %1 %").arg(e.rate.toString()),
                             base.toString(), false);
                const QString vatLabel =
                    doc.kind == DocKind::Vop
                        ? QStringLiteral("ДДС %1 %, самоначислен с протокол").arg(e.rate.toString())
                        : both(english, "ДДС", "VAT") + QStringLiteral(" %1 %").arg(e.rate.toString());
                sums << pair(vatLabel, tax.toString(), false);
            }
        }
        if (!doc.extras.vatBasis.isEmpty())
            sums << pair(both(english, "Основание", "Legal basis") + QStringLiteral(": ") + doc.extras.vatBasis,
                         QString(), false);
        sums << pair(totalLabel, totalDue.toString(), true);
    } else if (invoiceLayout) {
        sums << pair(both(english, "Данъчна основа", "Taxable amount"),
                     (foreign ? doc.extras.fxBase : *doc.vatBase).toString(), false);
        sums << pair(doc.kind == DocKind::Vop ? QStringLiteral("ДДС 20 %, самоначислен с протокол")
                                              : both(english, "ДДС", "VAT"),
                     (foreign ? doc.extras.fxVat : vatAmount).toString(), false);
        sums << pair(totalLabel, totalDue.toString(), true);
    } else {
        sums << pair(QStringLiteral("Сума на статиите, EUR"), doc.linesTotal().toString(), true);
    }
    if (foreign) {
        sums << pair(both(english, "Курс", "Exchange rate")
                         + QStringLiteral(": 1 EUR = %1 %2").arg(doc.extras.fxRate.toString(), doc.extras.currency),
                     QString(), false);
        sums << pair(both(english, "Данъчна основа в евро", "Taxable amount in EUR"), doc.vatBase->toString(), false);
        sums << pair(both(english, "ДДС в евро", "VAT in EUR"), vatAmount.toString(), false);
    }

    if (!detailed && invoiceLayout)
        lines = {pair(doc.basis, (foreign ? doc.extras.fxBase : *doc.vatBase).toString(), false)};

    QVariantList entries;
    for (const EntryLine &l : doc.lines) {
        entries << QVariantMap{
            {QStringLiteral("debit"), l.debit + QLatin1Char(' ') + names.value(l.debit)},
            {QStringLiteral("credit"), l.credit + QLatin1Char(' ') + names.value(l.credit)},
            {QStringLiteral("amount"), l.amount.toString()},
        };
    }

    QString title = documentTitle(doc.typeCode).toUpper();
    if (english) {
        if (doc.typeCode == QStringLiteral("КИ"))
            title += QStringLiteral(" / CREDIT NOTE");
        else if (doc.typeCode == QStringLiteral("ДИ"))
            title += QStringLiteral(" / DEBIT NOTE");
        else
            title += QStringLiteral(" / INVOICE");
    }
    QString tag;
    if (!doc.posted)
        tag = both(english, "ЧЕРНОВА", "DRAFT");
    else if (invoiceLayout)
        tag = both(english, "ОРИГИНАЛ", "ORIGINAL");
    else
        tag = QStringLiteral("ОСЧЕТОВОДЕН");

    return {
        {QStringLiteral("id"), doc.id},
        {QStringLiteral("title"), title},
        {QStringLiteral("tag"), tag},
        {QStringLiteral("currency"), currency},
        {QStringLiteral("english"), english},
        {QStringLiteral("number"), doc.number.isEmpty() ? QStringLiteral("без номер") : QStringLiteral("№ ") + doc.number},
        {QStringLiteral("date"), dmy(doc.date)},
        {QStringLiteral("boxes"), boxes},
        {QStringLiteral("hasLines"), invoiceLayout},
        {QStringLiteral("lines"), lines},
        {QStringLiteral("detailed"), detailed},
        {QStringLiteral("sums"), sums},
        {QStringLiteral("entries"), entries},
        {QStringLiteral("foot"), invoiceLayout ? invoiceFoot(doc, company.representative, repository, english)
                                               : QStringLiteral("Съставил: ") + company.representative},
    };
}

// The file name of a document's PDF: characters that a file name cannot hold become "-".
QString fileNameOf(const Database *database, qint64 id)
{
    if (!database)
        return QStringLiteral("document.pdf");
    std::optional<Document> doc;
    try {
        doc = DocumentRepository(*database).load(id);
    } catch (const DbError &) {
    }
    if (!doc)
        return QStringLiteral("document.pdf");
    return safeFileName(QStringLiteral("%1 %2.pdf").arg(doc->typeCode, doc->number.isEmpty() ? QStringLiteral("чернова")
                                                                                              : doc->number));
}

// Runs one document operation: the message, the service call and its report.
template <typename Call>
qint64 runOperation(Call &&call)
{
    AppController *app = AppController::instance();
    const Database *database = db();
    if (!app || !database)
        return 0;
    DocumentService service(*database, user(), postingAccounts());
    QString message;
    OpResult result;
    try {
        result = call(service, message);
    } catch (const DbError &e) {
        // A failed read of the document for the message; the service reports its own failures.
        result.error = e.message;
    }
    if (!result.error.isEmpty()) {
        app->notifyError(result.error);
        return 0;
    }
    app->documentsModified();
    app->notify(message);
    return result.id;
}

QString referenceOf(const DocumentRepository &repository, qint64 id)
{
    const std::optional<Document> doc = repository.load(id);
    return doc ? doc->reference() : QString();
}

} // namespace

qint64 DocumentActions::post(qint64 id)
{
    return runOperation([id](DocumentService &service, QString &message) {
        const OpResult result = service.post(id);
        if (result.error.isEmpty()) {
            const std::optional<Document> doc = service.repository.load(id);
            const QString reference = doc ? doc->reference() : QString();
            if (doc)
                AppController::instance()->rememberUndo(QStringLiteral("posted"), id, reference);
            message = QStringLiteral("Осчетоводен документ ") + reference;
        }
        return result;
    });
}

qint64 DocumentActions::storno(qint64 id)
{
    return runOperation([id](DocumentService &service, QString &message) {
        message = QStringLiteral("Сторниран документ %1 с обратна статия").arg(referenceOf(service.repository, id));
        return service.storno(id, QDate::currentDate());
    });
}

qint64 DocumentActions::clone(qint64 id)
{
    return runOperation([id](DocumentService &service, QString &message) {
        message = QStringLiteral("Клониран %1 като чернова").arg(referenceOf(service.repository, id));
        return service.clone(id, QDate::currentDate());
    });
}

qint64 DocumentActions::deleteDraft(qint64 id)
{
    return runOperation([id](DocumentService &service, QString &message) {
        message = QStringLiteral("Изтрита чернова ") + referenceOf(service.repository, id);
        return service.deleteDraft(id);
    });
}

qint64 DocumentActions::creditNote(qint64 invoiceId)
{
    return runOperation([invoiceId](DocumentService &service, QString &message) {
        const OpResult result = service.creditNote(invoiceId, QDate::currentDate());
        if (result.error.isEmpty()) {
            const std::optional<Document> note = service.repository.load(result.id);
            message = QStringLiteral("Издадено кредитно известие ") + (note ? note->number : QString());
        }
        return result;
    });
}

QVariantMap DocumentActions::previewOf(const Database &database, qint64 id)
{
    try {
        return buildPreview(database, id);
    } catch (const DbError &e) {
        qWarning("Preview failed: %s", e.message.toLocal8Bit().constData());
        return {};
    }
}

QVariantMap DocumentActions::preview(qint64 id) const
{
    const Database *database = db();
    return database ? previewOf(*database, id) : QVariantMap();
}

QVariantMap DocumentActions::tAccountOf(const Database &database, const QString &code, const QDate &from)
{
    if (code.isEmpty())
        return {};
    try {
        const QDate to(from.year(), 12, 31);
        const Ledger ledger(database);
        const AccountTurnover turnover = ledger.turnover(code, from, to);
        QVariantList debit;
        QVariantList credit;
        for (const LedgerLine &line : ledger.lines(code, from, to)) {
            const QVariantMap row{{QStringLiteral("ref"), line.reference},
                                  {QStringLiteral("amount"), line.amount.toString()}};
            (line.isDebit ? debit : credit) << row;
        }
        const QString name = ReferenceRepository(database).accountNames().value(code);
        return {
            {QStringLiteral("code"), code},
            {QStringLiteral("name"), name},
            {QStringLiteral("opening"), views::balanceText(turnover.opening.cents)},
            {QStringLiteral("closing"), views::balanceText(turnover.closing().cents)},
            {QStringLiteral("debit"), debit},
            {QStringLiteral("credit"), credit},
            {QStringLiteral("debitTotal"), turnover.debit.toString()},
            {QStringLiteral("creditTotal"), turnover.credit.toString()},
        };
    } catch (const DbError &e) {
        qWarning("T-account failed: %s", e.message.toLocal8Bit().constData());
        return {};
    }
}

QVariantMap DocumentActions::tAccount(const QString &code) const
{
    AppController *app = AppController::instance();
    const Database *database = db();
    if (!database || code.isEmpty())
        return {};
    return tAccountOf(*database, code, app->periodStart());
}

QString DocumentActions::pdfHtml(const QVariantMap &pv, int logoHeight)
{
    const bool english = pv.value(QStringLiteral("english")).toBool();
    const bool detailed = pv.value(QStringLiteral("detailed")).toBool();
    const bool hasLines = pv.value(QStringLiteral("hasLines")).toBool();
    const QString currency = pv.value(QStringLiteral("currency")).toString();
    const auto heading = [english](const char *bulgarian, const char *englishLabel, const char *joint) {
        const QString bg = QString::fromUtf8(bulgarian);
        return english ? bg + QString::fromUtf8(joint) + QString::fromUtf8(englishLabel) : bg;
    };
    const auto field = [](const QVariant &map, const char *key) { return esc(map.toMap().value(QLatin1String(key))); };

    const QString logo = logoHeight > 0
                             ? QStringLiteral("<img src=\"tuvel-logo\" height=\"%1\"/><br/><br/>").arg(qMin(logoHeight, 56))
                             : QString();
    QString html = QStringLiteral(
                       "<html><body style=\"font-family:'Golos Text'; font-size:10pt; color:#18241f\">%5"
                       "<table width=\"100%\"><tr><td><span style=\"font-size:18pt; font-weight:700\">%1</span><br/>"
                       "<span style=\"font-family:'JetBrains Mono'; color:#5d6b64\">%2 · %3</span></td>"
                       "<td align=\"right\" style=\"color:#1d5c45; font-weight:600\">%4</td></tr></table><br/>")
                       .arg(esc(pv.value(QStringLiteral("title"))), esc(pv.value(QStringLiteral("number"))),
                            esc(pv.value(QStringLiteral("date"))), esc(pv.value(QStringLiteral("tag"))), logo);
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"6\"><tr>");
    for (const QVariant &b : pv.value(QStringLiteral("boxes")).toList())
        html += QStringLiteral("<td width=\"50%\" style=\"border:1px solid #e3e9e5; padding:8px\">"
                               "<span style=\"font-size:8pt; color:#66736c; font-weight:600\">%1</span><br/><b>%2</b><br/>"
                               "<span style=\"color:#5d6b64\">%3<br/>%4</span></td>")
                    .arg(field(b, "label"), field(b, "name"), field(b, "l1"), field(b, "l2"));
    html += QStringLiteral("</tr></table><br/>");
    const QVariantList lines = pv.value(QStringLiteral("lines")).toList();
    if (detailed) {
        html += QStringLiteral("<table width=\"100%\" cellpadding=\"5\" style=\"border:1px solid #e3e9e5\">"
                               "<tr style=\"background:#f4f7f5; color:#5d6b64; font-size:8pt\"><td>№</td><td>%1</td>"
                               "<td align=\"right\">%2</td><td>%3</td><td align=\"right\">%4</td><td align=\"right\">%5</td>"
                               "<td align=\"right\">%6</td><td align=\"right\">%7, %8</td></tr>")
                    .arg(heading("СТОКА / УСЛУГА", "DESCRIPTION", "<br/>"), heading("К-ВО", "QTY", "<br/>"),
                         heading("МЯРКА", "UNIT", "<br/>"), heading("ЕД. ЦЕНА", "UNIT PRICE", "<br/>"),
                         heading("ОТСТЪПКА", "DISCOUNT", "<br/>"), heading("ДДС", "VAT", "<br/>"),
                         heading("ДАНЪЧНА ОСНОВА", "AMOUNT", "<br/>"), currency);
        for (const QVariant &l : lines)
            html += QStringLiteral("<tr><td>%1</td><td>%2</td><td align=\"right\">%3</td><td>%4</td>"
                                   "<td align=\"right\">%5</td><td align=\"right\">%6</td><td align=\"right\">%7</td>"
                                   "<td align=\"right\">%8</td></tr>")
                        .arg(l.toMap().value(QStringLiteral("no")).toString(), field(l, "label"), field(l, "qty"),
                             field(l, "unit"), field(l, "price"), field(l, "discount"), field(l, "rate"),
                             field(l, "value"));
        html += QStringLiteral("</table><br/>");
    } else if (hasLines) {
        html += QStringLiteral("<table width=\"100%\" cellpadding=\"6\" style=\"border:1px solid #e3e9e5\">"
                               "<tr style=\"background:#f4f7f5; color:#5d6b64; font-size:8pt\"><td>%1</td>"
                               "<td align=\"right\">%2, %3</td></tr>")
                    .arg(heading("ОПИСАНИЕ НА ДОСТАВКАТА", "DESCRIPTION", " / "),
                         heading("ДАНЪЧНА ОСНОВА", "AMOUNT", " / "), currency);
        for (const QVariant &l : lines)
            html += QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td></tr>")
                        .arg(field(l, "label"), field(l, "value"));
        html += QStringLiteral("</table><br/>");
    }
    html += QStringLiteral("<table align=\"right\" width=\"45%\" cellpadding=\"3\">");
    for (const QVariant &s : pv.value(QStringLiteral("sums")).toList())
        html += QStringLiteral("<tr%3><td>%1</td><td align=\"right\">%2</td></tr>")
                    .arg(field(s, "label"), field(s, "value"),
                         s.toMap().value(QStringLiteral("strong")).toBool()
                             ? QStringLiteral(" style=\"font-weight:700; color:#1d5c45\"")
                             : QString());
    html += QStringLiteral("</table><br clear=\"all\"/><br/>");
    const QVariantList entries = english ? QVariantList() : pv.value(QStringLiteral("entries")).toList();
    if (!entries.isEmpty())
        html += QStringLiteral("<p style=\"font-size:8pt; color:#66736c; font-weight:600\">СЧЕТОВОДНА СТАТИЯ</p>"
                               "<table width=\"100%\" cellpadding=\"4\">");
    else
        html += QStringLiteral("<table width=\"100%\">");
    for (const QVariant &e : entries)
        html += QStringLiteral("<tr><td><b style=\"color:#1d5c45\">Дт</b> %1</td><td><b style=\"color:#1d5c45\">Кт</b> %2</td>"
                               "<td align=\"right\"><b>%3</b></td></tr>")
                    .arg(field(e, "debit"), field(e, "credit"), field(e, "amount"));
    html += QStringLiteral("</table><hr/><p style=\"color:#5d6b64\">%1</p></body></html>")
                .arg(esc(pv.value(QStringLiteral("foot"))));
    return html;
}

bool DocumentActions::writePdf(qint64 id, const QString &path) const
{
    const QVariantMap pv = preview(id);
    if (pv.isEmpty())
        return false;
    QImage logo;
    if (const Database *database = db()) {
        try {
            const CompanyLogo stored = LogoService(*database, user()).logo();
            if (!stored.data.isEmpty())
                logo = QImage::fromData(stored.data);
        } catch (const DbError &) {
            // An unreadable logo is left out like a missing one.
        }
    }
    // The writer does not report a file it cannot create: find that out first.
    {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            return false;
    }
    {
        QPdfWriter writer(path);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                                         QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0)));
        writer.setResolution(300);
        writer.setTitle(pv.value(QStringLiteral("title")).toString() + QLatin1Char(' ')
                        + pv.value(QStringLiteral("number")).toString());
        writer.setCreator(QStringLiteral("Orvexa"));

        QTextDocument document;
        document.documentLayout()->setPaintDevice(&writer);
        if (!logo.isNull())
            document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("tuvel-logo")), logo);
        document.setDefaultFont(views::printFont());
        document.setHtml(pdfHtml(pv, logo.isNull() ? 0 : logo.height()));
        document.setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
        document.print(&writer);
    }
    if (QFileInfo(path).size() > 0)
        return true;
    QFile::remove(path);
    return false;
}

QByteArray DocumentActions::pdfBytes(qint64 id) const
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QString path = dir.filePath(QStringLiteral("document.pdf"));
    if (!writePdf(id, path))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString DocumentActions::pdfFileName(qint64 id) const
{
    return fileNameOf(db(), id);
}

QUrl DocumentActions::suggestedPdfUrl(qint64 id) const
{
    return QUrl::fromLocalFile(QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                   .filePath(pdfFileName(id)));
}

bool DocumentActions::exportPdf(qint64 id, const QUrl &file)
{
    const QString path = pathOf(file);
    const bool ok = writePdf(id, path);
    if (AppController *app = AppController::instance()) {
        if (ok)
            app->notify(QStringLiteral("Документът е записан като PDF: ") + QDir::toNativeSeparators(path));
        else
            app->notifyError(QStringLiteral("PDF файлът не може да бъде записан."));
    }
    return ok;
}

bool DocumentActions::print(qint64 id)
{
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(pdfFileName(id));
    const bool ok = writePdf(id, path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (AppController *app = AppController::instance()) {
        if (ok)
            app->notify(QStringLiteral("Документът е отворен за печат."));
        else
            app->notifyError(QStringLiteral("Документът не може да бъде подготвен за печат."));
    }
    return ok;
}

bool DocumentActions::exportNapFiles(const QUrl &folder)
{
    Q_UNUSED(folder)
    AppController *app = AppController::instance();
    if (!app || !app->database())
        return false;
    // The VAT files come with the VAT ledgers and return.
    app->notify(notBuilt(QStringLiteral("Файлове за НАП")));
    return false;
}

bool DocumentActions::exportDeclaration(const QString &what, const QUrl &folder)
{
    AppController *app = AppController::instance();
    if (!app || !app->database())
        return false;
    const auto [kind, argument] = views::keys::split(what);
    // The other kinds come with their services.
    if (kind != QLatin1String("subject")) {
        app->notify(notBuilt(QStringLiteral("Файл за НАП")));
        return false;
    }
    try {
        return exportSubject(*app, *app->database(), argument, pathOf(folder));
    } catch (const DbError &e) {
        app->notifyError(e.message);
        return false;
    }
}
