#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tuvel {

class Database;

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
// The module whose rights govern a document of this type code and kind.
QString moduleOf(const QString &typeCode, const QString &kind);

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

// The rights of a role; the whole catalogue for the chief accountant.
QStringList rightsOf(const Database &db, const QString &code);
// The rights the actor holds.
QStringList rightsOfUser(const Database &db, const QString &actor);
// All roles, built-in first, then in order of creation.
QList<Role> roles(const Database &db);

} // namespace access
} // namespace tuvel
