#pragma once

// What a domain of the views layer declares beside its views: the verbs of the action keys its buttons send and
// the tab groups of view keys it builds, in one `Domain` of its own views file. The domains table
// (views/domains.h) lists every domain; the registry (views/registry.h) and the dispatcher (views/actions.h) read
// their groups and verbs from it.

#include "core/periods.h"
#include "views/keys.h"
#include "views/table.h"

#include <QStringList>

#include <span>

namespace tuvel {
struct OpResult;
}

namespace tuvel::views {

// Runs one verb's operation: returns its message and sets *ok on success only.
using VerbRun = QString (*)(const Context &context, const QString &key, bool *ok);

// One verb: the beginning of the keys it takes (or the one whole key it takes) and its operation.
struct Verb {
    enum Match { Prefix, Whole };

    const char *text;
    Match match;
    VerbRun run;                 // null: a stand-in for a verb whose domain is not built yet
    const char *right = nullptr; // a right the user must hold before `run` is called, for an operation that checks none

    bool matches(const QString &key) const;
};

using Verbs = std::span<const Verb>;

// A tab group of view keys ("nom" of "nom.ch") and how its domain builds and guards its views.
struct ViewGroup {
    const char *group;
    // The builder of the key's view; empty for a view the group does not have.
    Builder (*builder)(const keys::ViewKey &key);
    // The right needed to see the key's view, empty when it is open to everyone; null: the view right of the group's module.
    QString (*right)(const keys::ViewKey &key) = nullptr;
    // The names of the group's views ("ch" of "nom.ch"), sorted; null: none are listed.
    QStringList (*names)() = nullptr;
    // Whether the key's view reads enough of a big year to be built off the interface thread; null: none is.
    bool (*heavy)(const keys::ViewKey &key) = nullptr;
};

// One domain, declared once in its own views file (`Domain vatDomain()` in vatviews.cpp): its name, the one the
// form kinds of the ui layer name as theirs (`forms::DomainForms`), the tab groups of the views it builds, in the
// order the registry tries them, and the verbs of its action keys.
struct Domain {
    const char *name;
    QList<ViewGroup> views = {};
    Verbs verbs = {};
};

// Helpers of the verbs' operations.

// A base-10 signed 64-bit integer; anything else reads as 0.
qint64 integer(const QString &text);
// A base-10 signed 32-bit integer; anything else reads as 0.
qint32 integer32(const QString &text);
// True exactly for "1".
bool flag(const QString &text);
// "year-month" as the builders write it (2026-3): the year before the first "-", the month up to the second.
Period yearMonth(const QString &text);
// The year and month of the context's period.
Period periodOf(const Context &context);
// The operation's refusal unchanged, else `success` with *ok set.
QString finish(const OpResult &result, const QString &success, bool *ok);

} // namespace tuvel::views
