#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tuvel {

class Database;

// The rights of the catalogue, one constant each: code names a right only through these, so a misspelt right
// does not compile. The `rights` test checks that they and the catalogue of access.cpp are the same set.
namespace rights {
inline constexpr char OpsView[] = "ops.view";
inline constexpr char OpsEnter[] = "ops.enter";
inline constexpr char OpsDelete[] = "ops.delete";
inline constexpr char OpsPost[] = "ops.post";
inline constexpr char SalesView[] = "sales.view";
inline constexpr char SalesEnter[] = "sales.enter";
inline constexpr char SalesDelete[] = "sales.delete";
inline constexpr char SalesPost[] = "sales.post";
inline constexpr char BuyView[] = "buy.view";
inline constexpr char BuyEnter[] = "buy.enter";
inline constexpr char BuyDelete[] = "buy.delete";
inline constexpr char BuyPost[] = "buy.post";
inline constexpr char BankView[] = "bank.view";
inline constexpr char BankEnter[] = "bank.enter";
inline constexpr char BankDelete[] = "bank.delete";
inline constexpr char BankPost[] = "bank.post";
inline constexpr char BankApprove[] = "bank.approve";
inline constexpr char VatView[] = "vat.view";
inline constexpr char VatEnter[] = "vat.enter";
inline constexpr char VatDelete[] = "vat.delete";
inline constexpr char VatPost[] = "vat.post";
inline constexpr char FaView[] = "fa.view";
inline constexpr char FaEnter[] = "fa.enter";
inline constexpr char FaDelete[] = "fa.delete";
inline constexpr char FaPost[] = "fa.post";
inline constexpr char InvView[] = "inv.view";
inline constexpr char InvEnter[] = "inv.enter";
inline constexpr char InvDelete[] = "inv.delete";
inline constexpr char InvPost[] = "inv.post";
inline constexpr char HrView[] = "hr.view";
inline constexpr char HrEnter[] = "hr.enter";
inline constexpr char HrDelete[] = "hr.delete";
inline constexpr char HrPost[] = "hr.post";
inline constexpr char RepView[] = "rep.view";
inline constexpr char FsView[] = "fs.view";
inline constexpr char FsClose[] = "fs.close";
inline constexpr char NomView[] = "nom.view";
inline constexpr char NomPartners[] = "nom.partners";
inline constexpr char NomManage[] = "nom.manage";
inline constexpr char AdminView[] = "admin.view";
inline constexpr char AdminAudit[] = "admin.audit";
inline constexpr char AdminCompany[] = "admin.company";
inline constexpr char AdminUsers[] = "admin.users";
inline constexpr char AdminSettings[] = "admin.settings";
inline constexpr char AdminBackup[] = "admin.backup";

// What is done with one document.
enum class DocumentOp { View, Enter, Delete, Post };

// The rights that guard entering, deleting and posting a set of documents: those of one module of the
// catalogue, or one right of it for all three. Built only from the constants above, so a service cannot ask for
// a right the catalogue lacks.
struct EntryRights {
    const char *enter;
    const char *remove;
    const char *post;

    // The right of the operation; the post right for seeing, which no entry set guards.
    QString of(DocumentOp op) const;
    // One right for every operation.
    static constexpr EntryRights only(const char *right) { return {right, right, right}; }
};

// The entry rights of each module that enters documents.
namespace entry {
inline constexpr EntryRights Ops{OpsEnter, OpsDelete, OpsPost};
inline constexpr EntryRights Sales{SalesEnter, SalesDelete, SalesPost};
inline constexpr EntryRights Buy{BuyEnter, BuyDelete, BuyPost};
inline constexpr EntryRights Bank{BankEnter, BankDelete, BankPost};
inline constexpr EntryRights Vat{VatEnter, VatDelete, VatPost};
inline constexpr EntryRights Fa{FaEnter, FaDelete, FaPost};
inline constexpr EntryRights Inv{InvEnter, InvDelete, InvPost};
inline constexpr EntryRights Hr{HrEnter, HrDelete, HrPost};
inline constexpr EntryRights Modules[] = {Ops, Sales, Buy, Bank, Vat, Fa, Inv, Hr};
} // namespace entry

// The entry rights of a document of this type code and kind (`doc_types.kind`): its kind's row of the kinds' table
// (core/dockinds.h), or by its type where the kind's rights go by type; the journal's otherwise.
EntryRights forEntry(const QString &typeCode, const QString &kind);
// The view right of a module of the catalogue ("sales" gives sales.view); empty for a name that is no module.
QString viewOf(const QString &module);

// The right an operation on a document of the kind (dockind::) needs, from the kind's row of the kinds' table
// (core/dockinds.h). Seeing it (its preview, PDF, printing, mail and files) takes the view right of the view that
// lists it: sales, purchases (with the protocols of art. 117), bank and cash, else the journal. Entering, deleting
// and posting take the right of the module that enters it; a kind of no row is the journal's.
QString forDocument(const QString &kind, DocumentOp op);
} // namespace rights

namespace access {

// The program's own actor; it holds every right.
inline const QString System = QStringLiteral("Система");

// One right of the catalogue: "module.operation".
struct Right {
    QString key;
    QString module;
    QString moduleTitle;
    QString title;
};

// One role as listed for views and forms.
struct Role {
    QString code;
    QString name;
    QString note;
    bool builtin = false;
    int userCount = 0;
    int rightCount = 0;
};

// The 45 rights in catalogue order.
QList<Right> catalogue();
// Whether the key (case-sensitive) is in the catalogue.
bool isKnown(const QString &right);
// "Module · operation" for messages; the key itself when it is unknown.
QString rightTitle(const QString &right);

// The role of the active user named by the actor (login or full name), or empty.
QString roleOf(const Database &db, const QString &actor);
// The display name of a role; the code itself when there is none.
QString roleName(const Database &db, const QString &code);
// The description of a role, or empty.
QString roleNote(const Database &db, const QString &code);

// Whether the actor holds the right.
bool can(const Database &db, const QString &actor, const QString &right);
// Empty when the actor holds the right, else the refusal sentence; a refusal is journalled.
// Writing operations call it first; views ask `can`.
QString denied(const Database &db, const QString &actor, const QString &right);
// The refusal sentence `denied` gives the actor for the right, whether or not the actor holds it; nothing is
// journalled. For the window's word on what it does not offer.
QString refusal(const Database &db, const QString &actor, const QString &right);
// The same sentence naming each of the rights, for what needs them all: "…: ТРЗ · въвеждане, ТРЗ · осчетоводяване
// (роля …)."
QString refusal(const Database &db, const QString &actor, const QStringList &rights);

// The rights of a role; the whole catalogue for the chief accountant.
QStringList rightsOf(const Database &db, const QString &code);
// The rights the actor holds.
QStringList rightsOfUser(const Database &db, const QString &actor);
// All roles, built-in first, then in order of creation.
QList<Role> roles(const Database &db);

} // namespace access
} // namespace tuvel
