// DocumentActions: the right each export (and the storno) needs, asked before its dialog opens and again by the
// export itself.

#include "ui/documentactions.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "core/database.h"
#include "services/declarations.h"
#include "services/documents.h"
#include "ui/session.h"
#include "views/registry.h"

using namespace tuvel;

namespace tuvel::docactions {

namespace {

struct ExportRight {
    const char *kind; // the key before its first colon
    const char *right; // null: the export needs none
};

// What each export carries decides its right: the VAT ledgers the VAT view's, the labels the assets', the letters to
// clients the receivables' (the sales view), the whole books the SAF-T page's or the administration's copies'.
const ExportRight exportRights[] = {
    {"nap", rights::VatView},
    {"saft", rights::AdminView},
    {"exchange", rights::AdminBackup},
    {"backup", rights::AdminBackup},
    {"sealed", rights::AdminBackup},
    {"bi", rights::RepView},
    {"templates", nullptr},
    {"assetLabels", rights::FaView},
    {"letters", rights::SalesView},
    {"payslips", rights::HrView},
    {"salaryFile", rights::HrEnter},
    {"sepa", rights::BankEnter},
    {"ubl", rights::SalesView},
    {"subject", rights::AdminSettings},
    {"gfo", rights::FsView},
    {"nsi", rights::FsView},
    {"cert", rights::HrView},
};

const QString Storno = QStringLiteral("storno");
const QString TableView = QStringLiteral("table");

} // namespace

std::optional<QString> commandRight(const Database &db, const QString &user, const QString &what)
{
    const QString kind = what.section(QLatin1Char(':'), 0, 0);
    // A storno takes the post right of its document's kind.
    if (kind == Storno) {
        bool ok = false;
        const qint64 id = what.section(QLatin1Char(':'), 1).toLongLong(&ok);
        return DocumentService(db, user, PostingAccounts{}).rightFor(ok ? id : 0, rights::DocumentOp::Post);
    }
    // A view takes the right of writing that view into a file.
    if (kind == TableView)
        return views::exportRight(what.section(QLatin1Char(':'), 1));
    for (const ExportRight &e : exportRights) {
        if (kind == QLatin1String(e.kind))
            return e.right ? QString(QLatin1String(e.right)) : QString();
    }
    if (DeclarationService::fileKinds().contains(kind))
        return QString(QLatin1String(rights::HrEnter));
    return std::nullopt;
}

QString exportRefusal(const Database &db, const QString &user, const QString &what)
{
    const std::optional<QString> right = commandRight(db, user, what);
    if (!right)
        return QStringLiteral("Непознат вид файл.");
    return right->isEmpty() ? QString() : access::denied(db, user, *right);
}

bool refuseExport(AppController &app, const Database &db, const QString &what)
{
    const QString refusal = exportRefusal(db, app.userName(), what);
    if (refusal.isEmpty())
        return false;
    app.notifyError(refusal);
    return true;
}

} // namespace tuvel::docactions

bool DocumentActions::permits(const QString &what, bool tell)
{
    AppController *app = formsession::controller();
    const Database *db = docactions::openDatabase();
    if (!app || !db)
        return false;
    try {
        if (tell)
            return !docactions::refuseExport(*app, *db, what);
        const std::optional<QString> right = docactions::commandRight(*db, app->userName(), what);
        return right && (right->isEmpty() || access::can(*db, app->userName(), *right));
    } catch (const DbError &e) {
        app->notifyError(e.message);
        return false;
    }
}
